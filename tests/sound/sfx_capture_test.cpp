// Every sound definition of our content played against freedoom2.wad
// through the console's `playsound` on SDL's disk driver: each is found in
// the capture sample for sample, beginning on the first buffer after the
// tic that set its volume. The capture (raw signed 16-bit stereo, 44100 Hz)
// stays in the build tree as sfx_capture.raw to listen to.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plib/sound_data.h"
#include "qsl/sounds.h"
#include "src/engine/con_cmd.h"
#include "src/engine/g_game.h"
#include "src/system/i_sound.h"
#include "src/system/i_system.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_sound.h"
#include "tests/support/args.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"
#include "tests/sound/sound_fixture.h"

namespace
{
struct played_s
{
    const sfxdef_c *def;
    int freq;
    // The first buffer that may hold it.
    unsigned first_buffer;
    std::vector<short> samples;
    uint32_t delta;
    int volume_L, volume_R;
};

// Waits for the audio thread to run `count` more callbacks.
void WaitCallbacks(unsigned count)
{
    unsigned target = I_SoundFillCount() + count;
    for (int i = 0; i < 20000 && I_SoundFillCount() < target; i++)
        I_Sleep(1);
}

bool AnyPlaying()
{
    I_LockAudio();
    bool playing = false;
    for (int i = 0; i < num_chan; i++)
        playing = playing || mix_chan[i]->state == CHAN_PLAYING;
    I_UnlockAudio();
    return playing;
}

int FindChannel(const sfxdef_c *def)
{
    for (int i = 0; i < num_chan; i++)
        if (mix_chan[i]->state == CHAN_PLAYING && mix_chan[i]->def == def)
            return i;
    return -1;
}

TEST(sfx_capture, EveryDefinitionAgainstFreedoom2)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    std::string capture = std::string(cwd) + "/sfx_capture.raw";
    // A buffer every 5 ms instead of every 23: faster than real time.
    krag_test::OpenDiskAudio(capture, "5");
    if (HasFatalFailure())
        return;
    sfx_volume = 19;
    quiet_factor = 1;
    gamestate = GS_TITLE;
    S_Init();

    std::vector<played_s> played;
    for (int n = 0; n < sfxdefs.GetSize(); n++)
    {
        const sfxdef_c *def = sfxdefs[n];
        while (AnyPlaying())
            WaitCallbacks(1);
        S_SoundTicker();
        WaitCallbacks(2);

        played_s p;
        p.def = def;
        // No callback runs under the lock: a short sound cannot play out
        // before its channel is read, however late this thread runs. SDL's
        // lock may be taken again by the thread that holds it, as the
        // sound system's own operations do.
        SDL_LockAudio();
        p.first_buffer = I_SoundFillCount();
        CON_TryCommand((std::string("playsound ") + def->name.GetString()).c_str());
        S_SoundTicker();

        int k = FindChannel(def);
        if (k >= 0)
        {
            const mix_channel_c *chan = mix_chan[k];
            p.freq = chan->data->freq;
            p.samples.assign(chan->data->data_left, chan->data->data_left + chan->data->length);
            p.delta = chan->delta;
            p.volume_L = chan->volume_L;
            p.volume_R = chan->volume_R;
        }
        SDL_UnlockAudio();
        ASSERT_GE(k, 0) << def->name.GetString() << " did not start";

        while (AnyPlaying())
            WaitCallbacks(1);
        played.push_back(p);
    }
    WaitCallbacks(2);
    I_ShutdownSound();
    SDL_Quit();

    std::string bytes = krag_test::ReadFile(capture);
    const int16_t *frames = reinterpret_cast<const int16_t *>(bytes.data());
    size_t frame_count = bytes.size() / 4;
    const size_t buffer = static_cast<size_t>(dev_frag_pairs);

    // The sounds lie in the capture in the order played, apart. The device
    // wrote silent buffers while it was paused, before any callback, so a
    // buffer count gives only the earliest place a sound may begin: each is
    // sought from the end of the one before.
    int silent = 0;
    size_t cursor = 0;
    for (const played_s &p : played)
    {
        // What the mixer makes of the sound alone: nearest samples, the
        // tic's volumes, the 12-bit shift.
        std::vector<int> left, right;
        for (uint64_t offset = 0; offset < (p.samples.size() << 10); offset += p.delta)
        {
            left.push_back((p.samples[offset >> 10] * p.volume_L) >> 12);
            right.push_back((p.samples[offset >> 10] * p.volume_R) >> 12);
        }
        size_t lead = 0;
        while (lead < left.size() && left[lead] == 0 && right[lead] == 0)
            lead++;

        size_t from = std::max(cursor, p.first_buffer * buffer);
        size_t first = from;
        while (first < frame_count && frames[2 * first] == 0 && frames[2 * first + 1] == 0)
            first++;

        const char *name = p.def->name.GetString();
        if (lead == left.size())
        {
            // Anything heard here would be taken for the next sound, which
            // then fails to match.
            printf("%-14s %-8s %5d Hz  silent\n", name, p.def->lump_name, p.freq);
            silent++;
            continue;
        }
        ASSERT_LT(first, frame_count) << name << " is not in the capture";
        size_t onset = first - lead;
        EXPECT_EQ(onset % buffer, 0u) << name << " begins inside a buffer";
        EXPECT_GE(onset, from) << name << " was heard before its tic";
        ASSERT_LE(onset + left.size(), frame_count) << name;
        size_t mismatches = 0;
        int peak = 0;
        for (size_t i = 0; i < left.size(); i++)
        {
            mismatches += (frames[2 * (onset + i)] != left[i]) || (frames[2 * (onset + i) + 1] != right[i]);
            peak = std::max(peak, std::abs(left[i]));
        }
        EXPECT_EQ(mismatches, 0u) << name;
        cursor = onset + left.size();
        printf("%-14s %-8s %5d Hz  at %.3f s (frame %zu), %zu frames, peak %d\n", name,
               p.def->lump_name, p.freq, onset / 44100.0, onset, left.size(), peak);
    }
    printf("%zu sounds, %d silent; capture: %s\n", played.size(), silent, capture.c_str());
    EXPECT_EQ(silent, 4);
}
}  // namespace
