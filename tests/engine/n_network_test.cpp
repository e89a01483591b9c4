// The tic layer on a clock the tests drive: building ahead, how many tics
// run, handing out commands, the turbo report and interpolation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plib/strings.h"
#include "qsl/language.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_net.h"
#include "src/menu/m_menu.h"
#include "src/engine/n_network.h"
#include "tests/support/args.h"
#include "tests/support/console.h"

// Runs the tic code on a clock that moves only when a test or a sleep hook changes fake_ms, so
// each count is exact. TicTest installs the hooks and resets the tic state before each case.
// N_NetUpdate and N_BuildTiccmds build commands and raise maketic, N_TryRunTics tells how many
// tics to run, and N_TiccmdTicker hands out one command and raises gametic. The tests must call
// that ticker themselves, or the built commands stay unused.
extern cvar_c m_busywait, r_lerp;

static int fake_ms;
static int sleeps;
static int pumps;

static int FakeTime()
{
    // Converts milliseconds to 35 tics a second, rounding down: 100 ms gives 3 and 2000 ms gives
    // 70. Whole seconds are split off first, so the multiplication of the remainder stays below
    // 35000 and cannot overflow.
    unsigned t = static_cast<unsigned>(fake_ms);
    return static_cast<int>((t / 1000) * 35 + ((t % 1000) * 35) / 1000);
}

static int FakeMillies()
{
    return fake_ms;
}

static void FakeSleep(int ms)
{
    // Sleeping is what moves the clock during a wait; without this step the waiting code would see
    // no time pass.
    fake_ms += ms;
    sleeps++;
}

static void FakeEvents()
{
    pumps++;
}

static int builds;
// Forward speed put into the commands built from now on; the turbo tests set it before building.
static int8_t built_forward;

// Marks each command with the tic it was built for.
static void TestBuilder(const player_s *, void *, ticcmd_t *cmd)
{
    *cmd = {};
    // maketic still holds the number of the tic being built, so the first command after a reset
    // carries 0. CommandsAreHandedOutInTicOrder relies on this mark.
    cmd->turn_delta = static_cast<int16_t>(maketic);
    cmd->forward_speed = built_forward;
    builds++;
}

static int CountPrinted(const std::string &text)
{
    // Counts lines that contain the text, so a line holding it twice still adds one.
    int count = 0;
    for (const std::string &line : krag_test::Printed())
        count += line.find(text) != std::string::npos;
    return count;
}

class TicTest : public testing::Test
{
protected:
    // Lives inside the fixture while the global players array points at it, so TearDown has to
    // clear that array before the fixture is destroyed.
    player_s player = {};

    void SetUp() override
    {
        // Also restores m_busywait and r_lerp, which some tests change.
        CON_ResetAllVars(false);
        krag_test::ClearConsole();
        fake_ms = 0;
        sleeps = pumps = builds = 0;
        built_forward = 0;
        N_SetPlatform({ FakeTime, FakeMillies, FakeSleep, FakeEvents });
        N_ResetTics();
        N_ResetInterpolater();
        singletics = false;
        paused = false;
        menuactive = false;
    }

    void TearDown() override
    {
        RemovePlayers();
        N_ResetPlatform();
        singletics = false;
        paused = false;
        menuactive = false;
    }

    // Registers the one player object in the given slot. Call RemovePlayers first when changing
    // the slot, or the same object would be listed twice while numplayers says 1.
    void AddPlayer(int pnum = 0)
    {
        player.pnum = pnum;
        player.builder = TestBuilder;
        for (int16_t &c : player.consistency)
            c = -1;
        players[pnum] = &player;
        numplayers = 1;
    }

    static void RemovePlayers()
    {
        // The reference is needed to clear the array slots themselves and not a copy of each
        // pointer.
        for (player_s *&p : players)
            p = nullptr;
        numplayers = 0;
    }
};

TEST_F(TicTest, AStallBuildsAtMostSixTics)
{
    AddPlayer();
    // 2000 ms are 70 tics, far more than the six that may be built ahead.
    fake_ms = 2000;
    N_NetUpdate();
    EXPECT_EQ(maketic, 6);
    EXPECT_EQ(builds, 6);

    bool fresh = false;
    EXPECT_EQ(N_TryRunTics(&fresh), 6);
    EXPECT_TRUE(fresh);

    // The dropped tics are not made up later.
    for (int i = 0; i < 6; i++)
        N_TiccmdTicker();
    // At 2029 ms the clock reads 71, one tic more than at 2000 ms. With 28 ms it would still read
    // 70, as 28 * 35 / 1000 rounds down to 0.
    fake_ms += 29;
    N_NetUpdate();
    EXPECT_EQ(maketic, 7);
}

TEST_F(TicTest, AFastFrameLoopWaitsForTheNextTic)
{
    AddPlayer();
    m_busywait = 0;
    bool fresh = false;
    for (int frame = 0; frame < 4; frame++)
    {
        // No new tic is due when the call starts, so it has to wait for one before it can return
        // 1.
        EXPECT_EQ(N_TryRunTics(&fresh), 1) << frame;
        EXPECT_TRUE(fresh);
        // Each wait ends within the tic that was due.
        EXPECT_EQ(FakeTime(), frame + 1);
        N_TiccmdTicker();
    }
    EXPECT_GT(sleeps, 0);
}

