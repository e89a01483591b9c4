// The software mixer: fixed-point stepping, nearest-sample reads, integer
// volumes, 32-bit sums clipped into the device's format, and the music
// queue whose buffers join without a gap.
#include "src/sound/s_mixer.h"

#include <cstring>
#include <list>

#include "plib/sound_data.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_cache.h"

// Each call of S_MixAllChannels clears the sum buffer, adds in the playing channels and then the
// music queue, and converts the sums for the device. Offsets, lengths and steps carry 10 fraction
// bits, so 1024 stands for one source frame. A channel points at data that it holds by a cache
// reference, while queue buffers belong to the two lists below. S_InitChannels has to run before
// any mixing, since it makes the sum buffer. The queue calls that change the lists take the audio
// lock themselves; the channel calls take none.
mix_channel_c *mix_chan[MAX_CHANNELS];
int num_chan = 0;

std::atomic<bool> sfxpaused{ false };

// Null until S_QueueInit makes it and again after S_QueueShutdown. It is not in mix_chan, so
// num_chan does not count it.
mix_channel_c *queue_chan = nullptr;

// The accumulation buffer, one value per sample of a device buffer; made
// when the channels are, never in the callback.
static int32_t *mix_buffer = nullptr;
static int mix_buf_len = 0;

// The music queue. Every buffer is in one of the lists or held by a music
// player; moving between lists is a splice, so the callback never allocates.
static std::list<plib::sound_data_c *> free_qbufs;
static std::list<plib::sound_data_c *> playing_qbufs;
static constexpr int QUEUE_BUFFERS = 16;

// The clip limit of the sums: 2^27 - 1, a 16-bit sample at volume 4096
// spread over the top bits.
static constexpr int32_t MIX_CLIP = (1 << 27) - 1;

// Steps above 256 samples per frame are no sound anyone hears; the bound
// keeps the last step past a sound's end inside 32 bits.
static constexpr uint32_t MAX_DELTA = 256 << 10;

// The step is the ratio of the sound's rate to the device's, times 1024: 11025 Hz on a 44100 Hz
// device gives 256, so each source frame is read four times.
void mix_channel_c::ComputeDelta()
{
    int f = data->freq;
    int d = dev_freq;
    uint32_t step;
    // Rates within one percent count as equal: at 44100 Hz, 43660 to 44540 all step by exactly one
    // frame.
    if (d - d / 100 < f && f < d + d / 100)
        step = 1024;
    else if (f <= 0 || d <= 0)
        step = 1;
    else
        step = static_cast<uint32_t>(static_cast<float>(f) * 1024.0f / static_cast<float>(d));

    // Very low rates round down to 0, which would never reach the sound's end and would make
    // MixStretch divide by zero.
    if (step < 1)
        step = 1;
    if (step > MAX_DELTA)
        step = MAX_DELTA;
    delta = step;
}

// Mono output uses volume_L and the left data alone. The offset is written back so that the next
// stretch continues from it.
static void MixMono(mix_channel_c *chan, int32_t *dest, int pairs)
{
    SYS_ASSERT(pairs > 0);
    const short *src = chan->data->data_left;
    const int vol = chan->volume_L;
    uint32_t offset = chan->offset;
    const uint32_t delta = chan->delta;
    for (int i = 0; i < pairs; i++)
    {
        dest[i] += src[offset >> 10] * vol;
        offset += delta;
    }
    chan->offset = offset;
}

static void MixStereo(mix_channel_c *chan, int32_t *dest, int pairs)
{
    SYS_ASSERT(pairs > 0);
    const short *left = chan->data->data_left;
    const short *right = chan->data->data_right;
    const int vol_L = chan->volume_L;
    const int vol_R = chan->volume_R;
    uint32_t offset = chan->offset;
    const uint32_t delta = chan->delta;
    for (int i = 0; i < pairs; i++)
    {
        dest[2 * i] += left[offset >> 10] * vol_L;
        dest[2 * i + 1] += right[offset >> 10] * vol_R;
        offset += delta;
    }
    chan->offset = offset;
}

