// Sample gathering for decoders that learn their output's length only as
// they go: they fill chunks, and the gatherer joins them into one buffer.
#ifndef PLIB_SOUND_GATHER_H
#define PLIB_SOUND_GATHER_H

#include <vector>

#include "plib/sound_data.h"

namespace plib
{
class gather_chunk_c
{
public:
    short *samples;
    int num_samples;
    // Interleaved left and right pairs: 2 x num_samples values.
    bool stereo;

    gather_chunk_c(int count, bool is_stereo)
        : samples(new short[count * (is_stereo ? 2 : 1)]), num_samples(count), stereo(is_stereo)
    {
    }
    ~gather_chunk_c() { delete[] samples; }

    gather_chunk_c(const gather_chunk_c &) = delete;
    gather_chunk_c &operator=(const gather_chunk_c &) = delete;
};

class sound_gather_c
{
public:
    sound_gather_c() = default;
    ~sound_gather_c();

    sound_gather_c(const sound_gather_c &) = delete;
    sound_gather_c &operator=(const sound_gather_c &) = delete;

    // The array of a new request of max_samples frames, to fill and then
    // commit or discard.
    short *MakeChunk(int max_samples, bool stereo);
    void CommitChunk(int actual_samples);
    void DiscardChunk();

    // Joins the chunks into the buffer (split stereo or mono); false when
    // nothing was gathered. The buffer's freq is the caller's to set.
    bool Finalise(sound_data_c *buf, bool want_stereo);

    int TotalSamples() const { return total_samples; }

private:
    void TransferMono(const gather_chunk_c *chunk, sound_data_c *buf, int pos);
    void TransferStereo(const gather_chunk_c *chunk, sound_data_c *buf, int pos);

    std::vector<gather_chunk_c *> chunks;
    int total_samples = 0;
    gather_chunk_c *request = nullptr;
};
}

#endif
