// Save tests on real levels: a play script that wakes the monsters and
// walks through doors, a save directory of the test's own, and the hashes
// of a run of tics.
#ifndef KRAG_TESTS_SAVE_HARNESS_H
#define KRAG_TESTS_SAVE_HARNESS_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "src/engine/e_dirs.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/g_save.h"
#include <gtest/gtest.h>

#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

namespace krag_test
{

inline ticcmd_t Command(int forward, int side, int turn, int buttons)
{
    ticcmd_t cmd{};
    cmd.forward_speed = static_cast<int8_t>(forward);
    cmd.side_speed = static_cast<int8_t>(side);
    cmd.turn_delta = static_cast<int16_t>(turn);
    cmd.button_bits = static_cast<uint8_t>(buttons);
    return cmd;
}

// Keyed by level time, so that a loaded game goes on with the same input.
// Shooting wakes the level; walking, turning and using open what is near.
inline tic_script_c PlayScript()
{
    std::vector<tic_row_s> rows;
    int t = 0;
    for (int round = 0; round < 40; round++)
    {
        rows.push_back({t, t + 9, Command(50, 0, 0, BUTTON_FIRE)});
        rows.push_back({t + 10, t + 19, Command(25, 10, 1200, BUTTON_USE)});
        rows.push_back({t + 20, t + 29, Command(-20, -10, -800, 0)});
        rows.push_back({t + 30, t + 34, Command(40, 0, 300, BUTTON_FIRE | BUTTON_USE)});
        t += 35;
    }
    return tic_script_c(rows);
}

// A fixed save date, so that a file saved twice is the same file.
inline std::time_t PinnedClock() { return 1700000000; }

// The hash of every tic of a run.
inline std::vector<uint64_t> RunHashes(int tics)
{
    std::vector<uint64_t> hashes;
    for (int i = 0; i < tics; i++)
    {
        RunPlayTic();
        hashes.push_back(HashWorld());
    }
    return hashes;
}

inline player_s *ConsolePlayer() { return consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr; }

// A test on freedoom2's MAP01 (or a MAP01 of the test's own PWADs),
// running, with a save directory of its own.
class saved_level_c : public ::testing::Test
{
protected:
    // Written into the test's directory, mounted over freedoom2.
    virtual std::vector<std::string> Pwads() { return {}; }

    void SetUp() override
    {
        if (!HaveIwad(FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        LoadWorld(FREEDOOM2_WAD, SharedCacheDir(), Pwads());
        save_dir = dir.Path();
        G_SetSaveClock(PinnedClock);
        ASSERT_TRUE(StartNewGame("MAP01", 2));
    }

    temp_dir_c dir;
};

}  // namespace krag_test

#endif
