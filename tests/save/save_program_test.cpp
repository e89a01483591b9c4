// The program itself saves and loads games under Xvfb: a game of
// freedoom2's MAP01 walked and saved into slot 0 (by the test, or through
// the running program's save page), then the program starts there with
// "-loadgame 0"; the console player stands where it was saved, with the
// health it had.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/g_save.h"
#include "src/play/p_mobj.h"
#include "src/save/sv_main.h"
#include "tests/save/save_harness.h"
#include "tests/support/program_run.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

namespace
{

// Checks that a saved position and health survive a start of the real program. One test plays and
// saves inside the test process and starts the program on the result; the other drives the program
// by key presses, quits it and starts it a second time. Both runs of a comparison share one home
// directory, and both tests compare the console player's line in the debug output.
const char *const PROGRAM = "../../src/krag2";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";

class save_program : public krag_test::saved_level_c
{
};

TEST_F(save_program, ASlotSavedAfterAWalkLoadsWhereItWasSaved)
{
    // The path is relative, so the test depends on the directory it is run from.
    if (access(PROGRAM, X_OK) != 0)
        FAIL() << "the program is not built: " << PROGRAM;
    KRAG_REQUIRE_DISPLAY();

    // The home directory of the run to come holds the slot.
    const std::string home = dir.Path() + "/home";
    // SetUp pointed save_dir at the temporary directory itself. It moves before the first slot is
    // touched, so that the saved files land under the home given to the program.
    save_dir = home + "/savegame";
    ASSERT_EQ(system(("mkdir -p " + save_dir).c_str()), 0);
    SV_ClearSlot("current");
    krag_test::tic_script_c script = krag_test::PlayScript();
    script.Attach(krag_test::ConsolePlayer());
    // 105 tics are three full rounds of the script, 35 tics each.
    for (int i = 0; i < 105; i++)
        krag_test::RunPlayTic();
    const player_s *p = krag_test::ConsolePlayer();
    char saved[160];
    // This must match the program's own line character for character, including the number of
    // decimals, as the two are compared as strings.
    snprintf(saved, sizeof(saved), "console player at %.3f %.3f %.3f, health %.1f", p->mo->x,
             p->mo->y, p->mo->z, p->health);
    ASSERT_TRUE(G_SaveGameToFile(SV_FileName("current", "head").c_str(), "walked"));
    ASSERT_TRUE(SV_CopySlot("current", SV_SlotName(0)));

    krag_test::program_run_c run({"-iwad", krag_test::FREEDOOM2_WAD, "-loadgame", "0"}, PROGRAM,
                                 home);
    const std::string loaded = run.WaitForDebugLine("LOAD-GAME: ");
    // The program plays on after loading, so it is stopped here. That comes before the line is
    // checked, so a run that printed nothing is ended too.
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(30));
    printf("saved:  %s\nloaded: %s\n", saved, loaded.c_str());
    ASSERT_FALSE(loaded.empty()) << run.Errors();
    EXPECT_EQ(loaded, std::string("LOAD-GAME: ") + saved);
}

class save_program_menu : public testing::Test
{
protected:
    // A failed ASSERT leaves just this helper, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The pause gives the program time to act on the keys before the next
    // batch.
    void Press(const std::vector<std::string> &keys)
    {
        std::string why;
        ASSERT_TRUE(krag_test::PressKeysInWindow(TITLE, keys, &why)) << why;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};

TEST_F(save_program_menu, AGameSavedFromTheMenuLoadsWhereItWasSaved)
{
    if (access(PROGRAM, X_OK) != 0)
        FAIL() << "the program is not built: " << PROGRAM;
    if (access(krag_test::FREEDOOM2_WAD, R_OK) != 0)
        GTEST_SKIP() << "freedoom2.wad is not installed";
    KRAG_REQUIRE_DISPLAY();

    krag_test::temp_dir_c dir;
    const std::string home = dir.File("home");
    std::string spawn, saved;
    {
        krag_test::program_run_c run({ "-iwad", krag_test::FREEDOOM2_WAD, "-warp", "MAP01" },
                                     PROGRAM, home);
        ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();
        // Taken before any key is sent; the end of the test measures the walk from this point.
        spawn = run.WaitForDebugLine("* P_SpawnPlayer");

        // A walk forward and a turn, then the save page, slot 0, a name.
        ASSERT_NO_FATAL_FAILURE(Press(std::vector<std::string>(25, "Up")));
        ASSERT_NO_FATAL_FAILURE(Press(std::vector<std::string>(6, "Left")));
        ASSERT_NO_FATAL_FAILURE(Press(std::vector<std::string>(10, "Up")));
        ASSERT_NO_FATAL_FAILURE(Press({ "F2", "Return", "w", "a", "l", "k", "e", "d", "Return" }));
        // Waiting for this line keeps the quit keys from overtaking the save.
        saved = run.WaitForDebugLine("SAVE-GAME: ");
        ASSERT_FALSE(saved.empty()) << run.Errors();

        ASSERT_NO_FATAL_FAILURE(Press({ "F10", "y" }));
        ASSERT_TRUE(run.Ended(30));
        EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
    }

    // Removes the first run's debug output, so that what is read next comes from the second run.
    unlink((home + "/debug.txt").c_str());
    krag_test::program_run_c run({ "-iwad", krag_test::FREEDOOM2_WAD, "-loadgame", "0" }, PROGRAM,
                                 home);
    const std::string loaded = run.WaitForDebugLine("LOAD-GAME: ");
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(30));
    printf("start:  %s\nsaved:  %s\nloaded: %s\n", spawn.c_str(), saved.c_str(),
           loaded.c_str());
    ASSERT_FALSE(loaded.empty()) << run.Errors();
    // Compared from the first colon on, since the words before it differ: SAVE-GAME against
    // LOAD-GAME.
    EXPECT_EQ(loaded.substr(loaded.find(':')), saved.substr(saved.find(':')));

    // The walk moved the player away from its start.
    float sx, sy, x, y;
    // The player number is matched by %*d but not stored or counted, so a full match returns 2.
    ASSERT_EQ(sscanf(spawn.c_str(), "* P_SpawnPlayer %*d @ %f,%f", &sx, &sy), 2) << spawn;
    ASSERT_EQ(sscanf(saved.c_str(), "SAVE-GAME: console player at %f %f", &x, &y), 2) << saved;
    // Without this, a load that merely put the player at the start could pass. The distance is the
    // sum over both axes: 20 and 15 give 35, which is enough.
    EXPECT_GT(std::abs(x - sx) + std::abs(y - sy), 32) << "the player did not walk";
}

}  // namespace
