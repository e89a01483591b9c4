// The MIDI-out MUS player on the recording device: every MUS event as the
// MIDI messages it sends, the sequencer's timing, loops and the score's
// end, stopping, pausing, the inactive window, the line volume and its
// restoration, and malformed scores that must read nothing past their
// data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "src/engine/e_main.h"
#include "src/sound/s_mus_out.h"
#include "src/sound/s_mus_out_sys.h"
#include "tests/support/log_capture.h"
#include "tests/support/mus_writer.h"

namespace
{
using krag_test::mus_writer_c;

uint32_t Msg(int status, int a, int b = 0)
{
    return static_cast<uint32_t>(status | (a << 8) | (b << 16));
}

class mus_out_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        midi_out_kind = MIDI_OUT_RECORD;
        // Inactive: the timer leaves the sequencer to the test.
        app_state = 0;
        ASSERT_TRUE(I_StartupMUS());
    }
    void TearDown() override
    {
        delete player;
        player = nullptr;
        I_ShutdownMUS();
        midi_out_kind = MIDI_OUT_NONE;
        app_state = APP_ACTIVE;
    }

    void Start(const std::string &mus, bool loop = false, float gain = 1.0f)
    {
        delete player;
        player = I_PlayNativeMusic(reinterpret_cast<const unsigned char *>(mus.data()),
                                   static_cast<int>(mus.size()), gain, loop);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(w32_mus_player_c::current, player);
        MIDI_ClearRecording();
    }

    // The messages each of `ticks` sequencer ticks sends (a reset is 0).
    std::vector<std::vector<uint32_t>> Ticks(int ticks)
    {
        std::vector<std::vector<uint32_t>> out;
        size_t seen = MIDI_RecordedMessages().size();
        for (int t = 0; t < ticks; t++)
        {
            w32_mus_player_c::current->SysTicker();
            std::vector<midi_record_s> all = MIDI_RecordedMessages();
            std::vector<uint32_t> now;
            for (size_t i = seen; i < all.size(); i++)
                now.push_back(all[i].reset ? 0 : all[i].message);
            seen = all.size();
            out.push_back(now);
        }
        return out;
    }

    std::vector<uint32_t> Flat(int ticks)
    {
        std::vector<uint32_t> all;
        for (const auto &tick : Ticks(ticks))
            all.insert(all.end(), tick.begin(), tick.end());
        return all;
    }

    // Waits, at most ten seconds, until `done` holds.
    template <typename F>
    static bool WaitUntil(F done)
    {
        for (int i = 0; i < 10000 && !done(); i++)
            usleep(1000);
        return done();
    }

    // Waits for `n` more timer callbacks to begin; once two have, none that
    // began before is still running.
    static void WaitTimerTicks(unsigned n)
    {
        const unsigned target = MIDI_TimerTicks() + n;
        ASSERT_TRUE(WaitUntil([&] { return MIDI_TimerTicks() >= target; }));
    }

    abstract_music_c *player = nullptr;
};

