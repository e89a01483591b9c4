// The mixer called directly on a device format of the test's own, one run
// of each table per format: ends and loops inside a callback, silent
// channels that hold their place, pausing, the music queue's joins and
// underruns, clipping and the step computation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "plib/sound_data.h"
#include "src/sound/s_mixer.h"
#include "src/sound/s_music.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/fatal.h"

namespace
{
// Calls S_MixAllChannels directly on a byte buffer, without a device or an audio thread, and reads
// the bytes back as samples. Each MixerTest runs once per entry of the format table: SetUp fixes
// the device format and creates the channels and the queue, Play fills in a channel by hand, and
// Mix performs one callback. Sounds are made at the device's rate, so one frame uses one sample
// and the expected positions are exact. The channels, the queue and the device format are globals,
// so TearDown has to undo them.
struct format_s
{
    int bits;
    bool is_signed;
    bool stereo;
};

// Not every combination is listed, but each width appears both signed and unsigned, and both
// stereo and mono.
const format_s formats[] = {
    { 16, true, true },
    { 16, false, true },
    { 8, true, false },
    { 8, false, true },
    { 16, true, false },
};

// Frames in one callback. Expected positions are worked out from it: a 300-sample sound has 300 -
// 256 = 44 samples left for the second call.
constexpr int FRAG = 256;

class MixerTest : public testing::TestWithParam<format_s>
{
protected:
    void SetUp() override
    {
        const format_s &f = GetParam();
        krag_test::SetDeviceFormat(11025, f.bits, f.stereo, f.is_signed, FRAG);
        sfxpaused = false;
        music_volume = 19;
        S_InitChannels(MIN_CHANNELS);
        S_QueueInit();
        // The queue starts silent so that it adds nothing to the effect tests; the music tests
        // raise it to 4096 themselves.
        queue_chan->volume_L = queue_chan->volume_R = 0;
    }
    void TearDown() override
    {
        S_QueueShutdown();
        // The sounds belong to the fixture, so the channels must let go of them before they are
        // freed.
        for (int i = 0; i < num_chan; i++)
            mix_chan[i]->data = nullptr;  // the test's own buffers
        S_FreeChannels();
        sfxpaused = false;
    }

    // A mono sound of `count` samples of one value at the device's rate.
    plib::sound_data_c *Sound(int count, short value)
    {
        sounds.push_back(std::make_unique<plib::sound_data_c>());
        plib::sound_data_c *s = sounds.back().get();
        s->Allocate(count, plib::SOUND_MODE_MONO);
        s->freq = dev_freq;
        // High enough that the count stays well above zero however often a test's channels let go
        // of the sound.
        s->ref_count = 1000;
        for (int i = 0; i < count; i++)
            s->data_left[i] = value;
        return s;
    }
    mix_channel_c *Play(int k, plib::sound_data_c *s, int volume, int category = 0)
    {
        mix_channel_c *chan = mix_chan[k];
        chan->state = CHAN_PLAYING;
        chan->data = s;
        chan->category = category;
        chan->offset = 0;
        // Offsets and lengths are fixed point with 10 fraction bits, so 100 samples become 102400.
        chan->length = static_cast<uint32_t>(s->length) << 10;
        // A volume of 4096 leaves the level unchanged: a sample of 16384 is expected to come out
        // as 16384.
        chan->volume_L = chan->volume_R = volume;
        chan->loop = false;
        // The step depends on the sound's rate, so the data must already be set.
        chan->ComputeDelta();
        return chan;
    }

