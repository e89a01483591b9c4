// GF1 instrument patches loaded by the synthesizer as a melodic program
// and as a drum (pre-resampled to its note, loops and envelope stripped).
#include <string>

#include "fuzz/fuzz_support.h"
#include "synth/sy_instrum.h"
#include "synth/synth.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    const std::string config = "bank 0\n";
    std::string path =
        krag_fuzz::WriteScratchFile("fuzz.cfg", reinterpret_cast<const uint8_t *>(config.data()), config.size());
    Synth_Init(path.c_str(), 44100, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = krag_fuzz::WriteScratchFile("fuzz.pat", data, size);
    krag_fuzz::RunInput([&] {
        free_layer(load_instrument(path.c_str(), -1, -1, -1, -1, -1, -1));
        free_layer(load_instrument(path.c_str(), 64, 100, 38, 1, 1, -1));
    });
    return 0;
}
