// WAV sounds (PCM and ADPCM) decoded into a sound buffer, as the sound
// cache loads them.
#include "fuzz/fuzz_support.h"
#include "plib/file.h"
#include "plib/sound_data.h"
#include "plib/sound_wav.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        plib::mem_file_c file(data, (int)size, false);
        plib::sound_data_c buffer;
        plib::WAV_Load(&buffer, &file);
    });
    return 0;
}