TEST_F(mus_out_test, EachEventSendsItsMessage)
{
    struct case_s
    {
        const char *what;
        std::function<void(mus_writer_c &)> write;
        std::vector<uint32_t> sent;
    } cases[] = {
        {"a note with its volume", [](mus_writer_c &w) { w.Play(0, 60, 100); }, {Msg(0x90, 60, 100)}},
        {"a note without one takes the channel's last, 0 at first",
         [](mus_writer_c &w) { w.Play(2, 60).Play(2, 61, 90).Play(2, 62).Play(3, 50); },
         {Msg(0x92, 60, 0), Msg(0x92, 61, 90), Msg(0x92, 62, 90), Msg(0x93, 50, 0)}},
        {"a release", [](mus_writer_c &w) { w.Release(1, 70); }, {Msg(0x81, 70, 64)}},
        {"percussion plays on MIDI channel 9, channel 9 on 15",
         [](mus_writer_c &w) { w.Play(15, 36, 127).Play(9, 40, 1); }, {Msg(0x99, 36, 127), Msg(0x9F, 40, 1)}},
        {"pitch bend centre, bottom and top",
         [](mus_writer_c &w) { w.Pitch(0, 128).Pitch(0, 0).Pitch(0, 255); },
         {Msg(0xE0, 0x00, 0x40), Msg(0xE0, 0, 0), Msg(0xE0, 0x40, 0x7F)}},
        {"system events as controllers of value 0",
         [](mus_writer_c &w) { w.System(0, 10).System(0, 11).System(0, 14); },
         {Msg(0xB0, 120, 0), Msg(0xB0, 123, 0), Msg(0xB0, 121, 0)}},
        {"mono mode carries the instrument count plus one", [](mus_writer_c &w) { w.System(0, 12); },
         {Msg(0xB0, 126, 3)}},
        {"controller 0 is the program", [](mus_writer_c &w) { w.Control(4, 0, 30); }, {Msg(0xC4, 30)}},
        {"controllers through the table",
         [](mus_writer_c &w) { w.Control(0, 3, 100).Control(0, 4, 20).Control(0, 8, 127).Control(0, 9, 5); },
         {Msg(0xB0, 7, 100), Msg(0xB0, 10, 20), Msg(0xB0, 64, 127), Msg(0xB0, 67, 5)}},
        {"controllers and system events of 16 and up send nothing",
         [](mus_writer_c &w) { w.Control(0, 16, 1).System(0, 200).Play(0, 1, 1); }, {Msg(0x90, 1, 1)}},
        {"event types 5 and 7 send nothing", [](mus_writer_c &w) { w.Raw(5, 0).Raw(7, 0).Play(0, 2, 2); },
         {Msg(0x90, 2, 2)}},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        mus_writer_c w;
        c.write(w);
        w.Delay(1).End();
        krag_test::log_capture_c log;
        Start(w.Bytes());
        std::vector<uint32_t> sent = Flat(1);
        EXPECT_EQ(sent, c.sent);
        if (std::string(c.what).find("types 5") != std::string::npos)
        {
            EXPECT_NE(log.Text().find("MUS_SongPlayer: Unhandled MUS event 5."), std::string::npos);
            EXPECT_NE(log.Text().find("MUS_SongPlayer: Unhandled MUS event 7."), std::string::npos);
        }
    }
}

TEST_F(mus_out_test, AScoreWarnsOfEachUnhandledEventTypeOnce)
{
    // Looping, full of events of types 5 and 7, as a hostile score may be.
    mus_writer_c w;
    for (int i = 0; i < 40; i++)
        w.Raw(5, 0).Raw(7, 1);
    w.Delay(1).End();
    krag_test::log_capture_c log;
    for (int score = 0; score < 2; score++)
    {
        Start(w.Bytes(), true);
        Ticks(200);
    }
    auto count = [&](const std::string &line) {
        int n = 0;
        for (size_t at = log.Text().find(line); at != std::string::npos; at = log.Text().find(line, at + 1))
            n++;
        return n;
    };
    // Once a score: a new score warns again.
    EXPECT_EQ(count("MUS_SongPlayer: Unhandled MUS event 5."), 2);
    EXPECT_EQ(count("MUS_SongPlayer: Unhandled MUS event 7."), 2);
}

