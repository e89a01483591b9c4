// The audio device on SDL's dummy driver: the candidate formats, the device
// opened paused, the published format, the settings that follow the device,
// the audio lock, and the pace given to SDL's disk writer.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace
{
std::string Describe(const std::vector<sound_mode_t> &list)
{
    std::string text;
    for (const sound_mode_t &mode : list)
        text += std::to_string(mode.freq) + "/" + std::to_string(mode.bits) +
                (mode.stereo ? "s " : "m ");
    return text;
}

TEST(SoundModeTryList, FollowsTheWantedFormatThenTheStandardRates)
{
    EXPECT_EQ(Describe(I_SoundModeTryList(44100, 16, true)),
              "44100/16s 44100/8s 32000/16s 32000/8s 22050/16s 22050/8s 16000/16s 16000/8s "
              "11025/16s 11025/8s "
              "44100/16m 44100/8m 32000/16m 32000/8m 22050/16m 22050/8m 16000/16m 16000/8m "
              "11025/16m 11025/8m ");

    EXPECT_EQ(Describe(I_SoundModeTryList(22050, 8, false)),
              "22050/8m 22050/16m 16000/8m 16000/16m 11025/8m 11025/16m 44100/8m 44100/16m "
              "32000/8m 32000/16m "
              "22050/8s 22050/16s 16000/8s 16000/16s 11025/8s 11025/16s 44100/8s 44100/16s "
              "32000/8s 32000/16s ");

    std::vector<sound_mode_t> odd = I_SoundModeTryList(48000, 16, true);
    ASSERT_EQ(odd.size(), 24u);
    EXPECT_EQ(Describe({ odd[0], odd[1], odd[2], odd[12] }), "48000/16s 48000/8s 44100/16s 48000/16m ");

    // A low odd rate puts the low standard rates first.
    EXPECT_EQ(Describe({ I_SoundModeTryList(8000, 16, true)[2] }), "22050/16s ");
}

class SoundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        nosound = false;
        force_waveout = false;
        var_sample_rate = 4;
        var_sound_bits = 1;
        var_sound_stereo = 1;
        ASSERT_EQ(SDL_Init(0), 0);
    }
    void TearDown() override
    {
        I_UnlockAudio();
        I_ShutdownSound();
        SDL_Quit();
    }

    void Start(std::initializer_list<const char *> args)
    {
        krag_test::SetArguments(args);
        I_StartupSound();
    }
    std::string Log() const { return log.Text(); }

    static bool WaitForCallbacks()
    {
        for (int i = 0; i < 200 && I_SoundFillCount() == 0; i++)
            I_Sleep(10);
        return I_SoundFillCount() > 0;
    }

    krag_test::log_capture_c log;
};

TEST_F(SoundTest, OpensPausedAndCallsTheMixerOnlyAfterUnpausing)
{
    Start({ "krag2" });
    ASSERT_FALSE(nosound);
    EXPECT_EQ(dev_freq, 44100);
    EXPECT_EQ(dev_bits, 16);
    EXPECT_TRUE(dev_signed);
    EXPECT_TRUE(dev_stereo);
    EXPECT_EQ(dev_bytes_per_sample, 4);
    EXPECT_EQ(dev_frag_pairs, 1024);
    EXPECT_NE(Log().find("I_StartupSound: trying 44100 Hz, 16 bit Stereo\n"
                         "I_StartupSound: Success @ 44100 Hz, 16 bit Stereo\n"),
              std::string::npos);

    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
    I_Sleep(100);
    EXPECT_EQ(I_SoundFillCount(), 0u);

    S_Init();  // its last act unpauses the device
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    EXPECT_TRUE(WaitForCallbacks());

    // While the lock is held no callback runs.
    I_LockAudio();
    unsigned held = I_SoundFillCount();
    I_Sleep(100);
    EXPECT_EQ(I_SoundFillCount(), held);
    I_UnlockAudio();
}

// Whether another thread of this process is blocked on a lock right now;
// in these tests the only other thread is SDL's audio thread, and the
// dummy driver waits between buffers by sleeping, so a blocked futex call
// is the audio lock.
bool AudioThreadWaitsForTheLock()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    const long self = syscall(SYS_gettid);
    bool waiting = false;
    while (const dirent *entry = readdir(tasks))
    {
        const long tid = atol(entry->d_name);
        if (tid <= 0 || tid == self)
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/syscall";
        FILE *fp = fopen(path.c_str(), "r");
        long number = -1;
        if (fp)
        {
            if (fscanf(fp, "%ld", &number) != 1)
                number = -1;
            fclose(fp);
        }
        waiting |= number == SYS_futex;
    }
    closedir(tasks);
    return waiting;
}

// The main thread lets go of the lock and shuts the sound down at once,
// while the audio thread, which saw the device playing, waits for the lock
// to mix: the channels it mixes must not be freed under it.
TEST_F(SoundTest, ShutDownRightAfterTheLockLeavesAWaitingCallbackNothingFreed)
{
    for (int round = 0; round < 40; round++)
    {
        SCOPED_TRACE(round);
        nosound = false;
        Start({ "krag2" });
        ASSERT_FALSE(nosound);
        S_Init();
        ASSERT_TRUE(WaitForCallbacks());
        SDL_LockAudio();
        bool waiting = false;
        for (int i = 0; i < 1000 && !(waiting = AudioThreadWaitsForTheLock()); i++)
            I_Sleep(5);
        SDL_UnlockAudio();
        ASSERT_TRUE(waiting) << "the audio thread never came to the lock";
        I_ShutdownSound();
    }
}

