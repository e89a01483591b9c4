// The program itself under a virtual display: start-up to the main loop on
// freedoom2, quitting through the console and its question (configuration
// written, exit 0), closing the window (nothing written, exit 0), a console
// screenshot, and
// the fatal ends of a missing IWAD, resource WAD, version lump or level.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plib/file.h"
#include "plib/image_data.h"
#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "plib/filesys.h"
#include "tests/support/map_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";

// The program beside the test programs' build directory.
std::string ProgramPath()
{
    return "../../src/krag2";
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A run of the program built beside the tests, in a 320 x 240 window.
class run_c : public krag_test::program_run_c
{
public:
    explicit run_c(std::vector<std::string> args, const std::string &program = ProgramPath(),
                   const std::string &home_dir = "")
        : program_run_c(std::move(args), program, home_dir)
    {
    }
};

std::string ReadAll(const std::string &path)
{
    return krag_test::ReadFileText(path);
}

// Asks for a screenshot through the console and waits for its file.
void TakeScreenshot(run_c &run, const std::string &shot)
{
    std::string why;
    ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "`screenshot\n", &why)) << why;
    krag_test::WaitUntil(100, [&] { return Exists(shot); });
    ASSERT_TRUE(Exists(shot)) << run.Errors();
}

// A screenshot holds the whole 320x240 window.
void ExpectScreenSized(const std::string &shot, plib::image_data_c *(*load)(plib::file_c *, int))
{
    plib::file_c *f = plib::FS_Open(shot.c_str(), plib::FS_OPEN_READ);
    ASSERT_NE(f, nullptr);
    plib::image_data_c *img = load(f, 0);
    delete f;
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->used_w, 320);
    EXPECT_EQ(img->used_h, 240);
    delete img;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!Exists(ProgramPath()))
            FAIL() << "the program is not built: " << ProgramPath();
        if (!Exists(FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        KRAG_REQUIRE_DISPLAY();
    }
};
}  // namespace

TEST_F(ProgramTest, ConsoleScreenshotAndQuitWriteTheirFiles)
{
    run_c run({ "-iwad", FREEDOOM2 });
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();

    std::string shot = run.home + "/screenshots/shot01.png";
    ASSERT_NO_FATAL_FAILURE(TakeScreenshot(run, shot));

    std::string why;
    // The console's quit asks first; "y" answers.
    ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "quit\n", &why)) << why;
    EXPECT_FALSE(run.Ended(1)) << "quit without asking";
    ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "y", &why)) << why;
    ASSERT_TRUE(run.Ended(30));
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors();

    std::string cfg = ReadAll(run.home + "/KRAG2.cfg");
    EXPECT_NE(cfg.find("krag_version\t\t204\n"), std::string::npos);
    EXPECT_NE(cfg.find("screenwidth\t\t320\n"), std::string::npos);
    EXPECT_NE(cfg.find("/r_maxfps\t\"60\"\n"), std::string::npos);

    ExpectScreenSized(shot, plib::PNG_Load);
}