TEST_F(mus_out_test, GroupsWaitTheirTicksAndTheScoreEndStopsOrLoops)
{
    mus_writer_c w;
    w.Play(0, 60, 100).Delay(3).Release(0, 60).Delay(0).Play(0, 61).Delay(1).End();
    Start(w.Bytes());
    auto ticks = Ticks(9);
    // The first group at once, the next after 3 ticks; a delay of 0 waits
    // one tick like 1; the end stops with every note off (a reset), and
    // nothing follows.
    std::vector<std::vector<uint32_t>> expected = {
        {Msg(0x90, 60, 100)}, {}, {}, {Msg(0x80, 60, 64)}, {Msg(0x90, 61, 100)}, {0}, {}, {}, {}};
    EXPECT_EQ(ticks, expected);

    Start(w.Bytes(), true);
    ticks = Ticks(12);
    // Looping: the score starts again one tick after its end.
    expected = {{Msg(0x90, 60, 100)}, {}, {}, {Msg(0x80, 60, 64)}, {Msg(0x90, 61, 100)}, {},
                {Msg(0x90, 60, 100)}, {}, {}, {Msg(0x80, 60, 64)}, {Msg(0x90, 61, 100)}, {}};
    EXPECT_EQ(ticks, expected);
}

TEST_F(mus_out_test, AGroupOfOverFiftyEventsGoesOnAtTheNextTick)
{
    mus_writer_c w;
    for (int i = 0; i < 60; i++)
        w.Play(0, i, 1);
    w.Delay(5).Play(1, 1, 1).Delay(1).End();
    Start(w.Bytes());
    auto ticks = Ticks(8);
    ASSERT_EQ(ticks[0].size(), 50u);
    ASSERT_EQ(ticks[1].size(), 10u);
    EXPECT_EQ(ticks[1][9], Msg(0x90, 59, 1));
    // The delay after the group counts from its last event.
    for (int t = 2; t < 6; t++)
        EXPECT_TRUE(ticks[t].empty()) << t;
    EXPECT_EQ(ticks[6], std::vector<uint32_t>{Msg(0x91, 1, 1)});
}

TEST_F(mus_out_test, StopPauseAndResume)
{
    mus_writer_c w;
    w.Play(0, 60, 100).Delay(1).Play(0, 62, 100).Delay(1).Play(0, 64, 100).Delay(1).End();
    Start(w.Bytes(), true);
    EXPECT_EQ(Flat(1), std::vector<uint32_t>{Msg(0x90, 60, 100)});
    // Pausing silences every note and halts the score where it is.
    player->Pause();
    std::vector<midi_record_s> all = MIDI_RecordedMessages();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.back().reset);
    EXPECT_TRUE(Flat(3).empty());
    player->Resume();
    EXPECT_EQ(Flat(1), std::vector<uint32_t>{Msg(0x90, 62, 100)});

    // Stopping centres every wheel, resets the controllers and the device.
    size_t before = MIDI_RecordedMessages().size();
    player->Stop();
    all = MIDI_RecordedMessages();
    std::vector<uint32_t> sent;
    for (size_t i = before; i < all.size(); i++)
        sent.push_back(all[i].reset ? 0 : all[i].message);
    std::vector<uint32_t> expected;
    for (int ch = 0; ch < 16; ch++)
        expected.push_back(Msg(0xE0 | ch, 0x00, 0x40));
    expected.push_back(Msg(0xB0, 121, 0));
    expected.push_back(0);
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(Flat(4).empty());
    // Playing again goes on from where the score stood.
    player->Play(false);
    EXPECT_EQ(Flat(1), std::vector<uint32_t>{Msg(0x90, 64, 100)});
}

TEST_F(mus_out_test, TheTimerPlaysOnlyWhileTheWindowIsActive)
{
    mus_writer_c w;
    for (int i = 0; i < 20; i++)
        w.Play(0, 40 + i, 100).Delay(1);
    w.End();
    Start(w.Bytes(), true);
    // The timer's own ticks are waited on, not the clock: a loaded machine
    // runs them late, not differently.
    ASSERT_NO_FATAL_FAILURE(WaitTimerTicks(8));
    EXPECT_TRUE(MIDI_RecordedMessages().empty());
    app_state = APP_ACTIVE;
    ASSERT_TRUE(WaitUntil([] { return MIDI_RecordedMessages().size() > 5; }));
    app_state = 0;
    ASSERT_NO_FATAL_FAILURE(WaitTimerTicks(2));
    size_t played = MIDI_RecordedMessages().size();
    ASSERT_NO_FATAL_FAILURE(WaitTimerTicks(8));
    EXPECT_EQ(MIDI_RecordedMessages().size(), played);
    // It goes on where it stood.
    app_state = APP_ACTIVE;
    ASSERT_TRUE(WaitUntil([&] { return MIDI_RecordedMessages().size() > played; }));
    app_state = 0;
    ASSERT_NO_FATAL_FAILURE(WaitTimerTicks(2));
    std::vector<midi_record_s> all = MIDI_RecordedMessages();
    ASSERT_GT(all.size(), played);
    EXPECT_EQ(all[played].message, Msg(0x90, 40 + played % 20, 100));
}