    // One callback; the left (or only) channel of every frame, on the
    // 16-bit scale (an 8-bit device gives the top byte).
    std::vector<int> Mix(int frames = FRAG)
    {
        int bytes = frames * dev_bytes_per_sample;
        // The filler is not silence in any of the formats, so bytes the mixer fails to write show
        // up as wrong values.
        std::vector<unsigned char> stream(bytes, 0xAA);
        S_MixAllChannels(stream.data(), bytes);
        std::vector<int> left;
        int step = dev_stereo ? 2 : 1;
        // The index counts samples, not bytes; in stereo it moves by two and so skips the right
        // side.
        for (int i = 0; i < frames * step; i += step)
        {
            int v;
            if (dev_bits == 16)
            {
                int raw = stream[2 * i] | (stream[2 * i + 1] << 8);
                // Unsigned output has its zero at 0x8000, which is taken off so that all formats
                // compare alike.
                v = dev_signed ? static_cast<int16_t>(raw) : raw - 0x8000;
            }
            else
            {
                int raw = stream[i];
                v = dev_signed ? static_cast<int8_t>(raw) : raw - 0x80;
            }
            left.push_back(v);
        }
        return left;
    }
    // A 16-bit level as the device shows it.
    static int Level(int v16) { return dev_bits == 16 ? v16 : (v16 >> 8); }

