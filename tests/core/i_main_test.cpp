// The program itself under a virtual display: start-up to the main loop on
// freedoom2, quitting through the console (configuration written, exit 0),
// closing the window (nothing written, exit 0), a console screenshot, and
// the fatal ends of a missing IWAD, resource WAD, version lump or level.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

// The leak checker's suppressions of the tests' display libraries
// (tests/support/xvfb.cpp); a sanitized program gets them too.
extern "C" const char *__lsan_default_suppressions();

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

std::string ReadAll(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return "";
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        text.append(buf, got);
    fclose(fp);
    return text;
}

// One run of the program with its own TMPDIR (the single-instance lock)
// and home directory; standard error goes to a file in the run directory.
class run_c
{
public:
    explicit run_c(std::vector<std::string> args, const std::string &program = ProgramPath(),
                   const std::string &home_dir = "")
    {
        home = home_dir.empty() ? dir.File("home") : home_dir;
        tmp = dir.File("tmp");
        mkdir(home.c_str(), 0755);
        mkdir(tmp.c_str(), 0755);
        errors = dir.File("stderr.txt");
        output = dir.File("stdout.txt");
        std::string suppressions = dir.Write("lsan.supp", __lsan_default_suppressions());

        args.insert(args.begin(), { program, "-home", home, "-windowed", "-width", "320",
                                    "-height", "240" });
        pid = fork();
        if (pid == 0)
        {
            setenv("TMPDIR", tmp.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("VORNWADDIR");
            unsetenv("VORNWADPATH");
            setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
            setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
            if (!freopen(errors.c_str(), "w", stderr) || !freopen(output.c_str(), "w", stdout))
                _exit(120);
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(121);
        }
    }

    ~run_c()
    {
        if (pid > 0 && !reaped)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Waits until the debug file says the main loop runs, or the program ends.
    bool WaitForLoop(int seconds)
    {
        for (int i = 0; i < seconds * 10; i++)
        {
            if (ReadAll(home + "/debug.txt").find("- Entering game loop...") != std::string::npos)
                return true;
            if (Ended(0))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // True once the program has ended within `seconds`; its exit status
    // is kept.
    bool Ended(int seconds)
    {
        for (int i = 0; i <= seconds * 10; i++)
        {
            if (reaped)
                return true;
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid)
            {
                reaped = true;
                status = st;
                return true;
            }
            if (seconds > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - status; }
    std::string Errors() const { return ReadAll(errors); }
    std::string Output() const { return ReadAll(output); }

    temp_dir_c dir;
    std::string home;
    std::string tmp;
    std::string errors;
    std::string output;
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
};

// Asks for a screenshot through the console and waits for its file.
void TakeScreenshot(run_c &run, const std::string &shot)
{
    std::string why;
    ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "`screenshot\n", &why)) << why;
    for (int i = 0; i < 100 && !Exists(shot); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "quit\n", &why)) << why;
    ASSERT_TRUE(run.Ended(30));
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors();

    std::string cfg = ReadAll(run.home + "/KRAG2.cfg");
    EXPECT_NE(cfg.find("krag_version\t\t204\n"), std::string::npos);
    EXPECT_NE(cfg.find("screenwidth\t\t320\n"), std::string::npos);
    EXPECT_NE(cfg.find("/r_maxfps\t\"60\"\n"), std::string::npos);

    ExpectScreenSized(shot, plib::PNG_Load);
}

// A first run names no IWAD: the one Debian installed is found, and the
// start-up lines reach the terminal as well as the log.
TEST_F(ProgramTest, FirstRunFindsTheInstalledIwadAndShowsItsProgress)
{
    run_c run({});
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();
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

    // SDL turns the termination signal into the window's quit request.
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(run.Ended(30));
    EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
    EXPECT_FALSE(Exists(run.home + "/KRAG2.cfg"));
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
    wad_writer_c(true).Add("PLAYPAL", std::string(768, '\0')).WriteTo(iwad);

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
