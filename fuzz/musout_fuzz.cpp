// MUS scores sequenced by the MIDI-out player onto the recording device,
// tick by tick, looping: nothing may be read past the score's data.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "src/engine/e_main.h"
#include "src/sound/s_mus_out.h"
#include "src/sound/s_mus_out_sys.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    midi_out_kind = MIDI_OUT_RECORD;
    // The window stays inactive: only the ticks below run the sequencer.
    app_state = 0;
    I_StartupMUS();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    krag_fuzz::RunInput([&] {
        abstract_music_c *player = I_PlayNativeMusic(data, static_cast<int>(size), 1.0f, true);
        if (!player)
            return;
        for (int tick = 0; tick < 2000 && w32_mus_player_c::current; tick++)
            w32_mus_player_c::current->SysTicker();
        delete player;
        MIDI_ClearRecording();
    });
    return 0;
}
