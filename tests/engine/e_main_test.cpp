// Start-up: the table of steps and its weights, the progress bar over it,
// the command-line options over the configuration and the initial state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/engine/e_loop.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"
#include "src/render/r_main.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

using krag_test::log_capture_c;
using krag_test::SetArguments;

namespace
{
// Checks start-up in two halves. The first runs step tables, real and made up, and records which
// steps ran and which percentages reached the progress drawer, with the times written to the debug
// file. The second sets a fake command line and reads back either the requested initial state or
// the globals that the options changed. Those globals and the recording lists are shared by the
// whole process, so tests set what they depend on before each call.
std::vector<int> drawn;
// Names of the steps in the order they ran.
std::vector<std::string> ran;

// Stands in for the screen. A node percentage of -1 is expected on each draw, as no node building
// takes place in these tests.
void RecordDraw(int main_percent, int node_percent)
{
    EXPECT_EQ(node_percent, -1);
    drawn.push_back(main_percent);
}

// Empties both lists and installs the recorder, then removes it again so that later tests do not
// draw into these lists.
class ProgressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        drawn.clear();
        ran.clear();
        E_SetProgressDrawer(RecordDraw);
    }
    void TearDown() override { E_SetProgressDrawer(nullptr); }
};

void StepA() { ran.push_back("A"); }
// Reports its own progress five times, 0/4 to 4/4. The first equals the start of its row and the
// last equals the start of the next, so neither adds a draw of its own.
void StepB()
{
    ran.push_back("B");
    for (int i = 0; i <= 4; i++)
        E_LocalProgress(i, 4);
}
void StepC() { ran.push_back("C"); }
}  // namespace

// Pins names, weights and order together. The weights add up to 106 and not 100, so a percentage
// is the weight done * 100 / 106; a new or reweighted row changes this total and the 106 used
// further down.
TEST(StartupTableTest, ThirtyThreeRowsWeighing106InTheirOrder)
{
    const std::vector<std::pair<int, std::string>> expected = {
        { 1, "InitQSL" }, { 1, "IdentifyVersion" }, { 1, "AddCommandLineFiles" },
        { 1, "CheckTurbo" }, { 1, "RAD_Init" }, { 4, "W_InitMultipleFiles" },
        { 1, "V_InitPalette" }, { 2, "HU_Init" }, { 3, "W_InitFlats" },
        { 10, "W_InitTextures" }, { 1, "CON_Start" }, { 1, "SpecialWadVerify" },
        { 1, "M_InitMiscConVars" }, { 20, "W_ReadQSL" }, { 1, "QSL_CleanUp" },
        { 1, "SetLanguage" }, { 1, "ShowNotice" }, { 1, "SV_MainInit" },
        { 10, "W_ImageCreateUser" }, { 20, "W_InitSprites" }, { 3, "W_ProcessTX_HI" },
        { 1, "W_InitModels" }, { 1, "M_Init" }, { 3, "R_Init" }, { 1, "P_Init" },
        { 1, "P_MapInit" }, { 1, "P_InitSwitchList" }, { 1, "W_InitPicAnims" },
        { 1, "S_Init" }, { 1, "N_InitNetwork" }, { 1, "M_CheatInit" },
        { 1, "VM_InitOnyx" }, { 8, "VM_LoadScripts" },
    };
    std::vector<std::pair<int, std::string>> rows;
    int total = 0;
    // The table has no stored length; a row with a null step ends it.
    for (const startup_step_s *row = startcode; row->step; row++)
    {
        rows.push_back({ row->weight, row->name });
        total += row->weight;
    }
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(total, 106);
}

TEST_F(ProgressTest, BarIsDrawnOnlyWhenTheWholePercentageChanges)
{
    // Weights 1, 2 and 3: rows start at 0, 16 and 50 percent; inside B the
    // four quarters give 16 + 33 * i / 4.
    const startup_step_s rows[] = {
        { 1, StepA, "A" }, { 2, StepB, "B" }, { 3, StepC, "C" }, { 0, nullptr, nullptr },
    };
    E_RunStartupTable(rows);
    EXPECT_EQ(ran, (std::vector<std::string>{ "A", "B", "C" }));
    // In sixths of the total: A starts at 0 and B at 1/6, which is 16. The quarters of B add half
    // a weight each, so 1.5/6, 2/6 and 2.5/6 give 25, 33 and 41. The 50 ends B and starts C but is
    // drawn once, and 100 follows the last row.
    EXPECT_EQ(drawn, (std::vector<int>{ 0, 16, 25, 33, 41, 50, 100 }));
}

