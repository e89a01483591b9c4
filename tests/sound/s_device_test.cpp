// Sound effects against a running audio thread on SDL's dummy driver: a
// storm of starts, stops and channel-count changes, a fatal error under
// the lock, settings beyond their ranges and repeated shut-downs.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include "plib/sound_data.h"
#include "qsl/host.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"

namespace
{
// Drives the effects API while a live audio thread runs the mixer on SDL's dummy driver, so
// locking and shut-down order are exercised for real. SetUp starts SDL, then the device, then the
// sound system, and TearDown takes the device and SDL down again. Tests measure progress by the
// number of buffer fills and take the audio lock before they read channels.
class SoundDeviceTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static krag_test::temp_dir_c dir;
        std::string wad = dir.File("device.wad");
        std::vector<unsigned char> noise(3000);
        // The cast wraps at 256, and as 37 is odd, all 256 byte values occur before the pattern
        // repeats.
        for (size_t i = 0; i < noise.size(); i++)
            noise[i] = static_cast<unsigned char>(i * 37);
        krag_test::wad_writer_c(true)
            .Add("DSNOISE", krag_test::BaseGameLump(11025, noise))
            .Add("DSFAST", krag_test::BaseGameLump(44100, noise))
            .WriteTo(wad);
        krag_test::Mount({ { wad, FILEKIND_IWAD } }, dir.Path());
    }
    void SetUp() override
    {
        // The driver has to be chosen before audio starts; SDL_Init(0) starts no subsystem itself.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(0), 0);
        krag_test::SetArguments({ "krag2" });
        nosound = false;
        var_sample_rate = 4;
        var_sound_bits = 1;
        var_sound_stereo = 1;
        strict_errors = false;
        mix_channels = 3;
        gamestate = GS_TITLE;
        I_StartupSound();
        ASSERT_FALSE(nosound);
        S_Init();
    }
    void TearDown() override
    {
        // An ASSERT that fails between locking and unlocking leaves the test with the lock still
        // held, which would block the audio thread during shut-down.
        I_UnlockAudio();
        I_ShutdownSound();
        SDL_Quit();
        nosound = false;
    }
    static void WaitCallbacks(unsigned count)
    {
        // Counting fills instead of trusting a fixed delay keeps slow machines from failing; the
        // wait gives up after 2000 short sleeps.
        unsigned target = I_SoundFillCount() + count;
        for (int i = 0; i < 2000 && I_SoundFillCount() < target; i++)
            I_Sleep(1);
        ASSERT_GE(I_SoundFillCount(), target);
    }
};

TEST_F(SoundDeviceTest, StormAgainstTheRunningCallback)
{
    sfxdef_c *noise = krag_test::MakeSoundDef("noise", "DSNOISE");
    sfxdef_c *fast = krag_test::MakeSoundDef("fast", "DSFAST");
    fast->looping = true;
    std::vector<position_c> spots(40);
    for (size_t i = 0; i < spots.size(); i++)
        spots[i] = position_c{ static_cast<float>(i * 50), 0, 0 };

    WaitCallbacks(1);
    for (int round = 0; round < 400; round++)
    {
        position_c *spot = &spots[round % spots.size()];
        S_StartFX(&noise->normal, SNCAT_THING, spot, 0);
        S_StartFX(&fast->normal, SNCAT_LEVEL, spot, 0);
        S_StartFX(&noise->normal, SNCAT_INTERFACE, nullptr, 0);
        // The spot stopped is usually not the one just started: round 3 starts spot 3 and stops
        // spot 21.
        if (round % 3 == 0)
            S_StopFX(&spots[(round * 7) % spots.size()]);
        if (round % 50 == 0)
        {
            // Rounds 0, 50, 100 and so on to 350 ask for 0, 1, 2, 3, 4, 0, 1 and 2 channels, so
            // the channel set is resized both up and down during playback.
            mix_channels = (round / 50) % 5;
            S_ChangeChannelNum();
        }
        if (round % 97 == 0)
            S_StopLevelFX();
        S_SoundTicker();
        if (round % 20 == 0)
            I_Sleep(2);
    }
    // New fills prove that the audio thread survived the storm and is not stuck on the lock; the
    // waits below ask the same of it when paused and resumed.
    WaitCallbacks(2);
    S_PauseSound();
    WaitCallbacks(1);
    S_ResumeSound();
    WaitCallbacks(1);
}

TEST_F(SoundDeviceTest, MissingLumpUnderStrictCheckingExitsWithItsMessage)
{
    sfxdef_c *lost = krag_test::MakeSoundDef("lost", "DSLOST");
    WaitCallbacks(1);
    // The cache loads under the audio lock: the fatal path must let the
    // audio thread go before it closes the device.
    KRAG_EXPECT_FATAL(
        {
            strict_errors = true;
            S_StartFX(&lost->normal, SNCAT_INTERFACE, nullptr, 0);
        },
        "SFX Loader: Missing sound lump: DSLOST\n");
}

TEST_F(SoundDeviceTest, SettingsBeyondTheirRangesPlayAtTheNearestEnd)
{
    // A volume of 50 must act like 19, as the equal queue values of 4093 show, and negative ones
    // like 0. The quiet factor lowers effects only: at 9 it gives 510, about an eighth of the 4094
    // reached at 0.
    struct
    {
        int sfx, music, quiet;
        int effect, queue;
    } cases[] = {
        { 50, 50, 9, 510, 4093 },
        { -5, -5, -2, 0, 0 },
        { 19, 19, 0, 4094, 4093 },
    };
    sfxdef_c *noise = krag_test::MakeSoundDef("loud", "DSNOISE");
    for (const auto &c : cases)
    {
        sfx_volume = c.sfx;
        music_volume = c.music;
        quiet_factor = c.quiet;
        S_StartFX(&noise->normal, SNCAT_INTERFACE, nullptr, 0);
        S_SoundTicker();
        // Keeps the callback from finishing or altering a channel between the search and the
        // checks.
        I_LockAudio();
        int found = -1;
        for (int i = 0; i < num_chan; i++)
            if (mix_chan[i]->state == CHAN_PLAYING)
                found = i;
        ASSERT_GE(found, 0);
        EXPECT_EQ(mix_chan[found]->volume_L, c.effect);
        EXPECT_EQ(queue_chan->volume_L, c.queue);
        I_UnlockAudio();
        S_StopLevelFX();
    }
    // The settings are globals, so ordinary values are put back for whatever test runs next.
    sfx_volume = music_volume = 8;
    quiet_factor = 1;
}

TEST_F(SoundDeviceTest, ShutdownTwiceThenTheExitPath)
{
    sfxdef_c *noise = krag_test::MakeSoundDef("bye", "DSNOISE");
    S_StartFX(&noise->normal, SNCAT_INTERFACE, nullptr, 0);
    S_SoundTicker();
    WaitCallbacks(2);
    S_Shutdown();
    EXPECT_EQ(num_chan, 0);
    EXPECT_EQ(queue_chan, nullptr);
    // The second calls meet channels and a device already gone and must cope; TearDown shuts the
    // device down once more.
    S_Shutdown();
    I_ShutdownSound();
    I_ShutdownSound();
    // Nothing plays once the sound system is down.
    S_StartFX(&noise->normal, SNCAT_INTERFACE, nullptr, 0);
    S_SoundTicker();
}
}  // namespace
