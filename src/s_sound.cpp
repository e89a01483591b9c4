// Positional sound effects: starting, stopping and the sound categories.
#include "src/s_sound.h"

// not built yet: sound effects; starting one does nothing.
void S_StartFX(sfx_s *, int, position_c *, int)
{
}

void S_Shutdown()
{
    // not built yet: the sound effects and their channels.
}