// Each row leaves a line with its name and the time since launch in the
// debug file before it runs, so that a slow start shows its slow step.
TEST_F(ProgressTest, EveryRowIsTimedInTheDebugFile)
{
    // The debug file is a global, so the real one is kept aside and put back after the temporary
    // one is closed.
    FILE *const saved = debugfile;
    debugfile = std::tmpfile();
    ASSERT_NE(debugfile, nullptr);
    const startup_step_s rows[] = {
        { 1, StepA, "A" }, { 2, StepB, "B" }, { 3, StepC, "C" }, { 0, nullptr, nullptr },
    };
    E_RunStartupTable(rows);

    // Moves back to the start, and is also what C requires between writing to a stream and reading
    // from it.
    std::rewind(debugfile);
    std::vector<std::string> steps;
    std::vector<long> times;
    char line[256];
    while (std::fgets(line, sizeof(line), debugfile))
    {
        // The time follows the last " at " of the line.
        const std::string text = line;
        const size_t at = text.rfind(" at ");
        // Lines of any other form are skipped, so unrelated debug output does not disturb the
        // count.
        if (text.rfind("Start-up: ", 0) != 0 || at == std::string::npos ||
            text.find(" ms\n", at) == std::string::npos)
            continue;
        // The prefix "Start-up: " is 10 characters long. In "Start-up: A at 12 ms" the " at " is
        // found at 11, so the name is the 1 character from 10, and the number starts at 15.
        steps.push_back(text.substr(10, at - 10));
        times.push_back(std::atol(text.c_str() + at + 4));
    }
    std::fclose(debugfile);
    debugfile = saved;

    // A closing line follows the last row, which makes four times for three steps and shows how
    // long the last step took.
    EXPECT_EQ(steps, (std::vector<std::string>{ "A", "B", "C", "table done" }));
    ASSERT_EQ(times.size(), 4u);
    EXPECT_GE(times[0], 0);
    // Equal times are allowed, because quick steps can fall within the same millisecond.
    for (size_t i = 1; i < times.size(); i++)
        EXPECT_GE(times[i], times[i - 1]) << steps[i];
}

TEST_F(ProgressTest, TheRealWeightsGiveTheirPercentages)
{
    // The start of each row of the real table: the sum of the weights
    // before it times 100 / 106, repeated values drawn once.
    std::vector<int> expected = { 0 };
    // Repeats the sum by hand: the second row starts at 1 * 100 / 106 = 0 and draws nothing new,
    // the third at 1, and the row after W_InitMultipleFiles at 9 * 100 / 106 = 8.
    int done = 0;
    for (const startup_step_s *row = startcode; row->step; row++)
    {
        int pp = done * 100 / 106;
        if (pp != expected.back())
            expected.push_back(pp);
        done += row->weight;
    }
    expected.push_back(100);

    std::vector<startup_step_s> rows;
    // Keeps the real weights but puts a harmless step in each row, so the engine is not actually
    // started.
    for (const startup_step_s *row = startcode; row->step; row++)
        rows.push_back({ row->weight, StepA, row->name });
    rows.push_back({ 0, nullptr, nullptr });
    E_RunStartupTable(rows.data());

    EXPECT_EQ(ran.size(), 33u);
    EXPECT_EQ(drawn, expected);
}

TEST_F(ProgressTest, LocalProgressIsClampedAndNeverDividesByZero)
{
    // A step that starts at 50 and weighs 10 of 100, so its local progress can only move the bar
    // between 50 and 60.
    E_GlobalProgress(50, 10, 100);
    ASSERT_EQ(drawn, (std::vector<int>{ 50 }));
    // For example 5 of 10 gives 50 + 10 * 5 / 10 = 55. In the last case 10 * 2000000000 does not
    // fit in 32 bits, yet the result must be 59. A total of 0 counts as finished.
    const std::vector<std::pair<std::pair<int, int>, int>> cases = {
        { { 5, 10 }, 55 },
        { { 20, 10 }, 60 },          // more done than planned
        { { -3, 10 }, 50 },          // negative progress
        { { 1, 0 }, 60 },            // a total of 0
        { { 2000000000, 2100000000 }, 59 },  // no overflow
    };
    for (const auto &[args, percent] : cases)
    {
        E_LocalProgress(args.first, args.second);
        // Looks at the latest draw only. The bar may also go back, as from 60 to 50 in the third
        // case.
        EXPECT_EQ(drawn.back(), percent) << args.first << "/" << args.second;
    }
}

