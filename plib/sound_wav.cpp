// The WAV loader: walks the RIFF chunks, reads the format chunk, and
// gathers PCM or MS-ADPCM sample frames from the data chunk into a mono
// buffer. Every kind of damaged file is refused with a warning.
#include "plib/sound_wav.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "plib/sound_gather.h"
#include "plib/report.h"

namespace plib
{
static const int WAV_FORMAT_PCM = 1;
static const int WAV_FORMAT_ADPCM = 2;

// Frames decoded per gathered chunk.
static const int WAV_CHUNK_FRAMES = 2048;

// Sizes are 32-bit unsigned in the file; anything that does not fit an int
// cannot describe data we could hold.
static const unsigned int WAV_MAX_CHUNK = 0x7FFFFFFFu;

// Indexed by the raw 4-bit code and applied as a fraction of 256. Codes 7 and 8, meaning 7 and -8,
// lie next to or at the peak, so large corrections widen the next step most.
static const int adpcm_adaptation[16] =
{
    230, 230, 230, 230, 307, 409, 512, 614,
    768, 614, 512, 409, 307, 230, 230, 230
};

// The running state of one channel, loaded from each block's header and advanced by DecodeNibble.
// sample1 is the newest sample and sample2 the one before it; predictor selects a pair in coefs,
// and delta is the step that scales the next code.
struct adpcm_block_s
{
    unsigned char predictor;
    unsigned short delta;
    short sample1;
    short sample2;
};

struct wav_decoder_s
{
    file_c *f;

    int format;
    int channels;
    int freq;
    int bytes_per_sec;
    int block_align;
    int bits;

    int bytes_left;
    int frame_size;
    // Set when a block header cannot be read: the load loop stops but keeps the frames gathered so
    // far, whereas a negative reader result rejects the whole file.
    bool error;
    bool end_of_data;
    // Why decoding failed outright, for the warning.
    char failure[128];

    int samples_per_block;
    std::vector<short> coefs;
    adpcm_block_s block[2];
    int block_samples_left;
    // The low half of the last byte read, or -1 when the next code needs a new byte.
    int pending_nibble;
    // Where the next block begins, so that bytes a block holds beyond its
    // samples are passed over; -1 before the first block.
    int next_block;