TEST_F(mus_out_test, TheLineVolumeFollowsTheGainAndIsRestored)
{
    // Muted at start-up until a player sets it.
    EXPECT_EQ(MIDI_RecordedVolume(), 0u);
    mus_writer_c w;
    w.Play(0, 60, 100).Delay(1).End();
    Start(w.Bytes(), false, 0.5f);
    EXPECT_EQ(MIDI_RecordedVolume(), 32767u);
    player->Volume(2.0f);
    EXPECT_EQ(MIDI_RecordedVolume(), 65535u);
    player->Volume(-1.0f);
    EXPECT_EQ(MIDI_RecordedVolume(), 0u);

    // Shut-down deletes the player, restores the volume found at start-up,
    // and nothing is sent after it.
    app_state = APP_ACTIVE;
    player = nullptr;
    I_ShutdownMUS();
    EXPECT_EQ(w32_mus_player_c::current, nullptr);
    EXPECT_EQ(MIDI_RecordedVolume(), 40000u);
    EXPECT_FALSE(MIDI_RecordOpen());
    size_t sent = MIDI_RecordedMessages().size();
    usleep(50000);
    EXPECT_EQ(MIDI_RecordedMessages().size(), sent);
    // Twice is harmless; a new start-up works again.
    I_ShutdownMUS();
    ASSERT_TRUE(I_StartupMUS());
}

TEST_F(mus_out_test, WrongDataIsRefusedAndMalformedScoresStayInside)
{
    krag_test::log_capture_c log;
    EXPECT_EQ(I_PlayNativeMusic(reinterpret_cast<const unsigned char *>("MUS\x1A"), 4, 1, false), nullptr);
    std::string midi = "MThd" + std::string(20, '\0');
    EXPECT_EQ(I_PlayNativeMusic(reinterpret_cast<const unsigned char *>(midi.data()), 24, 1, false), nullptr);
    EXPECT_NE(log.Text().find("I_PlayNativeMusic: wrong format (not MUS)"), std::string::npos);

    mus_writer_c good;
    good.Play(0, 60, 100).Delay(1).End();
    const std::string whole = good.Bytes();
    struct case_s
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"no score-end event", whole.substr(0, whole.size() - 1)},
        {"cut inside a note's volume", whole.substr(0, whole.size() - 3)},
        {"cut inside an event's data", whole.substr(0, whole.size() - 4)},
        {"a delay that never ends", whole.substr(0, whole.size() - 2) + std::string(12, '\xFF')},
        {"a score start beyond the data", whole.substr(0, 6) + std::string("\xFF\x7F", 2) + whole.substr(8)},
        {"an empty score", whole.substr(0, 20)},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool loop : {false, true})
        {
            Start(c.bytes, loop);
            // The copy holds exactly the data: any read past it shows in
            // the sanitizer build.
            Ticks(40);
        }
    }
    // A delay beyond the int range waits, held at its top, and ends.
    mus_writer_c far;
    far.Play(0, 60, 100);
    std::string bytes = far.Bytes();
    bytes[20] = static_cast<char>(bytes[20] | 0x80);
    bytes += std::string(9, '\xFF') + std::string(1, '\x7F');
    Start(bytes);
    EXPECT_EQ(Flat(5), std::vector<uint32_t>{Msg(0x90, 60, 100)});
}
}