static void MixInterleaved(mix_channel_c *chan, int32_t *dest, int pairs)
{
    if (!dev_stereo)
        I_Error("INTERNAL ERROR: tried to mix an interleaved buffer in MONO mode.\n");
    SYS_ASSERT(pairs > 0);
    const short *src = chan->data->data_left;
    const int vol_L = chan->volume_L;
    const int vol_R = chan->volume_R;
    uint32_t offset = chan->offset;
    const uint32_t delta = chan->delta;
    for (int i = 0; i < pairs; i++)
    {
        // The offset counts frames, and a frame is two neighbouring samples: offset 3072 is frame
        // 3, read from samples 6 and 7.
        uint32_t pos = (offset >> 10) * 2;
        dest[2 * i] += src[pos] * vol_L;
        dest[2 * i + 1] += src[pos + 1] * vol_R;
        offset += delta;
    }
    chan->offset = offset;
}

// Mixes frames until the channel's end or until `pairs` frames are done;
// gives the count mixed. The end test runs in 64 bits so that a step never
// wraps past the end.
static int MixStretch(mix_channel_c *chan, int32_t *dest, int pairs)
{
    int count;
    if (static_cast<uint64_t>(chan->offset) + static_cast<uint64_t>(pairs) * chan->delta <
        chan->length)
    {
        count = pairs;
    }
    else
    {
        // Rounds up the number of steps left to the end. With length 4096, offset 0 and delta 1536
        // it is 5631 / 1536 = 3: frames 0, 1 and 3 are read and the offset ends at 4608.
        count = static_cast<int>((static_cast<uint64_t>(chan->length) - 1 + chan->delta -
                                  chan->offset) /
                                 chan->delta);
        // Holds only if the offset was below the length on entry, which the callers assert or
        // restore before each stretch.
        SYS_ASSERT(count > 0);
        SYS_ASSERT(count <= pairs);
        SYS_ASSERT(static_cast<uint64_t>(chan->offset) +
                       static_cast<uint64_t>(count) * chan->delta >=
                   chan->length);
    }

    if (chan->data->mode == plib::SOUND_MODE_INTERLEAVED)
        MixInterleaved(chan, dest, count);
    else if (dev_stereo)
        MixStereo(chan, dest, count);
    else
        MixMono(chan, dest, count);

    // The offset less one step is the last position read, so this checks that no read went past
    // the data.
    SYS_ASSERT(chan->offset - chan->delta < chan->length);
    return count;
}

static void MixOneChannel(mix_channel_c *chan, int pairs)
{
    SYS_ASSERT(chan->offset < chan->length);
    int32_t *dest = mix_buffer;
    while (pairs > 0)
    {
        int count = MixStretch(chan, dest, pairs);
        if (chan->offset >= chan->length)
        {
            if (!chan->loop)
            {
                // The data stays attached, and its cache reference held, until S_KillChannel or
                // S_FreeChannels lets it go.
                chan->state = CHAN_FINISHED;
                return;
            }
            // The flag is used up by one restart, so the sound repeats once more unless loop is
            // set again meanwhile.
            chan->loop = false;
            chan->offset = 0;
        }
        dest += dev_stereo ? 2 * count : count;
        pairs -= count;
    }
}

// Puts the queue channel on the front buffer of the playing list.
static void StartQueueBuffer()
{
    // The playing list must not be empty here. The data is set before ComputeDelta, which reads
    // its rate.
    plib::sound_data_c *buf = playing_qbufs.front();
    queue_chan->data = buf;
    queue_chan->offset = 0;
    queue_chan->length = static_cast<uint32_t>(buf->length) << 10;
    queue_chan->ComputeDelta();
    queue_chan->state = CHAN_PLAYING;
}

static void MixQueues(int pairs)
{
    // A muted queue does not advance, so the music goes on from the same place once the volume is
    // raised.
    if (queue_chan->volume_L == 0 && queue_chan->volume_R == 0)
        return;
    SYS_ASSERT(queue_chan->offset < queue_chan->length);
    int32_t *dest = mix_buffer;
    while (pairs > 0)
    {
        int count = MixStretch(queue_chan, dest, pairs);
        if (queue_chan->offset >= queue_chan->length)
        {
            SYS_ASSERT(!playing_qbufs.empty());
            // The finished buffer becomes free, and the next one starts at the very next frame of
            // the same device buffer.
            free_qbufs.splice(free_qbufs.end(), playing_qbufs, playing_qbufs.begin());
            if (playing_qbufs.empty())
            {
                queue_chan->state = CHAN_FINISHED;
                queue_chan->data = nullptr;
                return;
            }
            StartQueueBuffer();
        }
        dest += dev_stereo ? 2 * count : count;
        pairs -= count;
    }
}

