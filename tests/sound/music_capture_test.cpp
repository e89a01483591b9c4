// Every music lump of an IWAD played through S_ChangeMusic on SDL's disk
// driver, with the synthesizer configured the way the build installs it
// (freepats in the game directory): each song plays a few seconds and must
// be loaded and audible in the capture. Prints each song's level (RMS).
// The capture (raw signed 16-bit stereo, 44100 Hz) stays in the build tree
// as music_capture_<iwad>.raw to listen to.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qsl/playlist.h"
#include "src/engine/e_dirs.h"
#include "src/engine/g_game.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/engine/w_wad.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"
#include "tests/sound/sound_fixture.h"

namespace
{
// Seconds of each song, and the silence between two.
constexpr double SONG_SECONDS = 2.5;
constexpr int GAP_CALLBACKS = 10;
// The level (RMS) above which a song's opening counts as heard: the
// synthesizer's master level keeps room for loud passages, so the quiet
// openings of a few songs lie below a hundredth of full scale.
constexpr double AUDIBLE_RMS = 25;

// SDL's disk driver runs on the clock, several times faster than real
// time, while the synthesizer renders on this thread as the game's tics
// would feed it: on a loaded machine the music would fall behind and the
// capture would hold gaps that the songs do not. So the device waits (the
// audio lock held) while the music is rendered into every free buffer of
// the queue, and runs only between two such fillings, from a full queue.
// SDL's lock may be taken again by the thread that holds it, as the
// queue's own operations do.
void WaitCallbacks(unsigned count)
{
    unsigned target = I_SoundFillCount() + count;
    for (int i = 0; i < 20000 && I_SoundFillCount() < target; i++)
    {
        SDL_LockAudio();
        S_MusicTicker();
        SDL_UnlockAudio();
        I_Sleep(1);
    }
}

struct song_s
{
    int entry;
    std::string lump;
    bool loaded;
    unsigned first_callback, last_callback;
};

void CaptureIwad(const char *iwad, const std::string &tag)
{
    if (!krag_test::HaveIwad(iwad))
        GTEST_SKIP() << iwad << " is not installed";
    if (!plib::FS_Access((std::string(KRAG_GAME_DIR) + "/freepats/freepats.cfg").c_str(), plib::FS_OPEN_READ))
        GTEST_SKIP() << "freepats is not installed";
    ASSERT_TRUE(krag_test::LoadWorld(iwad, krag_test::SharedCacheDir()));

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    std::string capture = std::string(cwd) + "/music_capture_" + tag + ".raw";
    // A buffer every 2 ms instead of every 23: faster than real time.
    krag_test::OpenDiskAudio(capture, "2");
    if (::testing::Test::HasFatalFailure())
        return;

    // Music start-up as the platform runs it, finding the synthesizer's
    // configuration in the game directory.
    game_dir = KRAG_GAME_DIR;
    nomusic = false;
    music_device = 1;
    music_volume = 19;
    synth_quiet = 1;
    {
        krag_test::log_capture_c log;
        I_StartupMusic();
        ASSERT_NE(log.Text().find("I_StartupMusic: Synth Init OK"), std::string::npos) << log.Text();
    }
    gamestate = GS_TITLE;
    S_Init();
    S_SoundTicker();

    const unsigned per_song = static_cast<unsigned>(SONG_SECONDS * dev_freq / dev_frag_pairs);
    std::vector<song_s> songs;
    for (int i = 0; i < playlist.GetSize(); i++)
    {
        const pl_entry_c *entry = playlist[i];
        if (entry->infotype != MUSINF_LUMP || W_CheckNumForName2(entry->info.GetString()) < 0)
            continue;
        song_s song = { entry->number, entry->info.GetString(), false, 0, 0 };
        WaitCallbacks(2);
        // Under the lock no callback runs: the song's first buffer is the
        // one after the count, however long the song took to load.
        SDL_LockAudio();
        S_ChangeMusic(entry->number, true);
        song.first_callback = I_SoundFillCount();
        SDL_UnlockAudio();
        song.loaded = music_player != nullptr;
        WaitCallbacks(per_song);
        SDL_LockAudio();
        song.last_callback = I_SoundFillCount();
        S_StopMusic();
        SDL_UnlockAudio();
        WaitCallbacks(GAP_CALLBACKS);
        songs.push_back(song);
    }
    WaitCallbacks(2);
    I_ShutdownMusic();
    I_ShutdownSound();
    SDL_Quit();

    ASSERT_FALSE(songs.empty());
    std::string bytes = krag_test::ReadFile(capture);
    const int16_t *frames = reinterpret_cast<const int16_t *>(bytes.data());
    const size_t frame_count = bytes.size() / 4;
    const size_t buffer = static_cast<size_t>(dev_frag_pairs);

    // The device wrote silent buffers while it was paused, before the first
    // callback: callback counts place a song relative to the first sound.
    size_t first_sound = 0;
    while (first_sound < frame_count && frames[2 * first_sound] == 0 && frames[2 * first_sound + 1] == 0)
        first_sound++;
    const size_t origin = first_sound - first_sound % buffer;
    const unsigned origin_callback = songs[0].first_callback;

    int audible = 0;
    for (const song_s &song : songs)
    {
        size_t from = origin + (song.first_callback - origin_callback) * buffer;
        size_t to = origin + (song.last_callback - origin_callback) * buffer;
        ASSERT_LE(to, frame_count) << song.lump << ": the capture ends before the song's last buffer";
        double sum = 0;
        for (size_t i = from; i < to; i++)
            sum += 0.5 * (static_cast<double>(frames[2 * i]) * frames[2 * i] +
                          static_cast<double>(frames[2 * i + 1]) * frames[2 * i + 1]);
        double rms = to > from ? sqrt(sum / (to - from)) : 0;
        printf("[%2d] %-8s %s, rms %.0f over %.2f s\n", song.entry, song.lump.c_str(),
               song.loaded ? "loaded" : "NOT LOADED", rms, (to - from) / 44100.0);
        EXPECT_TRUE(song.loaded) << song.lump;
        EXPECT_GT(rms, AUDIBLE_RMS) << song.lump << " is not audible";
        audible += song.loaded && rms > AUDIBLE_RMS;
    }
    printf("%zu songs, %d loaded and audible; capture: %s\n", songs.size(), audible, capture.c_str());
}

TEST(music_capture, EveryMusicLumpOfFreedoom2)
{
    CaptureIwad(krag_test::FREEDOOM2_WAD, "freedoom2");
}

TEST(music_capture, EveryMusicLumpOfFreedoom1)
{
    CaptureIwad(krag_test::FREEDOOM1_WAD, "freedoom1");
}
}  // namespace