    // Writes up to `frames` frames and returns how many. A short count does not end the load,
    // since WAV_Load calls again until it gets 0; a negative result fails it.
    int (*reader)(wav_decoder_s *dec, short *out, int frames);
};

static bool ReadU16(file_c *f, int *value)
{
    unsigned char raw[2];
    if (f->Read(raw, 2) != 2)
        return false;
    *value = raw[0] | (raw[1] << 8);
    return true;
}

static bool ReadU32(file_c *f, unsigned int *value)
{
    unsigned char raw[4];
    if (f->Read(raw, 4) != 4)
        return false;
    *value = raw[0] | (raw[1] << 8) | (raw[2] << 16) | ((unsigned int)raw[3] << 24);
    return true;
}

static bool ReadTag(file_c *f, const char *tag)
{
    char raw[4];
    return f->Read(raw, 4) == 4 && memcmp(raw, tag, 4) == 0;
}

enum chunk_result_e
{
    CHUNK_FOUND,
    CHUNK_MISSING,
    CHUNK_BAD_SIZE
};

// Walks the chunks from the current position until `tag`; the file is left
// just after the found chunk's identifier. Sizes are followed exactly as
// stored: no padding byte is skipped after an odd size.
static chunk_result_e find_chunk(file_c *f, const char *tag)
{
    for (;;)
    {
        int start = f->GetPosition();

        char id[4];
        if (f->Read(id, 4) != 4)
            return CHUNK_MISSING;
        if (memcmp(id, tag, 4) == 0)
            return CHUNK_FOUND;

        unsigned int len;
        if (!ReadU32(f, &len))
            return CHUNK_MISSING;
        // Written as subtractions that cannot wrap: the first test bounds len so that the right
        // side of the second stays non-negative. Together they keep start + len + 8 within an int
        // for the seek below.
        if (len > WAV_MAX_CHUNK - 8u || (unsigned int)start > WAV_MAX_CHUNK - 8u - len)
            return CHUNK_BAD_SIZE;

        if (len > 0 && !f->Seek(start + (int)len + 8, FS_SEEK_START))
            return CHUNK_MISSING;
    }
}

static bool WarnChunk(chunk_result_e result, const char *missing)
{
    if (result == CHUNK_BAD_SIZE)
        plib::Warning("WAV Loader: Bad chunk size.\n");
    else
        plib::Warning("%s", missing);
    return false;
}

// Used by the PCM reader only: 16-bit stereo gives 2 * 16 / 8 = 4 bytes. For 4-bit mono the result
// is 0, which does no harm because the ADPCM reader counts by block_align.
static int FrameSize(const wav_decoder_s *dec)
{
    return ((dec->channels == 2) ? 2 : 1) * dec->bits / 8;
}

static int read_sample_fmt_normal(wav_decoder_s *dec, short *out, int frames)
{
    int frame_size = dec->frame_size;
    // Only whole frames are requested, so leftover bytes too few for a frame end the data.
    int whole = dec->bytes_left / frame_size;
    if (frames > whole)
        frames = whole;

    if (frames == 0)
    {
        dec->end_of_data = true;
        return 0;
    }

    // File bytes go straight into the output array, which has room because a sample takes at most
    // two bytes. 16-bit values stay as read; 8-bit ones are widened in place below.
    unsigned char *raw = reinterpret_cast<unsigned char *>(out);
    int got = dec->f->Read(raw, frames * frame_size);
    if (got <= 0)
    {
        dec->end_of_data = true;
        return 0;
    }

    // Dividing and multiplying by frame_size drops a frame cut off by a short read: with 4-byte
    // frames of 16-bit stereo, 10 bytes give 2 frames, 8 bytes and so 4 values.
    int values = got / frame_size * frame_size / (dec->bits / 8);
    if (dec->bits == 8)
    {
        // Backwards, since each byte widens into two in the same array.
        for (int i = values - 1; i >= 0; i--)
            out[i] = (short)((raw[i] - 128) * 256);
    }

    dec->bytes_left -= got;
    return got / frame_size;
}

// The fields are grouped by kind, not by channel: the predictors of all channels, then the deltas,
// then sample1, then sample2, 7 bytes per channel in total. block has two entries, so this relies
// on ReadADPCMFormat having limited the channels to 2.
static bool ReadBlockHeader(wav_decoder_s *dec)
{
    file_c *f = dec->f;
    int ch = dec->channels;
    int value;

    for (int c = 0; c < ch; c++)
        if (f->Read(&dec->block[c].predictor, 1) != 1)
            return false;
    for (int c = 0; c < ch; c++)
    {
        if (!ReadU16(f, &value))
            return false;
        dec->block[c].delta = value;
    }
    for (int c = 0; c < ch; c++)
    {
        if (!ReadU16(f, &value))
            return false;
        dec->block[c].sample1 = (short)value;
    }
    for (int c = 0; c < ch; c++)
    {
        if (!ReadU16(f, &value))
            return false;
        dec->block[c].sample2 = (short)value;
    }
    return true;
}

// Advances one channel by one sample, left in sample1. With sample1 100, sample2 50, coefficients
// 512 and -256 and delta 16, the prediction is (51200 - 12800) / 256 = 150; code 14 means -2,
// giving 150 - 32 = 118. The step then becomes 230 * 16 / 256 = 14, raised to 16.
static bool DecodeNibble(wav_decoder_s *dec, adpcm_block_s *blk)
{
    int code;
    if (dec->pending_nibble >= 0)
    {
        code = dec->pending_nibble;
        dec->pending_nibble = -1;
    }
    else
    {
        unsigned char byte;
        if (dec->f->Read(&byte, 1) != 1)
        {
            snprintf(dec->failure, sizeof(dec->failure), "WAV DECODE ERROR: adcpm read\n");
            return false;
        }
        // The high half comes first. The caller alternates channels and they share pending_nibble,
        // so in stereo the left takes the high half and the right the low half of the same byte.
        code = byte >> 4;
        dec->pending_nibble = byte & 15;
    }

    const short *coef = &dec->coefs[blk->predictor * 2];
    int predict = (blk->sample1 * coef[0] + blk->sample2 * coef[1]) / 256;

    int signed_code = (code >= 8) ? code - 16 : code;
    int sample = predict + signed_code * blk->delta;
    if (sample > 32767)
        sample = 32767;
    if (sample < -32767)
        sample = -32767;

    int delta = (adpcm_adaptation[code] * blk->delta) / 256;
    // Without this floor the step could shrink to 0 and stay there, and the codes would no longer
    // alter the prediction.
    if (delta < 16)
        delta = 16;
    blk->delta = (unsigned short)delta;

    blk->sample2 = blk->sample1;
    blk->sample1 = (short)sample;
    return true;
}

// Progress lives in dec, so a block may span several calls. With samples_per_block 4, opening a
// block writes sample2, the older one, and leaves 3. Each later turn writes sample1 and decodes
// its successor, except after the last, when the block has no code left to read. That makes two
// header samples and two decoded ones.
static int read_sample_fmt_adpcm(wav_decoder_s *dec, short *out, int frames)
{
    int ch = dec->channels;
    int written = 0;

    while (written < frames)
    {
        if (dec->block_samples_left == 0)
        {
            // A final block shorter than block_align is not decoded. Frames already written are
            // still returned; the next call arrives here again and returns 0.
            if (dec->bytes_left < dec->block_align)
            {
                dec->end_of_data = true;
                return written;
            }
            dec->bytes_left -= dec->block_align;

            if (dec->next_block >= 0 && !dec->f->Seek(dec->next_block, FS_SEEK_START))
            {
                dec->end_of_data = true;
                return written;
            }
            dec->next_block = dec->f->GetPosition() + dec->block_align;

            if (!ReadBlockHeader(dec))
            {
                if (!dec->end_of_data)
                    dec->error = true;
                return written;
            }

            // A predictor beyond the format's coefficient pairs selects no
            // defined filter; such a file is refused.
            for (int c = 0; c < ch; c++)
                if (dec->block[c].predictor * 2 >= (int)dec->coefs.size())
                {
                    snprintf(dec->failure, sizeof(dec->failure),
                             "WAV Loader: ADPCM predictor %d out of range.\n",
                             dec->block[c].predictor);
                    return -1;
                }

            dec->pending_nibble = -1;
            dec->block_samples_left = dec->samples_per_block - 1;
            for (int c = 0; c < ch; c++)
                *out++ = dec->block[c].sample2;
            written++;
            continue;
        }

        for (int c = 0; c < ch; c++)
            *out++ = dec->block[c].sample1;
        written++;
        dec->block_samples_left--;

        if (dec->block_samples_left == 0)
            continue;

        for (int c = 0; c < ch; c++)
            if (!DecodeNibble(dec, &dec->block[c]))
                return -1;
    }
    return written;
}

// The extension of the format chunk; false when it is short or describes
// blocks that cannot be decoded.
static bool ReadADPCMFormat(wav_decoder_s *dec)
{
    file_c *f = dec->f;
    int extension, count;
    if (!ReadU16(f, &extension) || !ReadU16(f, &dec->samples_per_block) || !ReadU16(f, &count))
        return false;

    dec->coefs.resize(count * 2);
    for (int i = 0; i < count * 2; i++)
    {
        int value;
        if (!ReadU16(f, &value))
            return false;
        dec->coefs[i] = (short)value;
    }

    // Must precede the division by ch below and any use of the two-entry block array.
    int ch = dec->channels;
    if (ch < 1 || ch > 2 || dec->block_align < 7 * ch)
    {
        plib::Warning("WAV Loader: Bad ADPCM block layout.\n");
        return false;
    }
    // Two samples per channel in the header, then two per byte.
    int most = 2 + (dec->block_align - 7 * ch) * 2 / ch;
    // A 256-byte block allows 2 + 249 * 2 = 500 samples in mono and 2 + 242 * 2 / 2 = 244 in
    // stereo. A higher count would decode bytes of the next block as codes, and one below 2 would
    // not cover the two header samples.
    if (dec->samples_per_block < 2 || dec->samples_per_block > most)
    {
        plib::Warning("WAV Loader: Bad ADPCM samples per block: %d\n", dec->samples_per_block);
        return false;
    }

    dec->block_samples_left = 0;
    dec->pending_nibble = -1;
    dec->next_block = -1;
    memset(dec->block, 0, sizeof(dec->block));
    return true;
}

static bool ReadFormat(wav_decoder_s *dec, int *next_chunk)
{
    file_c *f = dec->f;

    unsigned int size;
    bool ok = ReadU32(f, &size);
    if (ok && size < 16)
    {
        plib::Printf("WAV: Invalid chunk size");
        ok = false;
    }
    if (ok && size > WAV_MAX_CHUNK - (unsigned int)f->GetPosition())
    {
        plib::Warning("WAV Loader: Bad chunk size.\n");
        return false;
    }
    // Measured from just after the size field, so StartDecoding can jump to the end of the chunk
    // however much of it, such as the ADPCM extension, has been read.
    if (ok)
        *next_chunk = f->GetPosition() + (int)size;

    unsigned int freq, bytes_per_sec;
    ok = ok && ReadU16(f, &dec->format) && ReadU16(f, &dec->channels) &&
         ReadU32(f, &freq) && ReadU32(f, &bytes_per_sec) &&
         ReadU16(f, &dec->block_align) && ReadU16(f, &dec->bits);
    if (!ok)
    {
        plib::Warning("WAV Loader: Cannot decode [fmt] chunk.\n");
        return false;
    }
    // Clearing the top bit keeps the value non-negative as an int.
    dec->freq = (int)(freq & WAV_MAX_CHUNK);
    dec->bytes_per_sec = (int)(bytes_per_sec & WAV_MAX_CHUNK);
    return true;
}

// Everything up to the first sample: the RIFF header, the format and the
// data chunk's size.
static bool StartDecoding(wav_decoder_s *dec, sound_data_c *buf)
{
    file_c *f = dec->f;

    if (!ReadTag(f, "RIFF"))
    {
        plib::Warning("WAV Loader: Not a RIFF file.\n");
        return false;
    }
    unsigned int riff_size;
    if (!ReadU32(f, &riff_size) || !ReadTag(f, "WAVE"))
    {
        plib::Warning("WAV Loader: Not a RIFF/WAVE file.\n");
        return false;
    }

    chunk_result_e found = find_chunk(f, "fmt ");
    if (found != CHUNK_FOUND)
        return WarnChunk(found, "WAV Loader: Missing [fmt] chunk.\n");

    int next_chunk = 0;
    if (!ReadFormat(dec, &next_chunk))
        return false;

    if (dec->channels > 2)
    {
        plib::Warning("WAV Loader: too many channels: %d\n", dec->channels);
        return false;
    }

    plib::Debugf("WAV Loader: freq %d Hz, %d channels, %d sample bits\n",
             dec->freq, dec->channels, dec->bits);
    buf->freq = dec->freq;

    if (dec->bits == 32)
    {
        plib::Warning("WAV Loader: Floating point not supported.\n");
        return false;
    }
    // ADPCM is exempt because its reader does not use bits. For PCM this makes bits / 8 either 1
    // or 2, so the divisions in the PCM reader never meet a zero.
    if (dec->format != WAV_FORMAT_ADPCM && dec->bits != 8 && dec->bits != 16)
    {
        plib::Warning("WAV Loader: Unsupported sample bits: %d\n", dec->bits);
        return false;
    }

    if (dec->format == WAV_FORMAT_PCM)
    {
        plib::Debugf("WAV: Appears to be uncompressed audio.\n");
        dec->reader = read_sample_fmt_normal;
    }
    else if (dec->format == WAV_FORMAT_ADPCM)
    {
        plib::Debugf("WAV: Appears to be ADPCM compressed audio.\n");
        if (!ReadADPCMFormat(dec))
            return false;
        dec->reader = read_sample_fmt_adpcm;
    }
    else
    {
        plib::Debugf("WAV Loader: Format 0x%X is unknown.\n", dec->format);
        return false;
    }

    // A data chunk placed before the format chunk is never found.
    found = f->Seek(next_chunk, FS_SEEK_START) ? find_chunk(f, "data") : CHUNK_MISSING;
    if (found != CHUNK_FOUND)
        return WarnChunk(found, "WAV Loader: Missing [data] chunk.\n");

    unsigned int data_size;
    if (!ReadU32(f, &data_size))
    {
        plib::Warning("WAV Loader: Cannot get [data] chunk size.\n");
        return false;
    }
    if (data_size > WAV_MAX_CHUNK)
    {
        plib::Warning("WAV Loader: Bad chunk size.\n");
        return false;
    }

    dec->bytes_left = (int)data_size;
    dec->frame_size = FrameSize(dec);
    dec->error = false;
    dec->end_of_data = false;
    plib::Debugf("WAV: Accepting data stream.\n");
    return true;
}

bool WAV_Load(sound_data_c *buf, file_c *f)
{
    // Zero-filling leaves failure empty, which is how the loop below tells whether the reader
    // supplied its own message.
    wav_decoder_s dec = {};
    dec.f = f;

    if (!StartDecoding(&dec, buf))
        return false;

    sound_gather_c gather;
    bool stereo = (dec.channels == 2);

    while (!dec.error)
    {
        short *out = gather.MakeChunk(WAV_CHUNK_FRAMES, stereo);
        int got = dec.reader(&dec, out, WAV_CHUNK_FRAMES);
        if (got < 0)
        {
            if (dec.failure[0])
                plib::Warning("%s", dec.failure);
            else
                plib::Warning("WAV Loader: Error reading file (%d)\n", got);
            // The gatherer's destructor frees the open request and the committed chunks. The
            // buffer's samples are untouched, though its freq was already set by StartDecoding.
            return false;
        }
        if (got == 0)
        {
            gather.DiscardChunk();
            break;
        }
        gather.CommitChunk(got);
    }

    // Passing false requests mono, so stereo frames are averaged here rather than while decoding.
    if (!gather.Finalise(buf, false))
    {
        plib::Warning("WAV Loader: no samples!\n");
        return false;
    }
    return true;
}
}
