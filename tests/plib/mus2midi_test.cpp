// MUS-to-MIDI conversion: scores written by a small MUS writer, converted,
// and read back through a small Standard MIDI File parser.
#include "plib/mus2midi.h"

#include <gtest/gtest.h>

#include "tests/support/mus_writer.h"

#include <string>
using namespace std::string_literals;
#include <vector>

namespace
{
using krag_test::mus_writer_c;

// Writes scores with mus_writer_c, runs them through Mus2Midi::Convert and checks either the raw
// bytes or the events that smf_reader_c parses back. The local Convert helper ties this together:
// it converts, collects the error text, copies and frees the output, then parses the copy into a
// midi_file_s. Body strips the fixed events from a track, so that tests compare just what the
// score produced. The error text is kept inside Mus2Midi and cleared by reading it, so a
// conversion is followed by ReturnError.
struct midi_event_s
{
    unsigned int time;   // absolute, in ticks
    int status;          // 0xFF for meta events
    std::vector<int> data;
    bool had_status;     // false when written with running status

    // had_status takes no part, so an event equals its expected value with or without running
    // status; tests that care about the status byte check the flag separately.
    bool operator==(const midi_event_s &o) const
    {
        return time == o.time && status == o.status && data == o.data;
    }
};

// raw keeps the track's bytes without the eight-byte MTrk header, for byte-exact checks; events
// holds the same bytes parsed.
struct midi_track_s
{
    std::string raw;
    std::vector<midi_event_s> events;
};

struct midi_file_s
{
    int format = -1;
    int division = 0;
    std::vector<midi_track_s> tracks;
};

// A Standard MIDI File reader for what the converter writes: channel
// events with running status and meta events.
class smf_reader_c
{
public:
    explicit smf_reader_c(const std::string &bytes) : s(bytes) {}

    // Returns false at the first mismatch, leaving in out what was read so far. The tracks must
    // use up the whole string: bytes left over after the last one fail the final check.
    bool Parse(midi_file_s *out)
    {
        // The length is given because the zero bytes would end a plain C string after "MThd". The
        // last four bytes are the header size, 6, which covers the three 16-bit fields read next.
        if (s.compare(0, 8, std::string("MThd\0\0\0\x06", 8)) != 0)
            return false;
        pos = 8;
        out->format = U16();
        int count = U16();
        out->division = U16();
        for (int t = 0; t < count; t++)
        {
            if (s.compare(pos, 4, "MTrk") != 0)
                return false;
            pos += 4;
            size_t len = U32();
            // Tested before substr, which would quietly return a shorter track.
            if (pos + len > s.size())
                return false;
            midi_track_s track;
            track.raw = s.substr(pos, len);
            if (!ParseTrack(track.raw, &track.events))
                return false;
            pos += len;
            out->tracks.push_back(track);
        }
        return pos == s.size();
    }

private:
    int Byte() { return (unsigned char)s[pos++]; }
    // The two reads stand in separate statements because each moves pos and the operands of | have
    // no fixed order of evaluation. U32 does the same with its halves.
    int U16() { int v = Byte() << 8; return v | Byte(); }
    size_t U32() { size_t v = U16(); return (v << 16) | U16(); }

    static bool ParseTrack(const std::string &t, std::vector<midi_event_s> *events)
    {
        size_t p = 0;
        unsigned int time = 0;
        // Running status does not carry over from one track to the next.
        int running = 0;
        while (p < t.size())
        {
            // Deltas hold seven bits a byte, high part first, with the top bit set on all but the
            // last: 0x81 0x00 gives (1 << 7) | 0 = 128.
            unsigned int delta = 0;
            int b;
            do
            {
                b = (unsigned char)t[p++];
                delta = (delta << 7) | (b & 0x7F);
            } while ((b & 0x80) && p < t.size());
            time += delta;

            midi_event_s ev{time, 0, {}, true};
            int first = (unsigned char)t[p];
            if (first & 0x80)
            {
                ev.status = first;
                p++;
            }
            else
            {
                // A first byte below 0x80 is already data, so p stays where it is and the last
                // channel status applies again.
                ev.status = running;
                ev.had_status = false;
            }
            if (ev.status == 0xFF)
            {
                // A meta event is a type, a length and its data. One byte is enough for the length
                // here, as the converter's meta events carry at most three data bytes. The type
                // goes first into data.
                int len = (unsigned char)t[p + 1];
                ev.data.push_back((unsigned char)t[p]);
                for (int i = 0; i < len; i++)
                    ev.data.push_back((unsigned char)t[p + 2 + i]);
                p += 2 + len;
            }
            else
            {
                running = ev.status;
                int kind = ev.status & 0xF0;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                int n = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                for (int i = 0; i < n; i++)
                    ev.data.push_back((unsigned char)t[p++]);
            }
            if (p > t.size())
                return false;
            events->push_back(ev);
        }
        return true;
    }

