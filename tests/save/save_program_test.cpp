// The program itself loads a saved game: a game of freedoom2's MAP01 is
// played and saved into slot 0 of a home directory, then the program starts
// there with "-loadgame 0" under Xvfb; the console player stands where it
// was saved, with the health it had.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "src/g_save.h"
#include "src/p_mobj.h"
#include "src/sv_main.h"
#include "tests/save/save_harness.h"
#include "tests/support/program_run.h"
#include "tests/support/xvfb.h"

namespace
{

const char *const PROGRAM = "../../src/krag2";

// The debug file's line that starts with `prefix`, waiting for it.
std::string WaitForLine(krag_test::program_run_c &run, const std::string &prefix)
{
    for (int i = 0; i < 600; i++)
    {
        const std::string debug = krag_test::ReadFileText(run.home + "/debug.txt");
        const size_t at = debug.find("\n" + prefix);
        if (at != std::string::npos)
            return debug.substr(at + 1, debug.find('\n', at + 1) - at - 1);
        if (run.Ended(0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

class save_program : public krag_test::saved_level_c
{
};

TEST_F(save_program, ASlotSavedAfterAWalkLoadsWhereItWasSaved)
{
    if (access(PROGRAM, X_OK) != 0)
        FAIL() << "the program is not built: " << PROGRAM;
    KRAG_REQUIRE_DISPLAY();

    // The home directory of the run to come holds the slot.
    const std::string home = dir.Path() + "/home";
    save_dir = home + "/savegame";
    ASSERT_EQ(system(("mkdir -p " + save_dir).c_str()), 0);
    SV_ClearSlot("current");
    krag_test::tic_script_c script = krag_test::PlayScript();
    script.Attach(krag_test::ConsolePlayer());
    for (int i = 0; i < 105; i++)
        krag_test::RunPlayTic();
    const player_s *p = krag_test::ConsolePlayer();
    char saved[160];
    snprintf(saved, sizeof(saved), "console player at %.3f %.3f %.3f, health %.1f", p->mo->x,
             p->mo->y, p->mo->z, p->health);
    ASSERT_TRUE(G_SaveGameToFile(SV_FileName("current", "head").c_str(), "walked"));
    ASSERT_TRUE(SV_CopySlot("current", SV_SlotName(0)));

    krag_test::program_run_c run({"-iwad", krag_test::FREEDOOM2_WAD, "-loadgame", "0"}, PROGRAM,
                                 home);
    const std::string loaded = WaitForLine(run, "LOAD-GAME: ");
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(30));
    printf("saved:  %s\nloaded: %s\n", saved, loaded.c_str());
    ASSERT_FALSE(loaded.empty()) << run.Errors();
    EXPECT_EQ(loaded, std::string("LOAD-GAME: ") + saved);
}

}  // namespace
