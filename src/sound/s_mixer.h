// The software mixer on SDL's audio thread: up to 128 channels of 16-bit
// sound effects stepped in 22.10 fixed point, the music queue channel with
// its chain of buffers, and the channel array.
#ifndef KRAG_S_MIXER_H
#define KRAG_S_MIXER_H

#include <atomic>
#include <cstdint>

namespace plib
{
class sound_data_c;
}
class sfxdef_c;
class position_c;

enum
{
    CHAN_EMPTY = 0,
    CHAN_PLAYING = 1,
    // Reached its end; still holds its data until the next volume update
    // or sound start walks past it.
    CHAN_FINISHED = 2
};

constexpr int MIN_CHANNELS = 8;
constexpr int MAX_CHANNELS = 128;

// A sound played by the mixer holds fewer samples than this: positions are
// 22.10 fixed point in 32 bits, with room left for the last step past the
// end.
constexpr int MAX_MIX_SAMPLES = (1 << 22) - 256;

class mix_channel_c
{
public:
    int state = CHAN_EMPTY;
    // One cache reference, held while the channel is not empty (the music
    // queue's buffers are the queue's own).
    plib::sound_data_c *data = nullptr;

    int category = 0;
    sfxdef_c *def = nullptr;
    // The source: compared and read, never owned; may be null.
    position_c *pos = nullptr;

    // Read position, sample count and step, all 22.10 fixed point.
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t delta = 0;

    int volume_L = 0;
    int volume_R = 0;

    // Play once more from the first sample on reaching the end.
    bool loop = false;
    bool boss = false;
    // Split-screen side: 0 none, 1 the first local player, 2 the second.
    int split = 0;

    // The step from the data's rate and the device's.
    void ComputeDelta();
    // The effect volume rules (they live with the listener, in s_sound).
    void ComputeVolume();
    void ComputeVolume_Split();
    void ComputeMusicVolume();
};

extern mix_channel_c *mix_chan[MAX_CHANNELS];
extern int num_chan;

// While set only interface sounds and the music are mixed; written by the
// main thread without the lock.
extern std::atomic<bool> sfxpaused;

// The music queue's channel, outside mix_chan; null when the queue is down.
extern mix_channel_c *queue_chan;

// Called from the audio callback on SDL's audio thread: fills all `len`
// bytes of `stream` in the device format. Takes no lock: SDL holds the
// audio lock around the callback.
void S_MixAllChannels(void *stream, int len);

// The channel array; everything but S_InitChannels and S_FreeChannels runs
// under the audio lock.
void S_InitChannels(int total);
void S_ReallocChannels(int total);
void S_FreeChannels();
// Empties channel k, dropping its data reference.
void S_KillChannel(int k);

// The music queue: 16 buffers that the music players fill on the main
// thread and the mixer plays without a gap. Each operation takes the lock.
void S_QueueInit();
void S_QueueShutdown();
void S_QueueStop();
// An idle buffer sized for `samples` frames in `mode`, or null when all
// are queued or held; the caller owns it until it adds or returns it.
plib::sound_data_c *S_QueueGetFreeBuffer(int samples, int mode);
void S_QueueAddBuffer(plib::sound_data_c *buf, int freq);
void S_QueueReturnBuffer(plib::sound_data_c *buf);
// Buffers waiting or playing in the queue.
int S_QueuePlayingCount();

#endif
