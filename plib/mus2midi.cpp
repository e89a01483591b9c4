// MUS-to-MIDI conversion: decodes the MUS events into sixteen per-channel
// track buffers, then packs the tracks that were used into a MIDI file.
// Every read is bounded by the length of the data handed in.
#include "plib/mus2midi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "plib/bytearray.h"

namespace Mus2Midi
{
// Converts a score in two stages. DecodeMUS checks the header and walks the events in order,
// appending each to the track of its MIDI channel; CompactMidi then measures the tracks that hold
// data and copies them behind a file header into one new buffer. A MIDI track times each event
// from its own previous one, so a delay is added to every track's pending_time and written when
// that track next gets an event. The header and the error texts are static, so conversions must
// not overlap.
static const int MUS_HEADER_SIZE = 16;
static const int MIDI_TRACKS = 16;

// Filled by copying the first bytes of the data, so field order and sizes must stay as they are: 4
// + 6 * 2 = 16, MUS_HEADER_SIZE.
struct mus_header_t
{
    char id[4];
    unsigned short score_len;
    unsigned short score_start;
    unsigned short channels;
    unsigned short sec_channels;
    unsigned short instr_cnt;
    unsigned short dummy;
};

// One MIDI channel's events, with what the converter remembers of it.
class track_c : public plib::bytearray_c
{
public:
    // Ticks since this track's last event; they become the delta time of its next one.
    unsigned int pending_time = 0;
    // Reused by notes that carry no volume of their own.
    unsigned char last_volume = 64;
    // 0 equals no status the converter writes, so a track's first channel event always gets its
    // status byte.
    unsigned char last_status = 0;
};

class MIDI_c
{
public:
    int division = 0;
    track_c tracks[MIDI_TRACKS];
};

// Percussion is channel 15 in MUS and 9 in MIDI, so those two are exchanged. No two MUS channels
// may map to the same track.
static const int mus_channel_to_midi[16] =
{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 10, 11, 12, 13, 14, 9
};

// Entries 1 to 9 serve controller changes and 10 to 14 system events. Entry 0 only fills the
// place, as controller 0 becomes a program change instead.
static const unsigned char mus_control_to_midi[15] =
{
    0, 0, 1, 7, 10, 11, 91, 93, 64, 67,
    120, 123, 126, 127, 121
};

static const unsigned char midihdr[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
static const unsigned char trackhdr[4] = {'M', 'T', 'r', 'k'};
static const unsigned char midikey[6] = {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00};
static const unsigned char miditempo[7] = {0x00, 0xFF, 0x51, 0x03, 0x09, 0xA3, 0x1A};
static const unsigned char trackend[4] = {0x00, 0xFF, 0x2F, 0x00};

static char error_desc[256];
static char scratch_error[256];
static mus_header_t header;

static void SetError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static void SetError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(error_desc, sizeof(error_desc), fmt, args);
    va_end(args);
    error_desc[sizeof(error_desc) - 1] = 0;
}

// The header is little-endian, as the host is.
static void FixEndian(mus_header_t &)
{
}

// MIDI numbers are stored high byte first: 70 is written as 0x00 0x46.
static void TWriteWord(unsigned char *p, int value)
{
    p[0] = (value >> 8) & 0xFF;
    p[1] = value & 0xFF;
}

static void TWriteLong(unsigned char *p, int value)
{
    p[0] = (value >> 24) & 0xFF;
    p[1] = (value >> 16) & 0xFF;
    p[2] = (value >> 8) & 0xFF;
    p[3] = value & 0xFF;
}

// A read position that never passes the end of the data.
struct reader_s
{
    const unsigned char *pos;
    const unsigned char *end;

