// MIDI songs read by the synthesizer, which loads the instruments a song
// names from Debian's freepats when they are installed.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "synth/synth.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    std::string config = krag_fuzz::ScratchDir() + "/synth.cfg";
    if (FILE *fp = fopen(config.c_str(), "w"))
    {
        fprintf(fp, "dir /usr/share/midi/freepats\nsource "
                    "/usr/share/doc/freepats/examples/freepats.cfg\n");
        fclose(fp);
    }
    if (!Synth_Init(config.c_str(), 44100, 2))
        Synth_Init("/dev/null", 44100, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] { Synth_FreeSong(Synth_LoadSong(data, (int)size)); });
    return 0;
}