static void StallingSleep(int)
{
    // 600 ms are 21 tics, so a single sleep already passes the limit of 17.
    fake_ms += 600;
}

// The process stalls inside the wait for the next command: after more than
// 17 tics the wait gives up and no game tic may run.
TEST_F(TicTest, AWaitLongerThan17TicsGivesUp)
{
    AddPlayer();
    m_busywait = 0;
    N_SetPlatform({ FakeTime, FakeMillies, StallingSleep, FakeEvents });
    // Starts as true so that the false expected below must have been written by the call.
    bool fresh = true;
    EXPECT_EQ(N_TryRunTics(&fresh), 3);
    EXPECT_FALSE(fresh);
}

TEST_F(TicTest, ATitleScreenProcessesInputWithoutBuilding)
{
    m_busywait = 0;
    bool fresh = false;
    // No player was added, so there is nobody to build commands for; the call still returns a
    // count and pumps events.
    EXPECT_EQ(N_TryRunTics(&fresh), 1);
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(maketic, 0);

    fake_ms += 2000;
    EXPECT_EQ(N_TryRunTics(&fresh), 6);
    EXPECT_EQ(builds, 0);
}

TEST_F(TicTest, SingleTicModeRunsOneTicPerCall)
{
    AddPlayer();
    singletics = true;
    bool fresh = false;
    for (int i = 1; i <= 3; i++)
    {
        EXPECT_EQ(N_TryRunTics(&fresh), 1);
        EXPECT_EQ(maketic, i);
        N_TiccmdTicker();
    }
    // Time does not build tics in this mode.
    fake_ms += 5000;
    // 5000 ms are 175 tics, yet maketic stays at 3: here only N_TryRunTics builds, one command per
    // call.
    N_NetUpdate();
    EXPECT_EQ(maketic, 3);
    EXPECT_EQ(N_TryRunTics(&fresh), 1);
    EXPECT_EQ(maketic, 4);
}

TEST_F(TicTest, CommandsAreHandedOutInTicOrder)
{
    AddPlayer();
    player.consistency[0] = 1234;
    fake_ms = 100;  // three tics
    N_NetUpdate();
    ASSERT_EQ(maketic, 3);
    EXPECT_EQ(player.in_tic, 3);

    for (int tic = 0; tic < 3; tic++)
    {
        N_TiccmdTicker();
        EXPECT_EQ(player.cmd.turn_delta, tic);
        EXPECT_EQ(gametic, tic + 1);
    }
    // The builder clears each command, so these values were filled in later from
    // player.consistency. Tic 0 took the 1234 from entry 0, and the last command, for tic 2, took
    // the -1 set by AddPlayer.
    EXPECT_EQ(player.cmd.consistency, -1);
    EXPECT_EQ(player.in_cmds[0].consistency, 1234);
}

TEST_F(TicTest, TickingAheadOfTheCommandsWarnsExceptAtTheStart)
{
    AddPlayer();
    // Both counters are 0, so there is no command to hand out, but at the very start this is
    // accepted silently.
    N_TiccmdTicker();
    EXPECT_EQ(gametic, 0);
    EXPECT_EQ(CountPrinted("WARNING"), 0);

    N_BuildTiccmds();
    N_TiccmdTicker();
    // The single command is already used up, so this call warns and leaves gametic at 1.
    N_TiccmdTicker();
    EXPECT_EQ(gametic, 1);
    EXPECT_EQ(CountPrinted("WARNING: G_TiccmdTicker: gametic >= maketic (1 >= 1)"), 1);
}

TEST_F(TicTest, TurboIsReportedOncePer1024Tics)
{
    struct row_t
    {
        int8_t forward;
        int pnum;
        int reports;
    };
    // 50 is the highest speed that goes unreported and 51 the first that is reported. Running
    // backwards at -100 does not count, and slot 5 shows that players other than the first are
    // reported too.
    const row_t rows[] = { { 50, 0, 0 }, { 51, 0, 1 }, { 51, 5, 1 }, { -100, 0, 0 } };
    for (const row_t &row : rows)
    {
        RemovePlayers();
        AddPlayer(row.pnum);
        // Starts again at tic 0, so the 1024 tics below cover one whole reporting period for each
        // row.
        N_ResetTics();
        krag_test::ClearConsole();
        built_forward = row.forward;
        for (int tic = 0; tic < 1024; tic++)
        {
            N_BuildTiccmds();
            N_TiccmdTicker();
        }
        EXPECT_EQ(CountPrinted("IsTurbo"), row.reports) << int(row.forward) << " " << row.pnum;
    }
}