    // A reference, not a copy: the string must outlive the reader.
    const std::string &s;
    size_t pos = 0;
};

// midi and file are filled in only when ok is true; error is fetched either way and is empty after
// a success.
struct convert_result_s
{
    bool ok;
    std::string midi;
    std::string error;
    midi_file_s file;
};

convert_result_s Convert(const std::string &mus, bool always_status = false, int division = 89)
{
    convert_result_s r;
    // Starts as a non-null pointer that is not real, so the null check after a failure proves that
    // Convert itself cleared it.
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    int out_len = -1;
    r.ok = Mus2Midi::Convert(reinterpret_cast<const unsigned char *>(mus.data()), mus.size(),
                             &out, &out_len, division, always_status);
    r.error = Mus2Midi::ReturnError();
    if (r.ok)
    {
        r.midi.assign(reinterpret_cast<char *>(out), out_len);
        // The bytes are copied first, since out is dead after this call.
        Mus2Midi::Free(out);
        EXPECT_TRUE(smf_reader_c(r.midi).Parse(&r.file)) << "the MIDI file does not parse";
    }
    else
    {
        EXPECT_EQ(out, nullptr);
    }
    return r;
}

// Each event is a zero delta, 0xFF, a type, a length and data. The tempo 0x09A31A is 631578
// microseconds per quarter note, which at 89 ticks per quarter makes about 141 ticks a second.
const std::string KEY_AND_TEMPO = std::string("\x00\xFF\x59\x02\x00\x00", 6) +
                                  std::string("\x00\xFF\x51\x03\x09\xA3\x1A", 7);
const std::string TRACK_END = std::string("\x00\xFF\x2F\x00", 4);

// The events of a track after the key signature and tempo, without the end.
std::vector<midi_event_s> Body(const midi_track_s &t, bool first)
{
    std::vector<midi_event_s> ev = t.events;
    ev.pop_back();
    // Only track 0 starts with the key signature and tempo; passing true for another track would
    // drop two real events.
    if (first)
        ev.erase(ev.begin(), ev.begin() + 2);
    return ev;
}
}

TEST(Mus2Midi, OneNoteScoreGivesTheWholeFile)
{
    mus_writer_c mus;
    // The delay of 70 stands right before the end, so no event takes it up and the track end keeps
    // its delta of 0.
    mus.Play(0, 60, 100).Delay(70).End();
    convert_result_s r = Convert(mus.Bytes());
    ASSERT_TRUE(r.ok) << r.error;

    std::string track = KEY_AND_TEMPO + std::string("\x00\x90\x3C\x64", 4) + TRACK_END;
    // Format 1, one track, division 0x59 = 89. The track is 13 + 4 + 4 = 21 bytes long, so three
    // zero bytes and one char make up its 32-bit length.
    std::string expect = std::string("MThd\0\0\0\x06\0\x01\0\x01\0\x59", 14) + "MTrk" +
                         std::string("\0\0\0", 3) + (char)track.size() + track;
    EXPECT_EQ(r.midi, expect);
    EXPECT_EQ(r.error, "");
}

