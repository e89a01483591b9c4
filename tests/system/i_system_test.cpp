// Process services: the single-instance lock, the start-up and shut-down
// of every platform layer in their order, the exit paths, and the clocks.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "src/system/i_net.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "tests/support/args.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace
{
TEST(SingleInstance, SecondInstanceExitsWithNine)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const char *old_tmp = getenv("TMPDIR");
    std::string saved_tmp = old_tmp ? old_tmp : "";
    krag_test::temp_dir_c tmp;
    setenv("TMPDIR", tmp.Path().c_str(), 1);

    I_CheckAlreadyRunning();
    struct stat info;
    EXPECT_EQ(stat(tmp.File("KRAG2 Engine.lock").c_str(), &info), 0);

    // The child forks from this process, which holds the lock.
    EXPECT_EXIT(I_CheckAlreadyRunning(), testing::ExitedWithCode(9),
                "KRAG2 Error: KRAG2 is already running!");

    if (old_tmp)
        setenv("TMPDIR", saved_tmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A TMPDIR that names no directory must not turn the check off: the lock
// goes to /tmp.
TEST(SingleInstance, LockIsInTmpdirOrElseInTmp)
{
    krag_test::temp_dir_c tmp;
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    EXPECT_EQ(I_LockPath(), tmp.File("KRAG2 Engine.lock"));
    for (const std::string &unusable : {tmp.File("gone"), std::string()})
    {
        setenv("TMPDIR", unusable.c_str(), 1);
        EXPECT_EQ(I_LockPath(), "/tmp/KRAG2 Engine.lock") << unusable;
    }
    unsetenv("TMPDIR");
    EXPECT_EQ(I_LockPath(), "/tmp/KRAG2 Engine.lock");
}

TEST(Clocks, MillisecondsTicsAndMicroseconds)
{
    // The engine's clocks are read between two readings of the standard
    // clock, so a stalled machine stretches both alike.
    const auto outer_start = std::chrono::steady_clock::now();
    int start_ms = I_GetMillies();
    int start_us = I_ReadMicroSeconds();
    I_Sleep(30);
    int ms = I_GetMillies();
    const long outer_ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - outer_start)
                              .count();
    EXPECT_GE(ms - start_ms, 30);
    EXPECT_LE(ms - start_ms, outer_ms + 1) << "milliseconds run faster than the standard clock";
    // Differences are taken in unsigned arithmetic, so a wrap of the
    // 32-bit microsecond count is harmless.
    unsigned elapsed_us = static_cast<unsigned>(I_ReadMicroSeconds()) - static_cast<unsigned>(start_us);
    EXPECT_GE(elapsed_us, 30000u);
    EXPECT_EQ(elapsed_us % 1000u, 0u);

    // Tics are 35 a second of the same clock.
    int before = I_GetMillies();
    int tics = I_GetTime();
    int after = I_GetMillies();
    EXPECT_GE(tics, (before / 1000) * 35 + ((before % 1000) * 35) / 1000);
    EXPECT_LE(tics, (after / 1000) * 35 + ((after % 1000) * 35) / 1000);

    EXPECT_GE(I_PureRandom(), 0);
}

class SystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        logfile = fopen(dir.File("KRAG2.log").c_str(), "w");
        debugfile = fopen(dir.File("debug.txt").c_str(), "w");
        nosound = false;
    }
    void TearDown() override { I_SystemShutdown(); }

    std::string Log() const { return krag_test::ReadFile(dir.File("KRAG2.log")); }

    krag_test::temp_dir_c dir;
};

TEST_F(SystemTest, StartsEveryLayerInOrderAndShutsDownOnce)
{
    krag_test::SetArguments({ "krag2", "-local", "127.0.0.1" });
    I_SystemStartup();
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_FALSE(nosound);
    EXPECT_FALSE(nonet);

    std::string log = Log();
    size_t at = 0;
    for (const char *step : { "SDL_Video_Driver: x11\n", "I_StartupGraphics: initialisation OK\n",
                              "I_StartupControl: 0 joysticks found.\n",
                              "SDL_Audio_Driver: dummy\n", "I_StartupSound: Success @ ",
                              "I_StartupNetwork: Initialised OK.\n" })
    {
        size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << step;
        if (found != std::string::npos)
            at = found;
    }

    I_PauseAudio(false);
    I_LockAudio();
    I_SystemShutdown();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_TRUE(nosound);
    EXPECT_TRUE(nonet);
    EXPECT_EQ(logfile, nullptr);
    EXPECT_EQ(debugfile, nullptr);

    // Every step may be reached again on the quit path.
    I_SystemShutdown();
    I_ShutdownSound();
    I_UnlockAudio();
}

TEST_F(SystemTest, FatalErrorWithEverythingRunningWritesBothFiles)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    krag_test::SetArguments({ "krag2", "-local", "127.0.0.1" });
    EXPECT_EXIT(
        {
            I_SystemStartup();
            I_PauseAudio(false);
            I_Error("Broken %d\n", 42);
        },
        testing::ExitedWithCode(255), "KRAG2 Error: Broken 42");
    EXPECT_NE(Log().find("ERROR: Broken 42\n"), std::string::npos);
    EXPECT_NE(krag_test::ReadFile(dir.File("debug.txt")).find("ERROR: Broken 42\n"),
              std::string::npos);
}

// Runs after the platform's own exit hook, which was installed later.
void ReportAudioAtExit()
{
    fprintf(stderr, SDL_WasInit(SDL_INIT_AUDIO) ? "audio still open\n" : "audio closed\n");
}

// Closing the window ends the program by returning from main, without the
// system shut-down: the audio device and SDL still close before the exit.
TEST_F(SystemTest, LeavingWithoutTheShutdownStillClosesAudioAndSDL)
{
    // A fresh process, so that the checker is installed before the hook.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    krag_test::SetArguments({ "krag2", "-nonet" });
    EXPECT_EXIT(
        {
            atexit(ReportAudioAtExit);
            I_SystemStartup();
            I_PauseAudio(false);
            exit(0);
        },
        testing::ExitedWithCode(0), "audio closed");
}
}
