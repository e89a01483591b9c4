// Resampling of a voice's sample to the output rate by linear
// interpolation, through plain playback, forward loops and ping-pong
// loops, with the vibrato bending the step.
#include "synth/sy_playmidi.h"

#include "synth/sy_common.h"

#include <cmath>
#include <cstdlib>

#include <algorithm>

namespace
{
int16_t *resample_buffer;
int32_t resample_buf_size;

void ensure_resample_buffer(int32_t values)
{
    if (resample_buf_size >= values)
        return;
    free(resample_buffer);
    resample_buffer = static_cast<int16_t *>(safe_malloc(values * sizeof(int16_t) + 100));
    resample_buf_size = values + 50;
}

// The value at a 20.12 position; at the very end it reads the second guard
// value, with a fraction of 0.
inline int16_t interpolate(const int16_t *data, int32_t position)
{
    int32_t i = position >> 12;
    int32_t f = position & 4095;
    return static_cast<int16_t>(data[i] + (((data[i + 1] - data[i]) * f) >> 12));
}

// Where the resampling of one call stands.
struct resampler_s
{
    Voice &vp;
    const int16_t *data;
    int16_t *out;
    int32_t produced;
    int32_t wanted;
    int32_t position;
    int32_t step;
    // Vibrato: samples left before the step is bent again; -1 without.
    int32_t vibrato_left;

    // The number of values the next run may make: the rest of the call
    // and, with a vibrato, the rest of the current vibrato step.
    int32_t room()
    {
        int32_t rest = wanted - produced;
        if (vibrato_left < 0)
            return rest;
        if (vibrato_left == 0)
        {
            vibrato_left = vp.vibrato_control_ratio;
            step = update_vibrato(vp, step < 0);
        }
        return std::min(rest, vibrato_left);
    }

    // Makes n values moving by the current step.
    void run(int32_t n)
    {
        int32_t p = position;
        const int32_t s = step;
        for (int32_t k = 0; k < n; k++)
        {
            out[produced + k] = interpolate(data, p);
            p += s;
        }
        position = p;
        produced += n;
        if (vibrato_left > 0)
            vibrato_left -= n;
    }
};

// Values from `position` moving by `step` (> 0) up to and including the
// last one not beyond `limit`.
inline int32_t values_until(int32_t limit, int32_t position, int32_t step)
{
    if (position > limit)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(limit) - position) / step + 1);
}

// Plays on towards the sample's end; reaching it frees the voice and
// gives the count of values made less one.
void resample_plain(resampler_s &r, int v, int32_t *count)
{
    const int32_t length = r.vp.sample->data_length;
    r.step = std::max(std::abs(r.step), 1);
    while (r.produced < r.wanted)
    {
        int32_t n = r.room();
        // The vibrato may have bent the step to nothing.
        r.step = std::max(std::abs(r.step), 1);
        r.run(std::min(n, values_until(length, r.position, r.step)));
        if (r.position >= length)
        {
            if (r.position == length)
                r.out[r.produced] = r.data[length >> 12];
            voice[v].status = VOICE_FREE;
            *count = r.produced - 1;
            return;
        }
    }
}

void resample_loop(resampler_s &r)
{
    const Sample *sp = r.vp.sample;
    const int32_t start = sp->loop_start, end = sp->loop_end;
    const int32_t loop = end - start;
    r.step = std::max(std::abs(r.step), 1);
    while (r.produced < r.wanted)
    {
        if (r.position >= end)
            r.position = start + static_cast<int32_t>((static_cast<int64_t>(r.position) - start) % loop);
        int32_t n = r.room();
        r.step = std::max(std::abs(r.step), 1);
        r.run(std::min(n, values_until(end, r.position, r.step)));
    }
}

// Folds a position that has left a ping-pong loop back into it, turning
// the direction at each loop point it passes.
void fold_pingpong(resampler_s &r, int32_t start, int32_t end)
{
    if (r.position >= end)
    {
        r.position = 2 * end - r.position;
        r.step = -r.step;
    }
    else if (r.position <= start)
    {
        r.position = 2 * start - r.position;
        r.step = -r.step;
    }
    if (r.position >= start && r.position <= end)
        return;
    // A step longer than the loop passes several loop points at once.
    const int64_t loop = static_cast<int64_t>(end) - start;
    int64_t m = ((static_cast<int64_t>(r.position) - start) % (2 * loop) + 2 * loop) % (2 * loop);
    if (m <= loop)
        r.position = static_cast<int32_t>(start + m);
    else
    {
        r.position = static_cast<int32_t>(start + 2 * loop - m);
        r.step = -r.step;
    }
}

