// The MIDI song loader: timing, track merging, grooming of bank and
// program changes, parameter messages, and refusal of broken files.
#include "synth/sy_channel.h"
#include "synth/sy_instrum.h"
#include "synth/sy_readmidi.h"
#include "tests/synth/synth_fixture.h"

#include <vector>

namespace
{
using synth_test::bytes_t;
using synth_test::Midi;
using synth_test::Track;

class song_test : public synth_test::synth_fixture_c
{
protected:
    void SetUp() override
    {
        std::string config = dir.Write("synth.cfg", "bank 0\n0 a.pat\n5 b.pat\nbank 120\n");
        ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    }
    void TearDown() override
    {
        Synth_FreeSong(song);
        synth_fixture_c::TearDown();
    }

    // The events of a loaded song without the leading empty event.
    std::vector<MidiEvent_s> Load(const bytes_t &file, std::string *log = nullptr)
    {
        krag_test::log_capture_c capture;
        Synth_FreeSong(song);
        song = Synth_LoadSong(file.data(), static_cast<int>(file.size()));
        if (log)
            *log = capture.Text();
        std::vector<MidiEvent_s> events;
        if (!song)
            return events;
        for (int i = 0;; i++)
        {
            if (song->events[i].type != ME_NONE)
                events.push_back(song->events[i]);
            if (song->events[i].type == ME_EOT)
                break;
        }
        return events;
    }

    MidiSong *song = nullptr;
};

TEST_F(song_test, SilenceBeforeTheFirstNoteIsDroppedAndTempoChangesTheStep)
{
    // Four bars of silence at 96 ticks a quarter, a note, then a tempo of
    // 250000 us a quarter (twice as fast) and a note off one quarter later.
    auto events = Load(Midi(0, {Track({0x83, 0x60, 0x90, 60, 100,
                                       0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
                                       0x60, 0x80, 60, 0})}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, ME_NOTEON);
    EXPECT_EQ(events[0].time, 0);
    EXPECT_EQ(events[1].type, ME_NOTEOFF);
    EXPECT_EQ(events[1].time, 11025);
    EXPECT_EQ(events[2].type, ME_EOT);
    EXPECT_EQ(song->samples, 11025);
    // The note's program was flagged for loading.
    EXPECT_EQ(tonebank[0]->tone[0].instrument, MAGIC_LOAD_INSTRUMENT);
}

TEST_F(song_test, LaterTrackGoesFirstAtTheSameTick)
{
    auto events = Load(Midi(1, {Track({0x00, 0x90, 60, 1, 0x10, 0x80, 60, 0}),
                                Track({0x00, 0x91, 62, 2, 0x10, 0x81, 62, 0})}));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].channel, 1);
    EXPECT_EQ(events[1].channel, 0);
    EXPECT_EQ(events[2].channel, 1);
    EXPECT_EQ(events[2].type, ME_NOTEOFF);
    EXPECT_EQ(events[3].channel, 0);
}

TEST_F(song_test, GroomingDropsRedundantChangesAndUnknownBanks)
{
    auto events = Load(Midi(0, {Track({0x00, 0xC0, 5,      // program 5: kept
                                       0x00, 0xC0, 5,      // same again: dropped
                                       0x00, 0xB0, 0, 77,  // bank 77 does not exist: bank 0, dropped
                                       0x00, 0xB0, 0, 120, // bank 120 exists: kept
                                       0x00, 0x90, 64, 0,  // velocity 0 stays a note on
                                       0x00, 0xB0, 101, 0x7F, 0x00, 0xB0, 100, 0x7F,
                                       0x00, 0xB0, 6, 12})})); // RPN 7F7F: sensitivity 2
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, ME_PROGRAM);
    EXPECT_EQ(events[0].a, 5);
    EXPECT_EQ(events[1].type, ME_TONE_BANK);
    EXPECT_EQ(events[1].a, 120);
    EXPECT_EQ(events[2].type, ME_NOTEON);
    EXPECT_EQ(events[2].b, 0);
    EXPECT_EQ(events[3].type, ME_PITCH_SENS);
    EXPECT_EQ(events[3].a, 2);
    EXPECT_EQ(tonebank[120]->tone[5].instrument, MAGIC_LOAD_INSTRUMENT);
}

TEST_F(song_test, SystemExclusiveMessagesActForTheWholeSong)
{
    // A note on channel 3, then a GS message that makes part 4 (channel 3)
    // a rhythm part, and an XG part message for a channel above 15.
    auto events = Load(Midi(0, {Track({0x00, 0x93, 38, 90,
                                       0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x14, 0x15, 0x01, 0x00, 0xF7,
                                       0x00, 0xF0, 0x08, 0x43, 0x13, 0x4C, 0x08, 0x02, 0x03, 0x05, 0xF7})}));
    EXPECT_EQ(channel[3].kit, 1);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(drumset[0]->tone[38].instrument, MAGIC_LOAD_INSTRUMENT);
    EXPECT_EQ(channel[9].kit, 127);
}

TEST_F(song_test, BrokenFilesAreRefusedWithTheirReason)
{
    bytes_t good = Midi(0, {Track({0x00, 0x90, 60, 1})});
    bytes_t wrong_track = good;
    wrong_track[14] = 'X';
    bytes_t riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0};
    riff.insert(riff.end(), good.begin(), good.end());
    struct case_s
    {
        const char *what;
        bytes_t file;
        const char *error; // null when the file loads
    };
    const case_s cases[] = {
        {"empty", {}, "Not a MIDI file!"},
        {"not midi", {'R', 'I', 'F', 'X', 0, 0, 0, 6}, "Not a MIDI file!"},
        {"format 3", Midi(3, {}), "Unknown MIDI file format 3"},
        {"division 0", Midi(0, {Track({})}, 0), "Corrupt MIDI file."},
        {"missing track", Midi(1, {Track({}), {}}), "Can't read track header."},
        {"wrong track id", wrong_track, "Corrupt MIDI file."},
        {"no end of track", Midi(0, {Track({0x00, 0x90, 60, 1}, false)}), "read_midi_event: EOF!"},
        {"endless delta", Midi(0, {Track({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false)}), "read_midi_event: EOF!"},
        {"cut sysex", Midi(0, {Track({0x00, 0xF0, 0x7F, 1, 2}, false)}), "read_midi_event: EOF!"},
        {"cut tempo", Midi(0, {Track({0x00, 0xFF, 0x51, 0x03, 0x07}, false)}), "read_midi_event: EOF!"},
        {"riff wrapped", riff, nullptr},
        {"undefined status", Midi(0, {Track({0x00, 0xF4, 0x10})}), nullptr},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string log;
        auto events = Load(c.file, &log);
        EXPECT_EQ(song == nullptr, c.error != nullptr) << log;
        if (c.error)
        {
            EXPECT_NE(log.find(c.error), std::string::npos) << log;
        }
    }
}
}