TEST(Mus2Midi, RunningStatusAndVolumes)
{
    mus_writer_c mus;
    // MUS leaves out the volume when it has not changed. The release turns into a note-on with
    // velocity 0, so all four events of channel 2 share status 0x92.
    mus.Play(2, 60, 90).Play(2, 64).Release(2, 60).Play(3, 50).Play(2, 67).End();

    for (bool always : {false, true})
    {
        convert_result_s r = Convert(mus.Bytes(4), always);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.file.tracks.size(), 3u);
        // Track 0 exists though channel 0 plays nothing, so channel 2 lands in track 1 and channel
        // 3 in track 2.
        auto ch2 = Body(r.file.tracks[1], false);
        ASSERT_EQ(ch2.size(), 4u);
        EXPECT_EQ(ch2[0], (midi_event_s{0, 0x92, {60, 90}, true}));
        // The volume stays with the channel until the next one given.
        EXPECT_EQ(ch2[1], (midi_event_s{0, 0x92, {64, 90}, true}));
        EXPECT_EQ(ch2[1].had_status, always);
        // A release always carries its status byte.
        EXPECT_EQ(ch2[2], (midi_event_s{0, 0x92, {60, 0}, true}));
        EXPECT_TRUE(ch2[2].had_status);
        // The release wrote 0x92 again, so the note after it can drop its status once more.
        EXPECT_EQ(ch2[3].had_status, always);

        // A channel without any volume plays at 64.
        auto ch3 = Body(r.file.tracks[2], false);
        EXPECT_EQ(ch3[0], (midi_event_s{0, 0x93, {50, 64}, true}));
    }
}

TEST(Mus2Midi, ChannelMapping)
{
    mus_writer_c mus;
    mus.Play(15, 36, 127).Play(9, 40, 1).End();
    convert_result_s r = Convert(mus.Bytes());
    ASSERT_TRUE(r.ok) << r.error;
    // Track 0 always, then MIDI channels 9 (MUS 15, percussion) and 15.
    ASSERT_EQ(r.file.tracks.size(), 3u);
    EXPECT_EQ(r.file.tracks[0].raw, KEY_AND_TEMPO + TRACK_END);
    EXPECT_EQ(Body(r.file.tracks[1], false)[0], (midi_event_s{0, 0x99, {36, 127}, true}));
    EXPECT_EQ(Body(r.file.tracks[2], false)[0], (midi_event_s{0, 0x9F, {40, 1}, true}));
}

TEST(Mus2Midi, PitchSystemAndControllers)
{
    mus_writer_c mus;
    // Pitch is scaled by 64 to 14 bits and written low seven bits first: 255 * 64 = 16320 gives
    // 0x40, 0x7F.
    mus.Pitch(0, 0).Pitch(0, 255).Pitch(0, 128)
        .System(0, 12).System(0, 10).System(0, 14)
        .Control(0, 0, 200).Control(0, 3, 100).Control(0, 4, 0xC0).Control(0, 9, 1)
        .End();
    // The 9 is the channel count in the score's header, which the mono mode event turns into 10.
    convert_result_s r = Convert(mus.Bytes(9), true);
    ASSERT_TRUE(r.ok) << r.error;
    auto ev = Body(r.file.tracks[0], true);
    // Controller 0 becomes a program change with a single data byte; 3, 4 and 9 become MIDI
    // controllers 7, 10 and 67. The value 0xC0 loses its top bit and arrives as 0x40.
    std::vector<midi_event_s> expect = {
        {0, 0xE0, {0x00, 0x00}, true},
        {0, 0xE0, {0x40, 0x7F}, true},
        {0, 0xE0, {0x00, 0x40}, true},  // 8192, the centre
        {0, 0xB0, {126, 10}, true},     // mono mode: channels + 1
        {0, 0xB0, {120, 0}, true},
        {0, 0xB0, {121, 0}, true},
        {0, 0xC0, {72}, true},          // 200 AND 0x7F
        {0, 0xB0, {7, 100}, true},
        {0, 0xB0, {10, 0x40}, true},
        {0, 0xB0, {67, 1}, true},
    };
    EXPECT_EQ(ev, expect);
}