    // Channels keep raw pointers to these sounds. Holding each through a unique_ptr leaves its
    // address unchanged when the vector grows.
    std::vector<std::unique_ptr<plib::sound_data_c>> sounds;
};

TEST_P(MixerTest, EndsAndLoopsInsideACallback)
{
    mix_channel_c *once = Play(0, Sound(100, 16384), 4096);
    std::vector<int> out = Mix();
    EXPECT_EQ(out[0], Level(16384));
    EXPECT_EQ(out[99], Level(16384));
    EXPECT_EQ(out[100], 0);
    EXPECT_EQ(out[255], 0);
    EXPECT_EQ(once->state, CHAN_FINISHED);

    mix_channel_c *twice = Play(1, Sound(100, -8192), 4096);
    // The flag buys one repeat and is cleared by it: 100 samples play twice, filling frames 0 to
    // 199, and then the channel finishes.
    twice->loop = true;
    out = Mix();
    EXPECT_EQ(out[0], Level(-8192));
    EXPECT_EQ(out[199], Level(-8192));
    EXPECT_EQ(out[200], 0);
    EXPECT_EQ(twice->state, CHAN_FINISHED);
    EXPECT_FALSE(twice->loop);

    // A sound longer than the buffer goes on where it stopped.
    mix_channel_c *longer = Play(2, Sound(300, 4096), 4096);
    Mix();
    EXPECT_EQ(longer->offset, 256u << 10);
    out = Mix();
    EXPECT_EQ(out[43], Level(4096));
    EXPECT_EQ(out[44], 0);
    EXPECT_EQ(longer->state, CHAN_FINISHED);
}

TEST_P(MixerTest, SilentChannelsAndPauseHoldTheirPlace)
{
    // At volume 0 the channel is not advanced at all, so its offset must still be 0 after a whole
    // callback.
    mix_channel_c *quiet = Play(0, Sound(1000, 10000), 0);
    mix_channel_c *monster = Play(1, Sound(1000, 2048), 4096, 4);
    mix_channel_c *menu = Play(2, Sound(1000, 1024), 4096, 0);
    plib::sound_data_c *music = S_QueueGetFreeBuffer(1000, plib::SOUND_MODE_MONO);
    for (int i = 0; i < 1000; i++)
        music->data_left[i] = 512;
    S_QueueAddBuffer(music, dev_freq);
    queue_chan->volume_L = queue_chan->volume_R = 4096;

    std::vector<int> out = Mix();
    EXPECT_EQ(quiet->offset, 0u);
    // The levels add up to 3584. Each is a multiple of 256, so the 8-bit formats lose nothing and
    // expect exactly 14.
    EXPECT_EQ(out[0], Level(2048 + 1024 + 512));

    sfxpaused = true;
    out = Mix();
    EXPECT_EQ(out[0], Level(1024 + 512));
    // Pausing stops the category 4 channel at 256 samples, while category 0 and the music move on
    // to 512.
    EXPECT_EQ(monster->offset, 256u << 10);
    EXPECT_EQ(menu->offset, 512u << 10);
    EXPECT_EQ(queue_chan->offset, 512u << 10);
}

TEST_P(MixerTest, QueueJoinsWithoutAGapAndRestartsAfterAnUnderrun)
{
    queue_chan->volume_L = queue_chan->volume_R = 4096;
    // Two buffers of 150 against 256 frames: the first callback takes all of one and 106 samples
    // of the other, leaving 44 for the next.
    for (short value : { 1000, 3000 })
    {
        plib::sound_data_c *buf = S_QueueGetFreeBuffer(150, plib::SOUND_MODE_MONO);
        ASSERT_NE(buf, nullptr);
        for (int i = 0; i < 150; i++)
            buf->data_left[i] = value;
        S_QueueAddBuffer(buf, dev_freq);
    }
    EXPECT_EQ(S_QueuePlayingCount(), 2);

    std::vector<int> out = Mix();
    EXPECT_EQ(out[149], Level(1000));
    EXPECT_EQ(out[150], Level(3000));
    EXPECT_EQ(out[255], Level(3000));
    EXPECT_EQ(S_QueuePlayingCount(), 1);

    out = Mix();
    EXPECT_EQ(out[43], Level(3000));
    EXPECT_EQ(out[44], 0);
    EXPECT_EQ(queue_chan->state, CHAN_FINISHED);
    EXPECT_EQ(S_QueuePlayingCount(), 0);

    // The next buffer starts the queue again.
    plib::sound_data_c *buf = S_QueueGetFreeBuffer(10, plib::SOUND_MODE_MONO);
    for (int i = 0; i < 10; i++)
        buf->data_left[i] = 2000;
    S_QueueAddBuffer(buf, dev_freq);
    // Adding a buffer is enough to restart a queue that ran dry; no separate start call is made.
    EXPECT_EQ(queue_chan->state, CHAN_PLAYING);
    out = Mix();
    EXPECT_EQ(out[9], Level(2000));
    EXPECT_EQ(out[10], 0);

    // All 16 buffers are taken: the queue is full.
    std::vector<plib::sound_data_c *> held;
    // A null result ends the loop. Reaching 16 also shows that the three buffers played above went
    // back to the free ones.
    while (plib::sound_data_c *b = S_QueueGetFreeBuffer(10, plib::SOUND_MODE_MONO))
        held.push_back(b);
    EXPECT_EQ(held.size(), 16u);
    for (plib::sound_data_c *b : held)
        S_QueueReturnBuffer(b);
    S_QueueStop();
    EXPECT_EQ(queue_chan->state, CHAN_FINISHED);
}

TEST_P(MixerTest, InterleavedMusicKeepsItsSides)
{
    if (!dev_stereo)
        GTEST_SKIP() << "interleaved music is made for stereo devices only";
    queue_chan->volume_L = queue_chan->volume_R = 4096;
    plib::sound_data_c *buf = S_QueueGetFreeBuffer(300, plib::SOUND_MODE_INTERLEAVED);
    // One interleaved frame takes two entries, left at the even index and right at the odd, so 300
    // frames fill 600.
    for (int i = 0; i < 300; i++)
    {
        buf->data_left[2 * i] = 1000;
        buf->data_left[2 * i + 1] = -7000;
    }
    S_QueueAddBuffer(buf, dev_freq);
    int bytes = FRAG * dev_bytes_per_sample;
    std::vector<unsigned char> stream(bytes);
    S_MixAllChannels(stream.data(), bytes);
    if (dev_bits == 16)
    {
        // Both sides are read straight from the stream, since Mix returns only the left. Unsigned
        // -7000 is stored as 32768 - 7000 = 25768, and taking off the bias restores it.
        int bias = dev_signed ? 0 : 0x8000;
        EXPECT_EQ(static_cast<int16_t>((stream[0] | (stream[1] << 8)) - bias), 1000);
        EXPECT_EQ(static_cast<int16_t>((stream[2] | (stream[3] << 8)) - bias), -7000);
    }
    else
    {
        int bias = dev_signed ? 0 : 0x80;
        EXPECT_EQ(static_cast<int8_t>(stream[0] - bias), 1000 >> 8);
        // The shift rounds down, so -7000 becomes -28, not -27.
        EXPECT_EQ(static_cast<int8_t>(stream[1] - bias), -7000 >> 8);
    }
}

TEST_P(MixerTest, SumsClipAtTheFormatsLimits)
{
    // Four full-scale sounds sum to 131068, far past the 16-bit limit, and must stop at the top
    // instead of wrapping round. This needs at least four channels.
    for (int k = 0; k < 4; k++)
        Play(k, Sound(1000, 32767), 4096);
    EXPECT_EQ(Mix()[0], dev_bits == 16 ? 32767 : 127);
    // Playing on the same four channels replaces the positive sounds, which would otherwise still
    // be running and cancel the negative ones.
    for (int k = 0; k < 4; k++)
        Play(k, Sound(1000, -32768), 4096);
    EXPECT_EQ(Mix()[0], dev_bits == 16 ? -32768 : -128);
}

TEST_P(MixerTest, SilenceInTheDevicesFormat)
{
    int bytes = FRAG * dev_bytes_per_sample;
    std::vector<unsigned char> stream(bytes, 0xAA);
    S_MixAllChannels(stream.data(), bytes);
    if (dev_bits == 16)
    {
        // Unsigned silence is the middle of the range, not zero. Checking the last sample as well
        // shows that the buffer is filled to its end.
        int expected = dev_signed ? 0x0000 : 0x8000;
        EXPECT_EQ(stream[0] | (stream[1] << 8), expected);
        EXPECT_EQ(stream[bytes - 2] | (stream[bytes - 1] << 8), expected);
    }
    else
    {
        EXPECT_EQ(stream[0], dev_signed ? 0x00 : 0x80);
        EXPECT_EQ(stream[bytes - 1], dev_signed ? 0x00 : 0x80);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MixerTest, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<format_s> &info) {
                             // Builds names such as S16Stereo or U8Stereo. GoogleTest needs them
                             // unique, so a new format must differ in at least one of these three
                             // parts.
                             return std::string(info.param.is_signed ? "S" : "U") +
                                    std::to_string(info.param.bits) +
                                    (info.param.stereo ? "Stereo" : "Mono");
                         });

TEST(MixerDelta, NearTheDeviceRateNoResampling)
{
    // A step of 1024 is one source sample per device frame. 22200 on 22050 is close enough to
    // count as equal, while 22300 is not and gives 22300 * 1024 / 22050 = 1035. Fractions are
    // dropped: 4000 on 44100 is 92.9 and becomes 92.
    struct
    {
        int sound, device;
        uint32_t delta;
    } cases[] = {
        { 22050, 22050, 1024 }, { 22200, 22050, 1024 }, { 22300, 22050, 1035 },
        { 11025, 44100, 256 },  { 22050, 44100, 512 },  { 44000, 44100, 1024 },
        { 4000, 44100, 92 },
    };
    plib::sound_data_c data;
    mix_channel_c chan;
    chan.data = &data;
    for (const auto &c : cases)
    {
        dev_freq = c.device;
        data.freq = c.sound;
        chan.ComputeDelta();
        EXPECT_EQ(chan.delta, c.delta) << c.sound << " on " << c.device;
    }
    // The data is a local object the channel does not own, so it is detached before the channel is
    // destroyed.
    chan.data = nullptr;
}

TEST(MixerFatal, InterleavedDataOnAMonoDevice)
{
    krag_test::SetDeviceFormat(11025, 16, false, true, FRAG);
    S_InitChannels(MIN_CHANNELS);
    plib::sound_data_c music;
    music.Allocate(100, plib::SOUND_MODE_INTERLEAVED);
    music.freq = 11025;
    music.ref_count = 1;
    mix_channel_c *chan = mix_chan[0];
    chan->state = CHAN_PLAYING;
    chan->data = &music;
    chan->length = 100 << 10;
    // Silent channels are not advanced, as tested above, so the channel needs some volume for its
    // data to be mixed at all.
    chan->volume_L = 100;
    chan->ComputeDelta();
    // A 16-bit mono frame takes two bytes.
    std::vector<unsigned char> stream(FRAG * 2);
    KRAG_EXPECT_FATAL(S_MixAllChannels(stream.data(), FRAG * 2),
                      "INTERNAL ERROR: tried to mix an interleaved buffer in MONO mode.\n");
    chan->data = nullptr;
    S_FreeChannels();
}
}  // namespace
