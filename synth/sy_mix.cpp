// Mixing of one voice into the mixing sums: its envelope and tremolo
// stepped every control_ratio samples, its integer mix levels, its
// panning, and the short fade of a voice that is cut.
#include "synth/sy_playmidi.h"

#include "synth/sy_common.h"

#include <cmath>

#include <algorithm>

namespace
{
// A cut voice fades to silence over at most this many samples.
constexpr int32_t MAX_DIE_TIME = 20;

// Turns an amplitude into an integer factor with 11 fraction bits: 1.0 becomes 2048, and the cap
// of 4095 lies just under 2.0. The cap also bounds the products in the mixing loops: 4095 * 32768
// is 134184960, which fits an int32_t with room to spare.
int32_t mix_level(double amplitude)
{
    float scaled = static_cast<float>(amplitude * 2048.0);
    // Written as a negated test so that a NaN also ends as silence instead of reaching the integer
    // conversion.
    if (!(scaled > 0))
        return 0;
    return scaled >= 4095.0f ? 4095 : static_cast<int32_t>(scaled);
}

// Adds `count` values at the voice's current levels, one frame each.
void mix_run(int64_t *buffer, const Voice &vp, const int16_t *sp, int32_t count)
{
    const int32_t left = vp.left_mix;
    if (num_ochannels == 1)
    {
        for (int32_t i = 0; i < count; i++)
            buffer[i] += left * sp[i];
        return;
    }
    // Outputs of 4 and 6 channels carry the stereo mix in their first pair.
    const int stride = num_ochannels;
    // Only PANNED_MYSTERY has two levels. The other cases keep their single level in left_mix,
    // even a voice heard on the right alone.
    switch (vp.panned)
    {
    case PANNED_MYSTERY:
    {
        const int32_t right = vp.right_mix;
        for (int32_t i = 0; i < count; i++, buffer += stride)
        {
            buffer[0] += left * sp[i];
            buffer[1] += right * sp[i];
        }
        break;
    }
    case PANNED_CENTER:
        for (int32_t i = 0; i < count; i++, buffer += stride)
        {
            int64_t s = left * sp[i];
            buffer[0] += s;
            buffer[1] += s;
        }
        break;
    case PANNED_LEFT:
        for (int32_t i = 0; i < count; i++, buffer += stride)
            buffer[0] += left * sp[i];
        break;
    default:
        for (int32_t i = 0; i < count; i++, buffer += stride)
            buffer[1] += left * sp[i];
        break;
    }
}

// The fade of a cut voice over its `count` values.
void ramp_out(int64_t *buffer, const Voice &vp, const int16_t *sp, int32_t count)
{
    // The level falls by an equal step per sample: 1000 over 20 samples gives 950, 900 and so on
    // down to 0. The caller must pass a count above 0, because it is the divisor.
    int32_t left = vp.left_mix;
    int32_t left_step = -(left / count);
    // A level smaller than count divides to 0 and would never fall. With a step of -1, a level of
    // 7 is silent after 7 samples.
    if (!left_step)
        left_step = -1;
    if (num_ochannels >= 2 && vp.panned == PANNED_MYSTERY)
    {
        int32_t right = vp.right_mix;
        int32_t right_step = -(right / count);
        for (int32_t i = 0; i < count; i++, buffer += num_ochannels)
        {
            left = std::max(left + left_step, 0);
            right = std::max(right + right_step, 0);
            buffer[0] += left * sp[i];
            buffer[1] += right * sp[i];
        }
        return;
    }
    for (int32_t i = 0; i < count; i++, buffer += num_ochannels)
    {
        left += left_step;
        if (left < 0)
            return;
        int64_t s = left * sp[i];
        if (num_ochannels == 1)
            buffer[0] += s;
        else if (vp.panned == PANNED_CENTER)
        {
            buffer[0] += s;
            buffer[1] += s;
        }
        else if (vp.panned == PANNED_LEFT)
            buffer[0] += s;
        else
            buffer[1] += s;
    }
}
}

// Moves the voice on to its next envelope stage that has any distance to go. Returns 1 when the
// stages are used up and the voice has been freed, else 0. envelope_stage holds the stage that
// follows the running one, so it is raised before the stage is set up.
int recompute_envelope(int v)
{
    Voice &vp = voice[v];
    for (;;)
    {
        int stage = vp.envelope_stage;
        if (stage > 5)
        {
            vp.status = VOICE_FREE;
            return 1;
        }
        // A held note waits at the sustain level until it is released.
        if ((vp.sample->modes & MODES_ENVELOPE) && stage > 2 &&
            (vp.status == VOICE_ON || vp.status == VOICE_SUSTAINED))
        {
            // With an increment of 0, update_signal leaves the volume alone. finish_note ends the
            // wait by changing the status and calling here again.
            vp.envelope_increment = 0;
            return 0;
        }
        vp.envelope_stage = stage + 1;
        // A stage whose target is already reached would get no direction from the comparison
        // below, so it is passed over.
        if (vp.sample->envelope_offset[stage] == vp.envelope_volume)
            continue;
        vp.envelope_target = vp.sample->envelope_offset[stage];
        vp.envelope_increment = vp.sample->envelope_rate[stage];
        if (vp.envelope_target < vp.envelope_volume)
            vp.envelope_increment = -vp.envelope_increment;
        return 0;
    }
}

