// The sixteen MIDI channels as playback sees them. The song loader
// prepares the fields that hold for a whole song (the kit, the XG
// variation bank, the transpose) before playback starts.
#ifndef SYNTH_SY_CHANNEL_H
#define SYNTH_SY_CHANNEL_H

#include <cstdint>

constexpr int MIDI_CHANNELS = 16;

struct ChannelState
{
    int bank;
    int program;
    int volume;
    int sustain;
    int panning;
    int pitchbend;
    int expression;
    int variationbank;
    int reverberation, chorusdepth, harmoniccontent, releasetime, attacktime, brightness;
    int kit;
    int sfx;
    int pitchsens;
    double pitchfactor;
    int8_t transpose;
};

extern ChannelState channel[MIDI_CHANNELS];

#endif