TEST(InitialStateTest, OptionRules)
{
    struct case_s
    {
        std::initializer_list<const char *> args;
        int kind;
        int skill;
        int deathmatch;
        int bots;
        const char *map;
        int slot;
    };
    // Skill is typed from 1 but stored from 0, so "-skill 4" gives 3, and without the option it is
    // 2. Loading a game wins over -warp. A deathmatch value that is missing or 0 means 1,
    // -altdeath means 2, and -deathmatch wins when both are given.
    const case_s cases[] = {
        { { "krag2" }, INIT_TITLE, 2, 0, 0, "", 0 },
        { { "krag2", "-skill", "4" }, INIT_NEWGAME, 3, 0, 0, "", 0 },
        { { "krag2", "-warp", "MAP07" }, INIT_NEWGAME, 2, 0, 0, "MAP07", 0 },
        { { "krag2", "-warp" }, INIT_NEWGAME, 2, 0, 0, "", 0 },
        { { "krag2", "-loadgame", "3", "-warp", "2" }, INIT_LOADGAME, 2, 0, 0, "", 3 },
        { { "krag2", "-warp", "2", "-deathmatch", "0" }, INIT_NEWGAME, 2, 1, 0, "2", 0 },
        { { "krag2", "-warp", "2", "-deathmatch" }, INIT_NEWGAME, 2, 1, 0, "2", 0 },
        { { "krag2", "-warp", "2", "-deathmatch", "3" }, INIT_NEWGAME, 2, 3, 0, "2", 0 },
        { { "krag2", "-warp", "2", "-altdeath" }, INIT_NEWGAME, 2, 2, 0, "2", 0 },
        { { "krag2", "-altdeath", "-deathmatch", "-warp", "2" }, INIT_NEWGAME, 2, 1, 0, "2", 0 },
        { { "krag2", "-skill", "3", "-bots", "5" }, INIT_NEWGAME, 2, 0, 5, "", 0 },
        // Out-of-range values are clamped.
        { { "krag2", "-skill", "0" }, INIT_NEWGAME, 0, 0, 0, "", 0 },
        { { "krag2", "-skill", "9" }, INIT_NEWGAME, 4, 0, 0, "", 0 },
        { { "krag2", "-skill", "1", "-bots", "40" }, INIT_NEWGAME, 0, 0, 15, "", 0 },
        { { "krag2", "-skill", "1", "-bots", "-2" }, INIT_NEWGAME, 0, 0, 0, "", 0 },
        // Deathmatch or bots alone do not start a game.
        { { "krag2", "-deathmatch", "-bots", "3" }, INIT_TITLE, 2, 1, 3, "", 0 },
    };
    for (const case_s &c : cases)
    {
        SetArguments(c.args);
        initial_request_s req = E_ReadInitialState();
        std::string what;
        for (const char *a : c.args)
            what += std::string(a) + " ";
        EXPECT_EQ(req.kind, c.kind) << what;
        // For a saved game only the slot is compared; the other columns of that row are not
        // checked.
        if (req.kind == INIT_LOADGAME)
        {
            EXPECT_EQ(req.load_slot, c.slot) << what;
            continue;
        }
        EXPECT_EQ(req.skill, c.skill) << what;
        EXPECT_EQ(req.deathmatch, c.deathmatch) << what;
        EXPECT_EQ(req.bots, c.bots) << what;
        EXPECT_EQ(req.map_name, c.map) << what;
    }

    SetArguments({ "krag2", "-splitscreen", "-warp", "1" });
    EXPECT_TRUE(E_ReadInitialState().splitscreen);

    // The capture has to exist before the options are read, or the warnings would be missed. They
    // quote the skill as it is typed, 1, although the request stores 0.
    log_capture_c log;
    SetArguments({ "krag2", "-skill", "0", "-bots", "16" });
    E_ReadInitialState();
    EXPECT_NE(log.Text().find("-skill 0 is outside 1..5: using 1"), std::string::npos);
    EXPECT_NE(log.Text().find("-bots 16 is outside 0..15: using 15"), std::string::npos);
}