// Derives the integer mix levels from left_amp and right_amp, which stay unchanged, so it can be
// called again after any change of amplitude, tremolo or envelope.
void apply_envelope_to_amp(int v)
{
    Voice &vp = voice[v];
    double left = vp.left_amp;
    double right = vp.right_amp;
    if (vp.tremolo_phase_increment)
    {
        left *= vp.tremolo_volume;
        right *= vp.tremolo_volume;
    }
    if (vp.sample->modes & MODES_ENVELOPE)
    {
        // The top bits of the volume index the table: 1 << 29 gives entry 64, a level of about
        // 0.13. The clamp keeps a negative or very large volume inside the 128 entries.
        double level = vol_table[std::clamp(vp.envelope_volume >> 23, 0, 127)];
        left *= level;
        right *= level;
    }
    vp.left_mix = mix_level(left);
    if (vp.panned == PANNED_MYSTERY)
        vp.right_mix = mix_level(right);
}

// Makes one control step of envelope and tremolo, then refreshes the mix levels. Returns 1 when
// the envelope has ended and the voice is free; the caller must then stop mixing it.
int update_signal(int v)
{
    Voice &vp = voice[v];
    if (vp.envelope_increment)
    {
        // The sum may pass the 32-bit range before it is held at the target.
        int64_t volume = static_cast<int64_t>(vp.envelope_volume) + vp.envelope_increment;
        if ((vp.envelope_increment > 0 && volume >= vp.envelope_target) ||
            (vp.envelope_increment < 0 && volume <= vp.envelope_target))
        {
            // Landing exactly on the target keeps an overshoot from carrying into the next stage,
            // and lets recompute_envelope compare volumes for equality.
            vp.envelope_volume = vp.envelope_target;
            if (recompute_envelope(v))
                return 1;
        }
        else
            vp.envelope_volume = static_cast<int32_t>(volume);
    }
    if (vp.tremolo_phase_increment)
    {
        int32_t depth = vp.sample->tremolo_depth * 128;
        if (vp.tremolo_sweep)
        {
            // While the sweep runs, the depth grows with the position: 32768 gives half of it.
            // Past 65535 the sweep is switched off and the full depth holds from then on.
            vp.tremolo_sweep_position += vp.tremolo_sweep;
            if (vp.tremolo_sweep_position > 65535)
                vp.tremolo_sweep = 0;
            else
                depth = static_cast<int32_t>((static_cast<int64_t>(depth) * vp.tremolo_sweep_position) >> 16);
        }
        // The phase wraps at 32 bits, a whole number of tremolo cycles.
        vp.tremolo_phase = static_cast<int32_t>(static_cast<uint32_t>(vp.tremolo_phase) +
                                                static_cast<uint32_t>(vp.tremolo_phase_increment));
        // Bits 5 to 14 of the phase select one of 1024 places in the cycle, so a cycle is 32768
        // phase units long.
        uint32_t position = (static_cast<uint32_t>(vp.tremolo_phase) >> 5) & 1023;
        // The sine plus 1 runs from 0 to 2, so the tremolo only lowers the volume. The largest
        // depth, 255 * 128, takes away just under half.
        float dip = static_cast<float>((sin(2.0 * M_PI * position / 1024.0) + 1.0) * depth *
                                       (1.0 / (1 << 17)));
        vp.tremolo_volume = 1.0 - dip;
    }
    apply_envelope_to_amp(v);
    return 0;
}

void mix_voice(int64_t *buffer, int v, int32_t count)
{
    Voice &vp = voice[v];
    if (vp.status == VOICE_DIE)
    {
        // A dying voice is finished within this one call: it fades over the samples it gets, at
        // most 20, and is freed even if there were none.
        count = std::min(count, MAX_DIE_TIME);
        const int16_t *sp = resample_voice(v, &count);
        if (count > 0)
            ramp_out(buffer, vp, sp, count);
        vp.status = VOICE_FREE;
        return;
    }
    const int16_t *sp = resample_voice(v, &count);
    if (count < 0)
        return;
    // Nothing changes the levels here, so the whole run is mixed at once without control steps.
    if (!vp.envelope_increment && !vp.tremolo_phase_increment)
    {
        mix_run(buffer, vp, sp, count);
        return;
    }
    // The counter is carried over between calls, which keeps control steps control_ratio samples
    // apart however the output is cut into blocks.
    int32_t counter = vp.control_counter;
    while (count > 0)
    {
        if (!counter)
        {
            counter = control_ratio;
            if (update_signal(v))
                return;
        }
        // Each run ends at the next control step or at the end of the block. With a ratio of 22, a
        // counter of 10 and 64 samples, the runs are 10, 22, 22 and 10, and 12 is left for the
        // next call.
        int32_t n = std::min(count, counter);
        mix_run(buffer, vp, sp, n);
        buffer += n * num_ochannels;
        sp += n;
        count -= n;
        counter -= n;
    }
    vp.control_counter = counter;
}