TEST(Mus2Midi, DelaysReachEveryTrack)
{
    mus_writer_c mus;
    mus.Play(0, 60, 100).Delay(128).Play(1, 62, 100).Delay(20000).Release(0, 60).Delay(5).End();
    convert_result_s r = Convert(mus.Bytes(2));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.file.tracks.size(), 2u);
    // Channel 1's first event waited 128 ticks: delta 0x81 0x00.
    EXPECT_EQ(r.file.tracks[1].raw.substr(0, 2), "\x81\x00"s);
    EXPECT_EQ(Body(r.file.tracks[1], false)[0].time, 128u);
    auto ch0 = Body(r.file.tracks[0], true);
    ASSERT_EQ(ch0.size(), 2u);
    // A delta of 20000 takes three bytes, 0x81 0x9C 0x20: 16384 + 28 * 128 + 32.
    EXPECT_EQ(ch0[1].time, 128u + 20000u);
    // Time pending at the end is dropped.
    EXPECT_EQ(r.file.tracks[0].events.back().time, 128u + 20000u);

    // A division of 0 is replaced by 70, since a file with no ticks per quarter would have no
    // usable timing.
    EXPECT_EQ(Convert(mus.Bytes(2), false, 0).file.division, 70);
    EXPECT_EQ(r.file.division, 89);
    EXPECT_EQ(r.file.format, 1);
}

TEST(Mus2Midi, BadScoresGiveErrorTexts)
{
    std::string good = mus_writer_c().Play(0, 60, 100).End().Bytes();
    std::string empty = good;
    // Bytes 4 and 5 are the score length and 6 and 7 its start, both little-endian.
    empty[4] = empty[5] = empty[6] = empty[7] = 0;

    struct
    {
        const char *what;
        std::string data;
        const char *error;
    } cases[] = {
        {"missing end", mus_writer_c().Play(0, 60, 100).Bytes(), "MUS data corrupt ! (missing end)"},
        {"event 5", mus_writer_c().Raw(5, 0).End().Bytes(), "Bad MUS file (illegal event 5)"},
        {"event 7", mus_writer_c().Raw(7, 0).End().Bytes(), "Bad MUS file (illegal event 7)"},
        {"system 9", mus_writer_c().System(0, 9).End().Bytes(), "Bad MUS file (system event 9)"},
        {"controller 10", mus_writer_c().Control(0, 10, 0).End().Bytes(), "Bad MUS file (control change 10)"},
        {"too many channels", mus_writer_c().End().Bytes(16), "Bad MUS file: too many channels (16)\n"},
        {"empty", empty, "Bad MUS file: is empty !\n"},
        {"short header", good.substr(0, 15), "Bad MUS file: too short (15 bytes)\n"},
        {"score past the data", good.substr(0, good.size() - 1),
         "Bad MUS file: score runs past the end of the data\n"},
    };
    for (auto &c : cases)
    {
        convert_result_s r = Convert(c.data);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }

    // The error text is handed out once.
    EXPECT_EQ(std::string(Mus2Midi::ReturnError()), "");
}

TEST(Mus2Midi, NothingIsReadBeyondTheData)
{
    // Events whose data or delay would run past the end: the score length
    // claims more than the final event holds, and the data stops there.
    struct
    {
        const char *what;
        // Each score stops before a byte it promises: the top bit of 0xBC announces a volume,
        // controller 3 needs a value, and 0x82 still has the bit set that says the delay goes on.
        std::string score;
    } cases[] = {
        {"volume byte", std::string("\x10\xBC", 2)},
        {"controller value", std::string("\x40\x03", 2)},
        {"delay", std::string("\x90\x3C\x81\x82", 4)},
    };
    for (auto &c : cases)
    {
        // Signature, score length, score start and eight zero bytes: 4 + 2 + 2 + 8 = 16, which is
        // just where the score is said to start.
        std::string mus = "MUS\x1A" + mus_writer_c::Le16(c.score.size()) + mus_writer_c::Le16(16) +
                          std::string(8, '\0') + c.score;
        // A private copy of exactly that length, so a read past it is seen.
        std::vector<unsigned char> exact(mus.begin(), mus.end());
        unsigned char *out = nullptr;
        int out_len = 0;
        EXPECT_FALSE(Mus2Midi::Convert(exact.data(), exact.size(), &out, &out_len, 89, false))
            << c.what;
        EXPECT_EQ(std::string(Mus2Midi::ReturnError()), "MUS data corrupt ! (event runs past the end)")
            << c.what;
    }
}