// A first run names no IWAD: the one Debian installed is found, and the
// start-up lines reach the terminal as well as the log. A patch whose file
// name is longer than a lump name loads.
TEST_F(ProgramTest, FirstRunFindsTheInstalledIwadAndShowsItsProgress)
{
    temp_dir_c data;
    std::string patch = data.Write("my_long_patch_name.deh",
                                   "Patch File for DeHackEd v3.0\nVorn version = 21\n"
                                   "Patch format = 6\n");
    run_c run({ "-deh", patch });
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();
    EXPECT_NE(run.Output().find("Converting DEH file: " + patch + "\n"), std::string::npos);
    std::string output = run.Output();
    EXPECT_NE(output.find(std::string("  Adding ") + FREEDOOM2 + "\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("KRAG2 v2.0.4 ~Final~ system ready.\n"), std::string::npos) << output;

    // The libraries' lines each start a line of their own, under their own
    // name, and no line is a bare number.
    std::string log = ReadAll(run.home + "/KRAG2.log");
    for (const char *prefix : { "NODIX: ", "DEH_KRAG: " })
    {
        size_t count = 0;
        for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        {
            EXPECT_EQ(log[at - 1], '\n') << log.substr(at > 80 ? at - 80 : 0, 160);
            count++;
        }
        EXPECT_GT(count, 0u) << prefix;
    }
    EXPECT_EQ(log.find("../deh_krag"), std::string::npos);
    EXPECT_EQ(log.find("\n1\n"), std::string::npos);
}

TEST_F(ProgramTest, ScreenshotIsAJpegWhenTheConfigurationAsksForOne)
{
    temp_dir_c settings;
    std::string cfg = settings.Write("jpeg.cfg", "png_scrshots\t\t0\n");
    run_c run({ "-iwad", FREEDOOM2, "-config", cfg });
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();

    std::string shot = run.home + "/screenshots/shot01.jpg";
    ASSERT_NO_FATAL_FAILURE(TakeScreenshot(run, shot));
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(30));

    ExpectScreenSized(shot, plib::JPEG_Load);
}

TEST_F(ProgramTest, ClosingTheWindowEndsWithoutWritingTheConfiguration)
{
    run_c run({ "-iwad", FREEDOOM2 });
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();

    std::string why;
    ASSERT_TRUE(krag_test::CloseWindow(TITLE, &why)) << why;
    ASSERT_TRUE(run.Ended(30));
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
    EXPECT_FALSE(Exists(run.home + "/KRAG2.cfg"));
}

// The debug file's lines that start with `prefix`, once `count` of them
// have been written or the program has ended.
static std::vector<std::string> WaitForLines(run_c &run, const std::string &prefix, size_t count)
{
    std::vector<std::string> lines;
    krag_test::WaitUntil(600, [&] {
        lines.clear();
        std::string debug = ReadAll(run.home + "/debug.txt");
        for (size_t at = debug.find("\n" + prefix); at != std::string::npos;
             at = debug.find("\n" + prefix, at + 1))
            lines.push_back(debug.substr(at + 1, debug.find('\n', at + 1) - at - 1));
        return lines.size() >= count || run.Ended(0);
    });
    return lines;
}

// A warped start puts every player at a spot of its own, and the level's
// voodoo doll beside them.
TEST_F(ProgramTest, WarpedGamesPutEveryPlayerAtAStart)
{
    {
        run_c run({ "-iwad", FREEDOOM2, "-warp", "1", "-bots", "7" });
        std::vector<std::string> spawns = WaitForLines(run, "* P_SpawnPlayer ", 8);
        ASSERT_EQ(spawns.size(), 8u) << run.Errors();
        std::set<std::string> spots;
        for (const std::string &line : spawns)
            spots.insert(line.substr(line.find('@')));
        EXPECT_EQ(spots.size(), 8u);
        kill(run.pid, SIGTERM);
        ASSERT_TRUE(run.Ended(30));
    }
    {
        run_c run({ "-iwad", FREEDOOM2, "-warp", "20" });
        ASSERT_EQ(WaitForLines(run, "* P_SpawnPlayer ", 1).size(), 1u) << run.Errors();
        std::vector<std::string> dolls = WaitForLines(run, "* P_SpawnVoodooDoll 1 ", 1);
        EXPECT_EQ(dolls.size(), 1u);
        kill(run.pid, SIGTERM);
        ASSERT_TRUE(run.Ended(30));
    }
}

// A warped start leaves a line with the time since launch in the debug
// file for each step up to the first frame of the level, in order.
TEST_F(ProgramTest, AWarpedStartIsTimedUpToItsFirstFrame)
{
    run_c run({ "-iwad", FREEDOOM2, "-warp", "1" });
    ASSERT_EQ(WaitForLines(run, "Start-up: first level frame shown", 1).size(), 1u)
        << run.Errors();
    const std::string debug = ReadAll(run.home + "/debug.txt");
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(120));

    // A progress message without a line end may stand before a step's line.
    std::vector<std::string> steps;
    long previous = 0;
    const std::string prefix = "Start-up: ";
    for (size_t at = debug.find(prefix); at != std::string::npos; at = debug.find(prefix, at + 1))
    {
        const std::string line = debug.substr(at, debug.find('\n', at) - at);
        const size_t time_at = line.rfind(" at ");
        ASSERT_NE(time_at, std::string::npos) << line;
        ASSERT_EQ(line.compare(line.size() - 3, 3, " ms"), 0) << line;
        const long ms = std::atol(line.c_str() + time_at + 4);
        EXPECT_GE(ms, previous) << line;
        previous = ms;
        steps.push_back(line.substr(prefix.size(), time_at - prefix.size()));
    }
    const std::vector<std::string> expected = {
        "log files open", "I_SystemStartup", "R_InitialResolution", "RGL_Init", "InitQSL",
        "VM_LoadScripts", "table done", "initial state set", "main loop",
        "first level frame begun", "first level frame shown",
    };
    size_t found = 0;
    for (const std::string &step : steps)
        if (found < expected.size() && step == expected[found])
            found++;
    EXPECT_EQ(found, expected.size()) << "missing or out of order: " << expected[found];
    EXPECT_EQ(steps.size(), 9u + 33u) << "a line for each of the 33 rows of the table";
}

