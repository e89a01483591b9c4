// Playback of a loaded song: the 256 voices, the constant pitch and volume
// tables, and the per-voice operations that rendering shares with the
// event player.
#ifndef SYNTH_SY_PLAYMIDI_H
#define SYNTH_SY_PLAYMIDI_H

#include "synth/sy_instrum.h"

#include <cstdint>

enum
{
    VOICE_FREE = 0,
    VOICE_ON = 1,
    // Released while the sustain pedal is down.
    VOICE_SUSTAINED = 2,
    // Released: its envelope's release stages run.
    VOICE_OFF = 3,
    // Cut: fades out within the next block.
    VOICE_DIE = 4
};

enum
{
    PANNED_MYSTERY = 0,
    PANNED_LEFT = 1,
    PANNED_RIGHT = 2,
    PANNED_CENTER = 3
};

constexpr int MAX_VOICES = 256;
// Vibrato steps are cached per voice for this many phases of a cycle.
constexpr int VIBRATO_SAMPLE_INCREMENTS = 32;

struct Voice
{
    uint8_t status, channel, note, velocity;
    Sample *sample;
    int32_t orig_frequency, frequency;
    int32_t sample_offset, sample_increment;
    int32_t envelope_volume, envelope_target, envelope_increment;
    int32_t envelope_stage, control_counter;
    int32_t tremolo_sweep, tremolo_sweep_position, tremolo_phase, tremolo_phase_increment;
    double tremolo_volume;
    int32_t vibrato_sweep, vibrato_sweep_position, vibrato_depth, vibrato_phase;
    int32_t vibrato_control_counter, vibrato_control_ratio;
    int32_t vibrato_sample_increment[VIBRATO_SAMPLE_INCREMENTS];
    int32_t delay;
    double left_amp, right_amp;
    int32_t left_mix, right_mix;
    int32_t panning, panned;
};

extern Voice voice[MAX_VOICES];

// 2^(6 (n - 127) / 127): level 0 is 1/64, 127 is 1.
extern double vol_table[128];
// 2^(i / 12) and 2^(i / 3072): whole semitones and 1/256 semitone steps.
extern double bend_coarse[128];
extern double bend_fine[256];

// The step through a sample for a frequency, 20.12 fixed point, rounded
// to single precision as the pitch rules have it.
float sample_step(const Voice &v, int32_t frequency);

// Rendering (sy_mix.cpp, sy_resample.cpp). The mixing sums are 64-bit:
// one full-scale voice adds up to 2^27, and 256 of them would wrap 32 bits
// before the output holds them to its range.
void mix_voice(int64_t *buffer, int v, int32_t count);
const int16_t *resample_voice(int v, int32_t *count);
int update_signal(int v);
int recompute_envelope(int v);
void apply_envelope_to_amp(int v);
int32_t update_vibrato(Voice &vp, int sign);
// Frees the resampling buffer.
void free_resample_buffer();
// Frees the mixing and resampling buffers and stops playing.
void free_play_buffers();

#endif