    bool Byte(unsigned char *value)
    {
        if (pos >= end)
            return false;
        *value = *pos++;
        return true;
    }
};

// One MUS delay: seven bits per byte, most significant first.
static bool ReadTime(reader_s *r, unsigned int *time)
{
    unsigned int value = 0;
    unsigned char byte;
    do
    {
        if (!r->Byte(&byte))
            return false;
        // The bytes 0x81 0x48 give 1 * 128 + 72 = 200.
        value = (value << 7) | (byte & 0x7F);
    } while (byte & 0x80);

    *time = value;
    return true;
}

static void WriteVarLen(track_c *track, unsigned int value)
{
    // The groups are produced lowest first but must be written highest first, so they are stacked
    // here and appended in reverse, with bit 7 set on all but the last. Five groups hold 35 bits,
    // enough for a 32-bit value, and 0 still yields one byte.
    unsigned char bytes[5];
    int count = 0;
    do
    {
        bytes[count++] = value & 0x7F;
        value >>= 7;
    } while (value);

    while (count > 1)
        track->Append(bytes[--count] | 0x80);
    track->Append(bytes[0]);
}

static void WriteStatus(track_c *track, unsigned char status, bool always_status)
{
    // Leaving out a repeated status byte is MIDI's running status. It is tracked per track, since
    // each track is a separate stream.
    if (always_status || status != track->last_status)
    {
        track->Append(status);
        track->last_status = status;
    }
}

static bool EventTruncated()
{
    SetError("MUS data corrupt ! (event runs past the end)");
    return false;
}

static bool DecodeMUS(const unsigned char *mus, int mus_len, MIDI_c *midi, int division,
                      bool always_status)
{
    if (mus_len < MUS_HEADER_SIZE)
    {
        SetError("Bad MUS file: too short (%d bytes)\n", mus_len);
        return false;
    }

    memcpy(&header, mus, sizeof(header));
    FixEndian(header);

    // Added as int, so two 16-bit fields cannot wrap.
    int score_end = header.score_start + header.score_len;
    if (score_end == 0)
    {
        SetError("Bad MUS file: is empty !\n");
        return false;
    }
    if (header.channels > 15)
    {
        SetError("Bad MUS file: too many channels (%d)\n", header.channels);
        return false;
    }
    if (header.score_start > mus_len || score_end > mus_len)
    {
        SetError("Bad MUS file: score runs past the end of the data\n");
        return false;
    }

    midi->division = division ? division : 70;

    midi->tracks[0].Append(midikey, sizeof(midikey));
    midi->tracks[0].Append(miditempo, sizeof(miditempo));

    // The reader stops at the end of the data, the loop at the end of the score: an event must
    // start within the score, though its operands may lie beyond it.
    reader_s r = {mus + header.score_start, mus + mus_len};
    const unsigned char *end_of_score = mus + score_end;

    for (;;)
    {
        if (r.pos >= end_of_score)
        {
            SetError("MUS data corrupt ! (missing end)");
            return false;
        }

        unsigned char desc = 0;
        r.Byte(&desc);
        // Bits 0 to 3 hold the channel, 4 to 6 the type, and bit 7 says that a delay follows. 0x91
        // is a note played on channel 1, then a delay.
        int type = (desc >> 4) & 7;
        // Leaves before a delta time is written, which would have no event to belong to.
        if (type == 6)
            break;

        int c = mus_channel_to_midi[desc & 15];
        track_c *track = &midi->tracks[c];

        // The delta time must precede the event's bytes, and clearing it makes the next one count
        // from here.
        WriteVarLen(track, track->pending_time);
        track->pending_time = 0;

        unsigned char a, b;
        switch (type)
        {
        case 0: // release note
            if (!r.Byte(&a))
                return EventTruncated();
            // A release is a note-on with velocity 0. Its status is written even when running
            // status is allowed.
            WriteStatus(track, 0x90 + c, true);
            track->Append(a & 0x7F);
            track->Append(0);
            break;

        case 1: // play note
            if (!r.Byte(&a))
                return EventTruncated();
            // Bit 7 of the note byte says that a volume byte follows; it then holds for later
            // notes on this channel.
            if (a & 0x80)
            {
                if (!r.Byte(&b))
                    return EventTruncated();
                track->last_volume = b & 0x7F;
            }
            WriteStatus(track, 0x90 + c, always_status);
            track->Append(a & 0x7F);
            track->Append(track->last_volume);
            break;

        case 2: // pitch wheel: 128 is the centre, 8192 in MIDI
            if (!r.Byte(&a))
                return EventTruncated();
            WriteStatus(track, 0xE0 + c, always_status);
            // The 14-bit value goes out low seven bits first: 129 * 64 = 8256 gives 64, then 64.
            track->Append((a * 64) & 0x7F);
            track->Append((a * 64) >> 7);
            break;

        case 3: // system event
            if (!r.Byte(&a))
                return EventTruncated();
            // Also keeps the table index below within its 15 entries.
            if (a < 10 || a > 14)
            {
                SetError("Bad MUS file (system event %d)", a);
                return false;
            }
            WriteStatus(track, 0xB0 + c, always_status);
            track->Append(mus_control_to_midi[a]);
            // Mono mode takes the number of channels it leaves in use.
            track->Append((a == 12) ? header.channels + 1 : 0);
            break;

        case 4: // change controller; controller 0 is the instrument
            if (!r.Byte(&a) || !r.Byte(&b))
                return EventTruncated();
            if (a > 9)
            {
                SetError("Bad MUS file (control change %d)", a);
                return false;
            }
            if (a == 0)
            {
                WriteStatus(track, 0xC0 + c, always_status);
                track->Append(b & 0x7F);
            }
            else
            {
                WriteStatus(track, 0xB0 + c, always_status);
                track->Append(mus_control_to_midi[a]);
                track->Append(b & 0x7F);
            }
            break;

        default:
            SetError("Bad MUS file (illegal event %d)", type);
            return false;
        }

        if (desc & 0x80)
        {
            unsigned int delay;
            if (!ReadTime(&r, &delay))
                return EventTruncated();
            // Time passes for all tracks, not just this one. If channel 0 plays, 10 ticks pass,
            // channel 1 plays and 5 more pass, the next event on channel 0 gets a delta of 15.
            for (track_c &t : midi->tracks)
                t.pending_time += delay;
        }
    }

    // Time still pending after the last event is dropped.
    for (track_c &t : midi->tracks)
        if (t.GetLength() > 0)
            t.Append(trackend, sizeof(trackend));

    return true;
}

static bool CompactMidi(MIDI_c *midi, unsigned char **out, int *out_len)
{
    int count = 0;
    // The file header takes 8 + 6 bytes and each track adds 8 for its tag and length. This sum
    // must match what is written below, as the buffer has exactly this size.
    int total = 14;
    for (track_c &t : midi->tracks)
        if (t.GetLength() > 0)
        {
            count++;
            total += 8 + t.GetLength();
        }

    if (count == 0)
    {
        SetError("Bad MUS file (no tracks)");
        return false;
    }

    unsigned char *buf = new unsigned char[total];
    unsigned char *p = buf;

    memcpy(p, midihdr, sizeof(midihdr));
    p += sizeof(midihdr);
    TWriteWord(p, 1);
    TWriteWord(p + 2, count);
    TWriteWord(p + 4, midi->division);
    p += 6;

    for (track_c &t : midi->tracks)
    {
        if (t.GetLength() == 0)
            continue;
        memcpy(p, trackhdr, sizeof(trackhdr));
        TWriteLong(p + 4, t.GetLength());
        t.Read(0, p + 8, t.GetLength());
        p += 8 + t.GetLength();
    }

    *out = buf;
    *out_len = total;
    return true;
}

bool Convert(const unsigned char *mus, int mus_len, unsigned char **out, int *out_len,
             int division, bool always_status)
{
    *out = nullptr;
    *out_len = 0;

    MIDI_c *midi = new MIDI_c;
    // Packing runs only after a complete decode, and it sets the outputs only when it succeeds, so
    // a failure leaves them null and 0.
    bool ok = DecodeMUS(mus, mus_len, midi, division, always_status) &&
              CompactMidi(midi, out, out_len);
    delete midi;
    return ok;
}

void Free(unsigned char *midi)
{
    delete[] midi;
}

const char *ReturnError()
{
    // The text is copied out first so that the stored one can be cleared. The result stays valid
    // until the next call overwrites it; a call with no new failure in between returns an empty
    // string.
    memcpy(scratch_error, error_desc, sizeof(scratch_error));
    error_desc[0] = 0;
    return scratch_error;
}
}
