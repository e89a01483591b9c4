// Mixes 64 and 128 channels of freedoom2's sounds into 1024-frame 44100 Hz
// stereo buffers and prints the time per frame and the share of a
// buffer's real-time period that mixing takes.
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include "plib/sound_data.h"
#include "qsl/sounds.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_sound.h"
#include "src/sound/s_cache.h"
#include "src/sound/s_mixer.h"
#include "src/engine/w_wad.h"

// Keeps a fixed number of mixer channels busy with the IWAD's own sounds and times only the calls
// that mix them. The WAD has to be loaded and the device globals filled in before the sounds are
// decoded, and the one decoded set then serves both runs. Each run sets up its channels, mixes its
// buffers back to back without waiting for playback, prints its figures and frees the channels.
static const char *IWAD = "/usr/share/games/doom/freedoom2.wad";
static constexpr int FRAMES = 1024;
// At 1024 frames each, 4000 buffers come to 4,096,000 frames, about 93 seconds of sound at 44100
// Hz.
static constexpr int CALLBACKS = 4000;

// Every playable sound lump of the IWAD, decoded by the cache.
static std::vector<plib::sound_data_c *> LoadSounds()
{
    std::vector<plib::sound_data_c *> sounds;
    for (int lump = 0; lump < numlumps; lump++)
    {
        const char *name = W_GetLumpName(lump);
        // A Doom sound lump opens with an 8-byte header, so one of 8 bytes or fewer has no samples
        // to mix.
        if (strncmp(name, "DS", 2) != 0 || W_LumpLength(lump) <= 8)
            continue;
        sfxdef_c *def = new sfxdef_c;
        def->name.Set(name);
        snprintf(def->lump_name, sizeof(def->lump_name), "%s", name);
        sfxdefs.Append(def);
        sounds.push_back(S_CacheLoad(def));
    }
    return sounds;
}

static void Start(mix_channel_c *chan, plib::sound_data_c *data, int volume)
{
    chan->state = CHAN_PLAYING;
    chan->data = data;
    chan->category = 4;
    chan->offset = 0;
    // The length carries 10 fractional bits: 11025 samples become 11289600. In 32 bits that leaves
    // room for just under 4194304 samples.
    chan->length = static_cast<uint32_t>(data->length) << 10;
    chan->volume_L = volume;
    chan->volume_R = volume / 2 + 1;
    chan->ComputeDelta();
}

static void Run(int channels, const std::vector<plib::sound_data_c *> &sounds)
{
    S_InitChannels(channels);
    // Sounds repeat when there are fewer of them than channels. Volumes differ by channel: with 64
    // channels the left side runs from 300 to 363, the right from 151 to 182.
    for (int i = 0; i < channels; i++)
        Start(mix_chan[i], sounds[i % sounds.size()], 300 + i);

    std::vector<int16_t> stream(FRAMES * 2);
    double total_ns = 0;
    for (int n = 0; n < CALLBACKS; n++)
    {
        // Finished sounds start again, outside the timed part.
        for (int i = 0; i < channels; i++)
            if (mix_chan[i]->state != CHAN_PLAYING)
                Start(mix_chan[i], sounds[(i + n) % sounds.size()], 300 + i);

        auto t0 = std::chrono::steady_clock::now();
        // The size is in bytes: 1024 frames of two 16-bit samples make 4096, exactly what stream
        // holds.
        S_MixAllChannels(stream.data(), FRAMES * 4);
        auto t1 = std::chrono::steady_clock::now();
        total_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }

    double per_frame = total_ns / (static_cast<double>(CALLBACKS) * FRAMES);
    // 1024 frames last about 23.22 ms, so a mean mixing time of 0.232 ms prints as about 1%.
    double period_ns = FRAMES * 1e9 / 44100.0;
    double share = 100.0 * (total_ns / CALLBACKS) / period_ns;
    printf("%3d channels: %.2f ns per frame, %.3f%% of a buffer's real-time period\n", channels,
           per_frame, share);

    // Channels can share a sound, and the next run plays the same set, so each channel lets go of
    // its data before it is freed.
    for (int i = 0; i < channels; i++)
        mix_chan[i]->data = nullptr;
    S_FreeChannels();
}

int main()
{
    // The converted DeHackEd lump goes to a directory of our own.
    char dir[] = "/tmp/mixer_bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    cache_dir = dir;
    W_AddRawFilename(IWAD, FILEKIND_IWAD);
    W_InitMultipleFiles();

    // No audio device is opened here, so the output format is set by hand. It must agree with the
    // buffer in Run: two channels of 2 bytes give 4 bytes per frame.
    nosound = false;
    dev_freq = 44100;
    dev_bits = 16;
    dev_signed = true;
    dev_stereo = true;
    dev_bytes_per_sample = 4;
    dev_frag_pairs = FRAMES;

    std::vector<plib::sound_data_c *> sounds = LoadSounds();
    printf("%zu sounds of %s\n", sounds.size(), IWAD);
    Run(64, sounds);
    Run(128, sounds);
    std::filesystem::remove_all(dir);
    return 0;
}
