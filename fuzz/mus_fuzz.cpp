// MUS songs converted to MIDI, as the music player hands them over.
#include "fuzz/fuzz_support.h"
#include "plib/mus2midi.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        unsigned char *midi = nullptr;
        int midi_length = 0;
        if (Mus2Midi::Convert(data, (int)size, &midi, &midi_length, 0, false))
            Mus2Midi::Free(midi);
    });
    return 0;
}