static inline int32_t Clipped(int32_t v)
{
    return v > MIX_CLIP ? MIX_CLIP : (v < -MIX_CLIP ? -MIX_CLIP : v);
}

static void ConvertToDevice(void *stream, int samples)
{
    if (dev_bits == 16)
    {
        int16_t *out = static_cast<int16_t *>(stream);
        const int bias = dev_signed ? 0 : 0x8000;
        for (int i = 0; i < samples; i++)
        {
            // The shift by 12 brings the clip limit to 32767 and its negative to -32768. Unsigned
            // output adds 32768, so silence sits mid-range.
            out[i] = static_cast<int16_t>((Clipped(mix_buffer[i]) >> 12) + bias);
        }
    }
    else
    {
        uint8_t *out = static_cast<uint8_t *>(stream);
        const int bias = dev_signed ? 0 : 0x80;
        for (int i = 0; i < samples; i++)
        {
            out[i] = static_cast<uint8_t>((Clipped(mix_buffer[i]) >> 20) + bias);
        }
    }
}

void S_MixAllChannels(void *stream, int len)
{
    if (len <= 0 || nosound)
        return;

    // The length is in bytes, and the divisor must cover a whole frame, both sides in stereo: at 4
    // bytes, 4096 bytes are 1024 pairs and 2048 samples.
    int pairs = len / dev_bytes_per_sample;
    int samples = dev_stereo ? pairs * 2 : pairs;
    SYS_ASSERT(pairs <= dev_frag_pairs);
    SYS_ASSERT(mix_buffer && samples <= mix_buf_len);

    // Channels add to what is there, so sums left from the last call would be heard again.
    memset(mix_buffer, 0, sizeof(int32_t) * mix_buf_len);

    const bool paused = sfxpaused.load(std::memory_order_relaxed);
    for (int i = 0; i < num_chan; i++)
    {
        mix_channel_c *chan = mix_chan[i];
        if (chan->state != CHAN_PLAYING)
            continue;
        // Skipped channels keep their offset and resume where they stopped. Category 0 plays on
        // through a pause, as does the music queue.
        if (paused && chan->category > 0)
            continue;
        if (chan->volume_L == 0 && chan->volume_R == 0)
            continue;
        MixOneChannel(chan, pairs);
    }

    if (queue_chan && queue_chan->state == CHAN_PLAYING)
        MixQueues(pairs);

    ConvertToDevice(stream, samples);
}

// Every slot is overwritten, so old channels must be freed first. The device settings must be
// known, as they size the sum buffer.
void S_InitChannels(int total)
{
    SYS_ASSERT(total >= MIN_CHANNELS);
    SYS_ASSERT(total <= MAX_CHANNELS);

    num_chan = total;
    for (int i = 0; i < total; i++)
        mix_chan[i] = new mix_channel_c;

    int wanted = dev_frag_pairs * (dev_stereo ? 2 : 1);
    if (wanted != mix_buf_len)
    {
        delete[] mix_buffer;
        mix_buf_len = wanted;
        mix_buffer = new int32_t[mix_buf_len];
    }
}

// Channels are deleted here without a lock, so the caller must keep the mixer out meanwhile.
void S_ReallocChannels(int total)
{
    SYS_ASSERT(total >= MIN_CHANNELS);
    SYS_ASSERT(total <= MAX_CHANNELS);

    if (total > num_chan)
    {
        for (int i = num_chan; i < total; i++)
            mix_chan[i] = new mix_channel_c;
    }
    else if (total < num_chan)
    {
        // Surviving channels stay where they are: only interface sounds on
        // kept channels play on.
        for (int i = 0; i < num_chan; i++)
            if (mix_chan[i]->state == CHAN_PLAYING && mix_chan[i]->category != 0)
                S_KillChannel(i);
        for (int i = total; i < num_chan; i++)
        {
            // Killing first gives back the cache reference, which deleting the channel alone is
            // not shown to do.
            S_KillChannel(i);
            delete mix_chan[i];
            mix_chan[i] = nullptr;
        }
    }
    num_chan = total;
}

