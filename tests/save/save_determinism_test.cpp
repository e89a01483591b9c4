// Every level of both IWADs: scripted play to a tic, then a save. Playing
// on, and loading the save in a fresh process and playing on there, give the
// same world hash every tic for 700 tics; that process saves the game again
// at once, and the file is the same file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "src/engine/g_save.h"
#include "tests/save/save_harness.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

namespace
{

// Tics of scripted play before the save, so that the saved game is one already under way.
constexpr int PLAY_TICS = 140;
// The parent and the child both run this many tics, so their hash lists can be matched index by
// index.
constexpr int COMPARED_TICS = 700;
// The fresh process: the IWAD, the save, where its hashes and its own save
// of the loaded game go.
constexpr const char *CHILD_ENV = "KRAG_SAVE_DETERMINISM_CHILD";

struct level_s
{
    const char *iwad;
    std::string map;
};

void PrintTo(const level_s &level, std::ostream *os) { *os << level.map; }

// Four episodes of nine maps and 32 numbered maps make 68 cases.
std::vector<level_s> Levels()
{
    std::vector<level_s> out;
    for (int e = 1; e <= 4; e++)
        for (int m = 1; m <= 9; m++)
            out.push_back({krag_test::FREEDOOM1_WAD, "E" + std::to_string(e) + "M" + std::to_string(m)});
    for (int m = 1; m <= 32; m++)
    {
        char name[8];
        snprintf(name, sizeof(name), "MAP%02d", m);
        out.push_back({krag_test::FREEDOOM2_WAD, name});
    }
    return out;
}

// The prefix keeps the two IWADs' cases apart and uses only characters gtest allows in a test
// name: E1M1 becomes freedoom1_E1M1.
std::string LevelName(const ::testing::TestParamInfo<level_s> &info)
{
    return std::string(strstr(info.param.iwad, "freedoom1") ? "freedoom1_" : "freedoom2_") +
           info.param.map;
}

// Both processes set up through here, so a save time taken from the clock can't make the two files
// differ.
void StartWorld(const char *iwad, const std::string &dir)
{
    krag_test::LoadWorld(iwad, krag_test::SharedCacheDir());
    save_dir = dir;
    G_SetSaveClock(krag_test::PinnedClock);
}

// Reading stops at the first thing that is not a number; a file that can't be opened gives an
// empty list, which the caller's size check catches.
std::vector<uint64_t> ReadHashes(const std::string &path)
{
    std::vector<uint64_t> out;
    std::ifstream in(path);
    uint64_t h;
    while (in >> h)
        out.push_back(h);
    return out;
}

class save_determinism : public ::testing::TestWithParam<level_s>
{
};

TEST_P(save_determinism, HashEqualOver700TicsAndResaveIdentical)
{
    const level_s &level = GetParam();
    if (!krag_test::HaveIwad(level.iwad))
        GTEST_SKIP() << level.iwad << " is not installed";
    krag_test::temp_dir_c dir;
    StartWorld(level.iwad, dir.Path());

    ASSERT_TRUE(krag_test::StartNewGame(level.map, 3));
    krag_test::tic_script_c script = krag_test::PlayScript();
    script.Attach(krag_test::ConsolePlayer());
    for (int i = 0; i < PLAY_TICS; i++)
        krag_test::RunPlayTic();
    const std::string saved = dir.File("saved.ksg");
    ASSERT_TRUE(G_SaveGameToFile(saved.c_str(), "determinism"));
    // The child makes this same call at the same point, after its save and before its first hashed
    // tic.
    krag_test::AlignMiscellaneousRandom();
    const std::vector<uint64_t> straight = krag_test::RunHashes(COMPARED_TICS);

    const std::string hashes = dir.File("hashes.txt");
    const std::string resaved = dir.File("resaved.ksg");
    // Four fields, each ended by a newline; the child picks them by position, so the order here
    // must match its use of parts[0] to parts[3].
    const std::string request =
        std::string(level.iwad) + "\n" + saved + "\n" + hashes + "\n" + resaved + "\n";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // Set after the fork, so only the child's environment has it and the child test still
        // skips itself in the parent.
        setenv(CHILD_ENV, request.c_str(), 1);
        // Running the program anew drops all the game state copied by fork; what the child knows
        // comes from the request and the save file.
        execl("/proc/self/exe", "save_determinism_test",
              "--gtest_filter=save_determinism_child.LoadPlayAndResave", nullptr);
        // Reached only if execl fails. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone, and 127 fails the status check below.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loading process failed";

    const std::vector<uint64_t> loaded = ReadHashes(hashes);
    // The loop below indexes both lists by one counter, so the lengths must agree first.
    ASSERT_EQ(loaded.size(), straight.size());
    for (size_t i = 0; i < loaded.size(); i++)
        ASSERT_EQ(loaded[i], straight[i]) << level.map << ": the loaded game differs at tic "
                                          << i + 1;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files' contents.
    EXPECT_TRUE(krag_test::ReadFile(resaved) == krag_test::ReadFile(saved))
        << level.map << ": the loaded game saves differently";
    if (!HasFailure())
        printf("%s %s: hash equal over %d tics, resave identical\n",
               strstr(level.iwad, "freedoom1") ? "freedoom1" : "freedoom2", level.map.c_str(),
               COMPARED_TICS);
}

INSTANTIATE_TEST_SUITE_P(Levels, save_determinism, ::testing::ValuesIn(Levels()), LevelName);

// Run only by the test above, in a process of its own.
TEST(save_determinism_child, LoadPlayAndResave)
{
    const char *request = getenv(CHILD_ENV);
    if (!request)
        GTEST_SKIP() << "run by save_determinism";
    std::vector<std::string> parts;
    std::string part;
    // A part is stored only when its newline is met, so the last field needs one too.
    for (const char *p = request; *p; p++)
    {
        if (*p == '\n')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += *p;
    }
    ASSERT_EQ(parts.size(), 4u);
    StartWorld(parts[0].c_str(), parts[1].substr(0, parts[1].rfind('/')));

    nodrawers = true;
    ASSERT_TRUE(G_LoadGameFromFile(parts[1].c_str(), false));
    // Saved before any tic runs, since play would change the state and the file with it.
    ASSERT_TRUE(G_SaveGameToFile(parts[3].c_str(), "determinism"));
    krag_test::AlignMiscellaneousRandom();
    krag_test::tic_script_c script = krag_test::PlayScript();
    script.Attach(krag_test::ConsolePlayer());
    std::ofstream out(parts[2]);
    for (uint64_t h : krag_test::RunHashes(COMPARED_TICS))
        out << h << "\n";
}

}  // namespace
