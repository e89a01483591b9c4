// Ogg Vorbis sounds decoded by the sound cache.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "plib/sound_data.h"
#include "src/sound/s_cache.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        // Local to the lambda, so each input decodes into a new buffer and its samples are gone
        // before the next one.
        plib::sound_data_c buffer;
        S_LoadOGGSound(&buffer, data, (int)size);
    });
    return 0;
}
