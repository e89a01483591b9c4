// Start-up and shut-down of the synthesizer: the output format, the search
// path and the configuration.
#include "synth/synth.h"

#include "synth/sy_common.h"
#include "synth/sy_config.h"
#include "synth/sy_instrum.h"
#include "synth/sy_output.h"
#include "synth/sy_playmidi.h"

#include <algorithm>

int Synth_Init(const char *config_file, int rate, int channels)
{
    if (channels != 1 && channels != 2 && channels != 4 && channels != 6)
        return 0;
    // Every rate-dependent conversion divides by the rate.
    if (rate <= 0)
        return 0;
    num_ochannels = channels;
    init_pathlist();
    add_basedir_to_pathlist(config_file);
    if (read_config_file(config_file) < 0)
        return 0;
    s32tobuf = s32tos16;
    play_mode_rate = rate;
    play_mode_encoding = channels == 1 ? 7 : 6;
    if (control_ratio == 0)
        control_ratio = std::clamp(rate / 1000, 1, 255);
    if (def_instr_name[0])
        set_default_instrument(def_instr_name);
    return 1;
}

void Synth_Close()
{
    free_play_buffers();
    free_instruments();
    free_layer(default_instrument);
    default_instrument = nullptr;
    free_banks();
    free_pathlist();
}
