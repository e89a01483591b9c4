// The software mixer: channels summed into the device's format.
#include "src/s_mixer.h"

#include <cstdint>
#include <cstring>

#include "src/i_sound.h"

void S_MixAllChannels(void *stream, int len)
{
    // not built yet: the mixer; until then the device plays silence.
    if (dev_signed)
    {
        memset(stream, 0, len);
        return;
    }
    if (dev_bits == 8)
    {
        memset(stream, 0x80, len);
        return;
    }
    uint8_t *out = static_cast<uint8_t *>(stream);
    for (int i = 0; i + 1 < len; i += 2)
    {
        out[i] = 0x00;
        out[i + 1] = 0x80;
    }
}