// The entry's text may come from a data file: it formats the player's name
// only when it takes nothing else.
TEST_F(TicTest, TurboReportFormatsTheLanguageEntryOnlyWhenItFits)
{
    const struct
    {
        const char *text;
        const char *shown;
    } rows[] = {
        { "%s is turbo!", "Ann is turbo!" },
        { "%s is turbo %n", "%s is turbo %n" },
        { "%d%s", "%d%s" },
    };
    for (const auto &row : rows)
    {
        // The lists are matched by position: text 0 belongs to reference 0, in language 0.
        plib::strlist_c names, refs, texts;
        names.Insert("ENGLISH");
        refs.Insert("IsTurbo");
        texts.Insert(row.text);
        language.LoadLanguageChoices(names);
        language.LoadLanguageReferences(refs);
        language.LoadLanguageValues(0, texts);
        language.Select(0);

        RemovePlayers();
        AddPlayer();
        snprintf(player.playername, sizeof(player.playername), "Ann");
        N_ResetTics();
        krag_test::ClearConsole();
        built_forward = 60;
        // One tic is enough, since the report for player 0 is printed on tic 0.
        N_BuildTiccmds();
        N_TiccmdTicker();
        EXPECT_EQ(CountPrinted(row.shown), 1) << row.text;
    }
    // The test above looks for the bare name IsTurbo, so the loaded texts must not outlive this
    // test.
    language.Clear();
}

TEST_F(TicTest, InterpolationFraction)
{
    fake_ms = 10;
    N_SetInterpolater();
    // 10 ms are 10 * 35 / 1000 = 0.35 of a tic, and 10 + 0.35 * (20 - 10) gives 13.5.
    EXPECT_FLOAT_EQ(N_GetInterpolater(), 0.35f);
    EXPECT_FLOAT_EQ(N_Interpolate(10, 20), 13.5f);

    // Held while paused or in a menu.
    fake_ms = 20;
    paused = true;
    N_SetInterpolater();
    EXPECT_FLOAT_EQ(N_GetInterpolater(), 0.35f);
    paused = false;
    menuactive = true;
    N_SetInterpolater();
    EXPECT_FLOAT_EQ(N_GetInterpolater(), 0.35f);
    menuactive = false;

    // More than a tic since the last update stays at the next tic.
    fake_ms = 100;
    N_SetInterpolater();
    EXPECT_FLOAT_EQ(N_GetInterpolater(), 1.0f);

    // A fresh update starts the fraction again.
    N_NetUpdate();
    N_SetInterpolater();
    // 100 ms are 3.5 tics. The fraction counts from the start of tic 3 and not from the moment of
    // the update, so it is 0.5 and not 0.
    EXPECT_NEAR(N_GetInterpolater(), 0.5f, 1e-4);

    // With interpolation off the newer value is returned as it is.
    r_lerp = 0;
    N_SetInterpolater();
    EXPECT_FLOAT_EQ(N_Interpolate(10, 20), 20.0f);

    N_ResetInterpolater();
    EXPECT_FLOAT_EQ(N_GetInterpolater(), 1.0f);
}

TEST_F(TicTest, StartUpPrintsThePortUnlessTheNetworkIsOff)
{
    // SetUp does not reset nonet, so the test has to put it back itself.
    bool was_nonet = nonet;

    nonet = true;
    N_InitNetwork();
    EXPECT_EQ(gametic, 0);
    EXPECT_EQ(maketic, 0);
    EXPECT_EQ(CountPrinted("Network: base port is"), 0);

    nonet = false;
    krag_test::SetArguments({ "krag2", "-port", "27433" });
    N_InitNetwork();
    EXPECT_EQ(base_port, 27433);
    EXPECT_EQ(CountPrinted("Network: base port is 27433"), 1);

    krag_test::SetArguments({ "krag2" });
    // N_InitNetwork opened the links, so they are closed before another test starts the network
    // again.
    N_ShutdownReliableLink();
    N_ShutdownBroadcastLink();
    nonet = was_nonet;
}

// A port that is no port for both links is refused with a warning instead
// of reaching the sockets' internal checks.
TEST_F(TicTest, PortsOutsideTheRangeFallBackToTheDefault)
{
    bool was_nonet = nonet;
    nonet = false;
    const struct
    {
        const char *text;
        int port;
    } rows[] = {
        { "-5", 26710 },    { "0", 26710 },    { "65535", 26710 },
        { "abc", 26710 },   { "99999999999", 26710 }, { "1", 1 },
        { "65534", 65534 },
    };
    // No row asks for 26710 itself, so that port in the table marks a refused text, for which
    // exactly one warning is expected. The links are closed at the end of each round because the
    // next one opens them again.
    for (const auto &row : rows)
    {
        krag_test::ClearConsole();
        krag_test::SetArguments({ "krag2", "-port", row.text });
        N_InitNetwork();
        EXPECT_EQ(base_port, row.port) << row.text;
        EXPECT_EQ(CountPrinted("Network: base port is " + std::to_string(row.port)), 1)
            << row.text;
        EXPECT_EQ(CountPrinted("WARNING: N_InitNetwork: port '" + std::string(row.text) +
                               "' is not between 1 and 65534, using 26710"),
                  row.port == 26710 ? 1 : 0)
            << row.text;
        N_ShutdownReliableLink();
        N_ShutdownBroadcastLink();
    }
    krag_test::SetArguments({ "krag2" });
    nonet = was_nonet;
}
