// Sample gathering: chunks handed out to a decoder, committed in order,
// and copied into one sound buffer at the end.
#include "plib/sound_gather.h"

#include <cstring>

#include "plib/report.h"

namespace plib
{
// Deletes a chunk the decoder still holds as well as the committed ones, so a load abandoned
// between MakeChunk and CommitChunk frees everything.
sound_gather_c::~sound_gather_c()
{
    delete request;
    for (gather_chunk_c *chunk : chunks)
        delete chunk;
}

short *sound_gather_c::MakeChunk(int max_samples, bool stereo)
{
    PLIB_ASSERT(! request);
    PLIB_ASSERT(max_samples > 0);

    request = new gather_chunk_c(max_samples, stereo);
    return request->samples;
}

void sound_gather_c::CommitChunk(int actual_samples)
{
    PLIB_ASSERT(request);
    PLIB_ASSERT(actual_samples >= 0);

    if (actual_samples == 0)
    {
        DiscardChunk();
        return;
    }

    PLIB_ASSERT(actual_samples <= request->num_samples);

    // Only the count shrinks, while the array keeps its size. Finalise therefore copies just the
    // frames that were filled.
    request->num_samples = actual_samples;
    chunks.push_back(request);
    total_samples += actual_samples;
    request = nullptr;
}

void sound_gather_c::DiscardChunk()
{
    PLIB_ASSERT(request);

    delete request;
    request = nullptr;
}

bool sound_gather_c::Finalise(sound_data_c *buf, bool want_stereo)
{
    if (total_samples == 0)
        return false;

    buf->Allocate(total_samples, want_stereo ? SOUND_MODE_SPLIT_STEREO : SOUND_MODE_MONO);

    // Counts frames, not values, in both layouts: chunks of 2048 and 100 frames start at 0 and
    // 2048, and pos ends at 2148, which must equal total_samples.
    int pos = 0;
    for (const gather_chunk_c *chunk : chunks)
    {
        if (want_stereo)
            TransferStereo(chunk, buf, pos);
        else
            TransferMono(chunk, buf, pos);
        pos += chunk->num_samples;
    }

    PLIB_ASSERT(pos == total_samples);
    return true;
}

void sound_gather_c::TransferMono(const gather_chunk_c *chunk, sound_data_c *buf, int pos)
{
    short *dest = buf->data_left + pos;
    const short *src = chunk->samples;
    int count = chunk->num_samples;

    if (!chunk->stereo)
    {
        memcpy(dest, src, count * sizeof(short));
        return;
    }
    // The pair is summed as int, where two shorts cannot overflow: 100 and 201 give 301 >> 1 =
    // 150. src advances by two values per output sample.
    for (int i = 0; i < count; i++, src += 2)
        dest[i] = ((int)src[0] + (int)src[1]) >> 1;
}

void sound_gather_c::TransferStereo(const gather_chunk_c *chunk, sound_data_c *buf, int pos)
{
    short *left = buf->data_left + pos;
    short *right = buf->data_right + pos;
    const short *src = chunk->samples;
    int count = chunk->num_samples;

    for (int i = 0; i < count; i++)
    {
        // The layout belongs to the chunk, not the buffer: a mono chunk going into a stereo buffer
        // is written to both sides.
        if (chunk->stereo)
        {
            left[i] = src[2 * i];
            right[i] = src[2 * i + 1];
        }
        else
        {
            left[i] = right[i] = src[i];
        }
    }
}
}