void S_FreeChannels()
{
    // Goes through the whole array rather than num_chan, relying on unused slots being null. The
    // sum buffer is kept for the next S_InitChannels.
    for (int i = 0; i < MAX_CHANNELS; i++)
    {
        if (!mix_chan[i])
            continue;
        if (mix_chan[i]->data)
            S_CacheRelease(mix_chan[i]->data);
        delete mix_chan[i];
        mix_chan[i] = nullptr;
    }
    num_chan = 0;
}

void S_KillChannel(int k)
{
    mix_channel_c *chan = mix_chan[k];
    // An empty channel holds no reference, so killing it twice does not lower the count twice.
    if (chan->state == CHAN_EMPTY)
        return;
    if (chan->data)
        S_CacheRelease(chan->data);
    chan->data = nullptr;
    chan->state = CHAN_EMPTY;
}

void S_QueueInit()
{
    if (nosound)
        return;
    I_LockAudio();
    if (free_qbufs.empty())
        for (int i = 0; i < QUEUE_BUFFERS; i++)
            free_qbufs.push_back(new plib::sound_data_c);
    if (!queue_chan)
        queue_chan = new mix_channel_c;
    queue_chan->state = CHAN_EMPTY;
    queue_chan->data = nullptr;
    queue_chan->ComputeMusicVolume();
    I_UnlockAudio();
}

// Deletes only buffers in the two lists, so a music player must hand back those it holds
// beforehand.
void S_QueueShutdown()
{
    if (nosound || !queue_chan)
        return;
    I_LockAudio();
    for (plib::sound_data_c *buf : playing_qbufs)
        delete buf;
    playing_qbufs.clear();
    for (plib::sound_data_c *buf : free_qbufs)
        delete buf;
    free_qbufs.clear();
    delete queue_chan;
    queue_chan = nullptr;
    I_UnlockAudio();
}

void S_QueueStop()
{
    if (nosound)
        return;
    SYS_ASSERT(queue_chan);
    I_LockAudio();
    free_qbufs.splice(free_qbufs.end(), playing_qbufs);
    // With the channel no longer playing, the next S_QueueAddBuffer starts its buffer at once.
    queue_chan->state = CHAN_FINISHED;
    queue_chan->data = nullptr;
    I_UnlockAudio();
}

// Gives null without sound or when no buffer is free. The caller must pass the buffer on to
// S_QueueAddBuffer or S_QueueReturnBuffer, or it is lost to the queue.
plib::sound_data_c *S_QueueGetFreeBuffer(int samples, int mode)
{
    if (nosound)
        return nullptr;
    I_LockAudio();
    plib::sound_data_c *buf = nullptr;
    if (!free_qbufs.empty())
    {
        buf = free_qbufs.front();
        free_qbufs.pop_front();
    }
    I_UnlockAudio();

    // Out of both lists, the buffer is the caller's: no lock needed.
    if (buf)
        buf->Allocate(samples, mode);
    return buf;
}

void S_QueueAddBuffer(plib::sound_data_c *buf, int freq)
{
    SYS_ASSERT(!nosound);
    SYS_ASSERT(buf);
    I_LockAudio();
    buf->freq = freq;
    // An empty buffer would be a sound without an end to reach.
    if (buf->length <= 0)
    {
        free_qbufs.push_back(buf);
        I_UnlockAudio();
        return;
    }
    playing_qbufs.push_back(buf);
    // If a buffer is already playing, the new one waits its turn and MixQueues starts it.
    if (queue_chan->state != CHAN_PLAYING)
        StartQueueBuffer();
    I_UnlockAudio();
}

void S_QueueReturnBuffer(plib::sound_data_c *buf)
{
    SYS_ASSERT(!nosound);
    SYS_ASSERT(buf);
    I_LockAudio();
    free_qbufs.push_back(buf);
    I_UnlockAudio();
}

// Includes the buffer being heard now, which leaves the list only at its end.
int S_QueuePlayingCount()
{
    return static_cast<int>(playing_qbufs.size());
}