// Levels that take the builder a while: rooms full of small pillars.
static void WriteSlowWad(const std::string &path)
{
    std::vector<std::string> rows;
    for (int y = 0; y < 201; y++)
    {
        std::string row;
        for (int x = 0; x < 201; x++)
            row += (x % 2 == 1 && y % 2 == 1) ? '.' : 'a';
        rows.push_back(row);
    }
    krag_test::map_builder_c map(rows);
    map.Thing(32, 32, 1);
    wad_writer_c wad;
    for (int level = 1; level <= 20; level++)
    {
        char name[8];
        snprintf(name, sizeof(name), "MAP%02d", level);
        map.AddTo(wad, name);
    }
    ASSERT_TRUE(wad.WriteTo(path));
}

// Sends the signal and waits for the end. The program ends within a
// second of it on an idle machine, but a loaded one (the whole suite, the
// sanitizer build) can stretch its orderly shut-down much further, so the
// wait is generous: what it catches is a program that ignores the signal,
// as it once did all through start-up, and never ends.
static bool EndsAfterSignal(run_c &run, int sig)
{
    kill(run.pid, sig);
    return run.Ended(120);
}

// TERM and INT end the program, from the main loop and in the middle of a
// GL-nodes build, by way of the orderly shut-down; the build stops where
// it is (it neither finishes nor reports a failure) and leaves nothing in
// the cache.
TEST_F(ProgramTest, QuitSignalsEndTheProgramAtOnceAndLeaveNoPartialFiles)
{
    run_c idle({ "-iwad", FREEDOOM2 });
    ASSERT_TRUE(idle.WaitForLoop(120)) << idle.Errors();
    ASSERT_TRUE(EndsAfterSignal(idle, SIGTERM)) << "TERM did not end the program\n" << idle.Errors();
    EXPECT_TRUE(WIFSIGNALED(idle.status) && WTERMSIG(idle.status) == SIGTERM) << idle.status;
    EXPECT_FALSE(Exists(idle.home + "/KRAG2.cfg"));
    EXPECT_NE(ReadAll(idle.home + "/KRAG2.log").find("Received signal 15 ("), std::string::npos);

    temp_dir_c data;
    std::string slow = data.File("slow.wad");
    ASSERT_NO_FATAL_FAILURE(WriteSlowWad(slow));
    run_c building({ "-iwad", FREEDOOM2, "-file", slow });
    std::string started = "Building GL Nodes for: " + slow + "\n";
    for (int i = 0; i < 12000 && ReadAll(building.home + "/KRAG2.log").find(started) ==
                                     std::string::npos; i++)
    {
        ASSERT_FALSE(building.Ended(0)) << building.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Held still, the program takes the signal in the middle of the build
    // however fast the machine builds.
    kill(building.pid, SIGSTOP);
    ASSERT_EQ(ReadAll(building.home + "/KRAG2.log").find("Adding " + building.home + "/cache/slow"),
              std::string::npos)
        << "the build ended before the signal";
    kill(building.pid, SIGINT);
    ASSERT_TRUE(EndsAfterSignal(building, SIGCONT)) << "INT did not end the build\n"
                                                    << building.Errors();
    EXPECT_TRUE(WIFSIGNALED(building.status) && WTERMSIG(building.status) == SIGINT)
        << building.status;
    std::string log = ReadAll(building.home + "/KRAG2.log");
    EXPECT_NE(log.find("Received signal 2 ("), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to build GL nodes"), std::string::npos);
    EXPECT_EQ(log.find("Adding " + building.home + "/cache/slow"), std::string::npos)
        << "the build went on to its end after the signal";

    plib::filesystem_dir_c listing;
    if (plib::FS_ReadDir(&listing, (building.home + "/cache").c_str(), "slow*"))
    {
        std::string names;
        for (int i = 0; i < listing.GetSize(); i++)
            names += std::string(listing[i]->name) + " ";
        ADD_FAILURE() << "left in the cache: " << names;
    }
}

// A home that cannot be written (here: below a plain file, which stops root
// as well) ends the start with the path and the reason.
TEST_F(ProgramTest, UnwritableHomeNamesThePathAndTheReason)
{
    temp_dir_c place;
    std::string plain = place.Write("plain", "not a directory");
    run_c run({ "-iwad", FREEDOOM2 }, ProgramPath(), plain + "/home");
    ASSERT_TRUE(run.Ended(60));
    EXPECT_EQ(run.ExitCode(), 255);
    EXPECT_NE(run.Errors().find("KRAG2 Error: [E_Startup] Unable to create log file " + plain +
                                "/home/KRAG2.log: Not a directory\n"),
              std::string::npos)
        << run.Errors();
}

// A copy of the program in a directory of its own: the resource WAD is
// looked for beside it.
static std::string CopyProgram(const std::string &dir)
{
    std::string copy = dir + "/krag2";
    std::string data = ReadAll(ProgramPath());
    FILE *fp = fopen(copy.c_str(), "wb");
    if (!fp)
        return "";
    fwrite(data.data(), 1, data.size(), fp);
    fclose(fp);
    chmod(copy.c_str(), 0755);
    return copy;
}

TEST_F(ProgramTest, MissingDataEndsWithItsMessage)
{
    temp_dir_c data;
    std::string iwad = data.File("tiny.wad");
    // The least an IWAD must hold to reach the version check: a palette,
    // a flat and a wall texture.
    using krag_test::Le16;
    using krag_test::Le32;
    std::string texture = Le32(1) + Le32(8) + std::string("WALL\0\0\0\0", 8) + Le16(0) + Le16(0) +
                          Le16(8) + Le16(8) + Le32(0) + Le16(1) + Le16(0) + Le16(0) + Le16(0) +
                          Le16(1) + Le16(0);
    wad_writer_c(true)
        .Add("PLAYPAL", std::string(768, '\0'))
        .Add("F_START").Add("FLOOR", std::string(4096, '\0')).Add("F_END")
        .Add("PNAMES", Le32(1) + std::string("WALLP\0\0\0", 8))
        .Add("TEXTURE1", texture)
        .Add("WALLP", std::string(16, '\0'))
        .WriteTo(iwad);

    std::string bare = data.File("bare");
    mkdir(bare.c_str(), 0755);
    std::string bare_program = CopyProgram(bare);

    std::string nover = data.File("nover");
    mkdir(nover.c_str(), 0755);
    std::string nover_program = CopyProgram(nover);
    wad_writer_c().Add("OTHER", "x").WriteTo(nover + "/KRAG2.wad");
    ASSERT_FALSE(bare_program.empty() || nover_program.empty());

    // The definitions stay those beside the program.
    char *defs = realpath("../../src/vorn_qsl", nullptr);
    ASSERT_NE(defs, nullptr);
    std::string qsl = defs;
    free(defs);

    struct case_s
    {
        std::vector<std::string> args;
        std::string program;
        const char *message;
    };
    const case_s cases[] = {
        { { "-iwad", data.File("none.wad") }, ProgramPath(),
          "IdentifyVersion: Unable to add specified '" },
        { { "-iwad", iwad, "-qsl", qsl }, bare_program,
          "IdentifyVersion: Could not find required KRAG2.wad!" },
        { { "-iwad", iwad, "-qsl", qsl }, nover_program, "KRAGVER lump not found." },
        { { "-iwad", FREEDOOM2, "-warp", "NOSUCH" }, ProgramPath(),
          "-warp: no such level 'NOSUCH'" },
    };
    for (const case_s &c : cases)
    {
        run_c run(c.args, c.program);
        ASSERT_TRUE(run.Ended(60)) << c.message;
        EXPECT_EQ(run.ExitCode(), 255) << c.message;
        EXPECT_NE(run.Errors().find(std::string("KRAG2 Error: ") + c.message), std::string::npos)
            << run.Errors();
    }
}