TEST_F(SoundTest, SettingsFollowTheDeviceThatOpened)
{
    Start({ "krag2", "-freq", "48000", "-sound8", "-mono" });
    ASSERT_FALSE(nosound);
    EXPECT_EQ(dev_freq, 48000);
    EXPECT_EQ(dev_bits, 8);
    EXPECT_FALSE(dev_signed);
    EXPECT_FALSE(dev_stereo);
    EXPECT_EQ(dev_bytes_per_sample, 1);
    EXPECT_EQ(dev_frag_pairs, 1024);
    EXPECT_EQ(var_sample_rate, 4);
    EXPECT_EQ(var_sound_bits, 0);
    EXPECT_EQ(var_sound_stereo, 0);
    EXPECT_EQ(Log().find("not available"), std::string::npos);
}

TEST_F(SoundTest, FreqOutsideTheMixersRangeIsIgnored)
{
    for (const char *freq : { "0", "-22050", "200000" })
    {
        Start({ "krag2", "-freq", freq });
        ASSERT_FALSE(nosound);
        EXPECT_EQ(dev_freq, 44100) << freq;
        EXPECT_NE(Log().find(std::string("WARNING: I_StartupSound: ignoring -freq ") + freq +
                             ": the mixer plays 4000 to 96000 Hz\n"),
                  std::string::npos);
        EXPECT_EQ(Log().find("trying " + std::string(freq)), std::string::npos);
        I_ShutdownSound();
        nosound = false;
    }
}

TEST_F(SoundTest, BufferLengthFollowsTheRate)
{
    var_sample_rate = 0;
    Start({ "krag2", "-stereo" });
    EXPECT_EQ(dev_freq, 11025);
    EXPECT_EQ(dev_frag_pairs, 256);
    EXPECT_EQ(var_sample_rate, 0);

    I_ShutdownSound();
    nosound = false;
    Start({ "krag2", "-freq", "22050", "-sound16" });
    EXPECT_EQ(dev_frag_pairs, 512);
    EXPECT_EQ(var_sample_rate, 2);
}

// SDL's disk writer waits a fixed time after each buffer: unless told its
// delay, it is given one buffer's length of the wanted rate, which it reads
// as its audio starts.
TEST_F(SoundTest, TheDiskWriterWaitsOneBufferUnlessToldOtherwise)
{
    krag_test::temp_dir_c dir;
    const struct
    {
        const char *driver, *freq, *given, *want;
    } cases[] = {
        {"disk", "44100", nullptr, "23"},
        {"disk", "22050", nullptr, "23"},
        {"disk", "16000", nullptr, "16"},
        {"disk", "44100", "7", "7"},
        {"dummy", "44100", nullptr, nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.driver << " at " << c.freq);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", dir.File("capture.raw").c_str(), 1);
        if (c.given)
            setenv("SDL_DISKAUDIODELAY", c.given, 1);
        else
            unsetenv("SDL_DISKAUDIODELAY");
        nosound = false;
        Start({ "krag2", "-freq", c.freq });
        ASSERT_FALSE(nosound);
        const char *delay = getenv("SDL_DISKAUDIODELAY");
        if (c.want)
        {
            ASSERT_NE(delay, nullptr);
            EXPECT_STREQ(delay, c.want);
        }
        else
            EXPECT_EQ(delay, nullptr);
        I_ShutdownSound();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(SoundTest, NosoundOpensNothingAndShutdownRunsOnce)
{
    nosound = true;
    Start({ "krag2" });
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    nosound = false;
    Start({ "krag2" });
    ASSERT_FALSE(nosound);
    I_ShutdownSound();
    EXPECT_TRUE(nosound);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    I_ShutdownSound();
}

TEST_F(SoundTest, WindowsDriverNamesSelectTheDefault)
{
    Start({ "krag2", "-audiodriver", "waveout" });
    EXPECT_EQ(getenv("SDL_AUDIODRIVER"), nullptr);
    EXPECT_NE(Log().find("SDL_Audio_Driver: waveout\n"), std::string::npos);
    // Without a sound card the program goes on without sound.
    if (nosound)
    {
        EXPECT_NE(Log().find("I_StartupSound: Unable to find a working sound mode!\n"),
                  std::string::npos);
    }
}

TEST_F(SoundTest, LockTakenTwiceIsFatal)
{
    Start({ "krag2" });
    KRAG_EXPECT_FATAL(
        {
            I_LockAudio();
            I_LockAudio();
        },
        "I_LockAudio: called twice without unlock!\n");
}

// The fatal path shuts the device down while the main thread holds the
// lock and the audio thread waits for it: the lock goes first, or the
// shut-down would wait for the audio thread for ever.
TEST_F(SoundTest, FatalErrorUnderTheLockStillShutsDown)
{
    Start({ "krag2" });
    S_Init();
    ASSERT_TRUE(WaitForCallbacks());
    EXPECT_EXIT(
        {
            I_LockAudio();
            I_Error("under the lock\n");
        },
        testing::ExitedWithCode(255), "KRAG2 Error: under the lock");
}

TEST_F(SoundTest, ReturnErrorHandsOutACopyAndClearsThePendingText)
{
    snprintf(errordesc, sizeof(errordesc), "no synthesizer");
    const char *copy = I_SoundReturnError();
    EXPECT_STREQ(copy, "no synthesizer");
    EXPECT_STREQ(errordesc, "");
    EXPECT_STREQ(I_SoundReturnError(), "");
}
}