TEST(InitialStateDeathTest, DemosAreRefused)
{
    // Each of the three options must stop the program even when a demo name follows it.
    for (const char *option : { "-playdemo", "-timedemo", "-record" })
    {
        SetArguments({ "krag2", option, "demo1" });
        KRAG_EXPECT_FATAL(E_ReadInitialState(), "Demos are no longer supported");
    }
}

TEST(CommandLineOptionsTest, ScreenDepthAndWindowRules)
{
    struct case_s
    {
        std::initializer_list<const char *> args;
        int bits;
        bool full;
    };
    // The small depths 2 and 4 count as bytes per pixel, so 2 * 8 = 16. Larger ones count as bits
    // and are held within 15 to 32, which turns 8 into 15 and 48 into 32. Full screen wins over
    // windowed in either order.
    const case_s cases[] = {
        { { "krag2", "-bpp", "2" }, 16, true },
        { { "krag2", "-bpp", "4" }, 32, true },
        { { "krag2", "-bpp", "8" }, 15, true },
        { { "krag2", "-bpp", "48" }, 32, true },
        { { "krag2", "-windowed" }, 32, false },
        { { "krag2", "-nowindowed" }, 32, true },
        { { "krag2", "-windowed", "-fullscreen" }, 32, true },
        { { "krag2", "-fullscreen", "-windowed" }, 32, true },
        { { "krag2", "-nofullscreen" }, 32, false },
    };
    for (const case_s &c : cases)
    {
        SetArguments(c.args);
        // Both settings are put back for each row, since an option that is not given leaves them
        // as they were.
        SCREENBITS = 32;
        FULLSCREEN = true;
        E_ApplyCommandLineOptions();
        std::string what = *(c.args.begin() + 1);
        EXPECT_EQ(SCREENBITS, c.bits) << what;
        EXPECT_EQ(FULLSCREEN, c.full) << what;
    }

    SetArguments({ "krag2", "-res", "800", "600", "-width", "1024" });
    SCREENWIDTH = 640;
    SCREENHEIGHT = 480;
    E_ApplyCommandLineOptions();
    // -res takes precedence over a separate -width, even one that comes later.
    EXPECT_EQ(SCREENWIDTH, 800);
    EXPECT_EQ(SCREENHEIGHT, 600);

    SetArguments({ "krag2", "-res", "800" });
    E_ApplyCommandLineOptions();
    EXPECT_EQ(SCREENWIDTH, 800);
}

TEST(CommandLineOptionsTest, SwitchesOverTheConfiguration)
{
    SetArguments({ "krag2", "-nosound", "-fast", "-nomonsters", "-nojumping", "-respawn",
                   "-screenshot", "5", "-strict", "-nowarn" });
    // Starts from the default game flags, so the switches are the only thing that can make them
    // differ.
    global_flags = default_gameflags;
    nosound = false;
    singletics = false;
    E_ApplyCommandLineOptions();
    EXPECT_TRUE(nosound);
    EXPECT_TRUE(global_flags.fastparm);
    EXPECT_TRUE(global_flags.no_monsters);
    EXPECT_FALSE(global_flags.jumping);
    EXPECT_TRUE(global_flags.respawn);
    EXPECT_FALSE(global_flags.resurrect_respawn);
    EXPECT_TRUE(singletics);
    EXPECT_EQ(screenshot_rate, 5);
    EXPECT_TRUE(strict_errors);
    EXPECT_TRUE(no_warnings);

    // The sound, strict and warning settings are still on from the first half, so these opposite
    // switches must actively turn them off.
    SetArguments({ "krag2", "-sound", "-monsters", "-newnmrespawn", "-warn", "-nostrict" });
    global_flags = default_gameflags;
    E_ApplyCommandLineOptions();
    EXPECT_FALSE(nosound);
    EXPECT_FALSE(global_flags.no_monsters);
    EXPECT_TRUE(global_flags.respawn);
    EXPECT_TRUE(global_flags.resurrect_respawn);
    EXPECT_FALSE(strict_errors);
    EXPECT_FALSE(no_warnings);

    // A respawn setting from the configuration is left as it is.
    SetArguments({ "krag2", "-newnmrespawn" });
    // -newnmrespawn changes the kind of respawn only when respawn is not yet on; above it had to
    // switch on both flags.
    global_flags = default_gameflags;
    global_flags.respawn = true;
    E_ApplyCommandLineOptions();
    EXPECT_FALSE(global_flags.resurrect_respawn);
    // The rate of 5 set above would otherwise stay in force for later tests.
    screenshot_rate = 0;
}