void resample_pingpong(resampler_s &r)
{
    const Sample *sp = r.vp.sample;
    const int32_t start = sp->loop_start, end = sp->loop_end;
    if (r.step == 0)
        r.step = 1;
    // Plays forward until the loop is reached, through as many vibrato
    // steps as that takes: a position before the loop is the opening, not
    // a point to fold back into it.
    while (r.produced < r.wanted && r.position < start && r.step > 0)
    {
        int32_t n = r.room();
        r.step = std::max(r.step, 1);
        r.run(std::min(n, values_until(start, r.position, r.step)));
    }
    while (r.produced < r.wanted)
    {
        if (r.position < start || r.position > end)
            fold_pingpong(r, start, end);
        int32_t n = r.room();
        // A step bent to nothing still moves.
        if (r.step == 0)
            r.step = 1;
        bool forward = r.step > 0;
        int32_t ahead = forward ? values_until(end, r.position, r.step)
                                : values_until(-start, -r.position, -r.step);
        r.run(std::min(n, std::max(ahead, 1)));
        if (r.position >= end || r.position <= start)
            fold_pingpong(r, start, end);
    }
}
}

const int16_t *resample_voice(int v, int32_t *count)
{
    Voice &vp = voice[v];
    const Sample *sp = vp.sample;
    if (sp->sample_rate == 0)
    {
        // Already at the output rate for its note: used in place.
        int32_t i = vp.sample_offset >> 12;
        int32_t n = sp->data_length >> 12;
        if (*count < n - i)
            vp.sample_offset += *count << 12;
        else
        {
            vp.status = VOICE_FREE;
            *count = n - i;
        }
        return sp->data + i;
    }

    ensure_resample_buffer(*count + 1);
    resampler_s r{vp, sp->data, resample_buffer, 0, *count, vp.sample_offset, vp.sample_increment,
                  vp.vibrato_control_ratio ? vp.vibrato_control_counter : -1};
    bool looping = (sp->modes & MODES_LOOPING) &&
                   ((sp->modes & MODES_ENVELOPE) || vp.status == VOICE_ON || vp.status == VOICE_SUSTAINED) &&
                   sp->loop_end > sp->loop_start;
    if (!looping)
        resample_plain(r, v, count);
    else if (sp->modes & MODES_PINGPONG)
        resample_pingpong(r);
    else
        resample_loop(r);

    vp.sample_offset = r.position;
    vp.sample_increment = r.step;
    if (r.vibrato_left >= 0)
        vp.vibrato_control_counter = r.vibrato_left;
    return resample_buffer;
}

int32_t update_vibrato(Voice &vp, int sign)
{
    if (vp.vibrato_phase++ >= 2 * VIBRATO_SAMPLE_INCREMENTS - 1)
        vp.vibrato_phase = 0;
    int phase = vp.vibrato_phase;
    int slot = phase < 16 ? 15 - phase : phase < 48 ? phase - 16 : 79 - phase;
    if (vp.vibrato_sample_increment[slot])
        return sign ? -vp.vibrato_sample_increment[slot] : vp.vibrato_sample_increment[slot];

    int32_t depth = vp.vibrato_depth * 128;
    if (vp.vibrato_sweep)
    {
        vp.vibrato_sweep_position += vp.vibrato_sweep;
        if (vp.vibrato_sweep_position > 65535)
            vp.vibrato_sweep = 0;
        else
            depth = static_cast<int32_t>((static_cast<int64_t>(depth) * vp.vibrato_sweep_position) >> 16);
    }
    double base = sample_step(vp, vp.frequency);
    int b = static_cast<int>(depth * sin(phase * 32 * M_PI / 1024.0));
    double bent;
    if (b >= 0)
        bent = base * bend_coarse[std::min(b >> 13, 127)] * bend_fine[(b >> 5) & 255];
    else
        bent = base / (bend_fine[(-b >> 5) & 255] * bend_coarse[std::min(-b >> 13, 127)]);
    int32_t step = static_cast<int32_t>(std::min(bent, 1073741824.0));
    if (!vp.vibrato_sweep)
        vp.vibrato_sample_increment[slot] = step;
    return sign ? -step : step;
}

void free_resample_buffer()
{
    free(resample_buffer);
    resample_buffer = nullptr;
    resample_buf_size = 0;
}
