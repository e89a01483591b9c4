// Sound buffers and sample gathering: allocation by layout, reuse, and
// joining mono and stereo chunks into one buffer.
#include "plib/sound_data.h"
#include "plib/sound_gather.h"

#include <gtest/gtest.h>

#include "tests/support/fatal.h"

using plib::sound_data_c;
using plib::sound_gather_c;

// Checks how sound_data_c keeps its storage and how sound_gather_c fills it. MakeChunk opens a
// request and hands out room for a number of frames; CommitChunk then keeps the frames really
// written, or DiscardChunk drops the request. Just one request may be open at a time. Finalise
// joins the committed chunks into a sound_data_c, and can be called again for the other layout
// because the chunks stay gathered.
TEST(SoundData, NewBufferIsEmpty)
{
    sound_data_c buf;
    EXPECT_EQ(buf.length, 0);
    EXPECT_EQ(buf.freq, 0);
    EXPECT_EQ(buf.mode, plib::SOUND_MODE_MONO);
    EXPECT_EQ(buf.data_left, nullptr);
    EXPECT_EQ(buf.data_right, nullptr);
    EXPECT_EQ(buf.owner, nullptr);
    EXPECT_EQ(buf.ref_count, 0);
}

TEST(SoundData, AllocateKeepsOrReplacesStorage)
{
    sound_data_c buf;
    buf.Allocate(200, plib::SOUND_MODE_MONO);
    EXPECT_EQ(buf.data_left, buf.data_right);
    short *first = buf.data_left;
    // Marks the last sample that the shorter length of 100 will still cover.
    first[99] = 1234;

    // A smaller request in the same mode keeps the block and its contents; only the length
    // changes.
    buf.Allocate(100, plib::SOUND_MODE_MONO);
    EXPECT_EQ(buf.data_left, first);
    EXPECT_EQ(buf.length, 100);
    EXPECT_EQ(buf.data_left[99], 1234);

    buf.Allocate(300, plib::SOUND_MODE_MONO);
    EXPECT_EQ(buf.length, 300);
    buf.data_left[299] = 1;

    buf.Allocate(50, plib::SOUND_MODE_SPLIT_STEREO);
    EXPECT_EQ(buf.mode, plib::SOUND_MODE_SPLIT_STEREO);
    EXPECT_NE(buf.data_left, buf.data_right);
    buf.data_right[49] = 2;

    buf.Allocate(50, plib::SOUND_MODE_INTERLEAVED);
    EXPECT_EQ(buf.data_left, buf.data_right);
    // Interleaved frames take two shorts in one block, so 50 frames end at index 99.
    buf.data_left[99] = 3;

    // An unknown mode leaves no storage but still sets the length, so length alone does not prove
    // that there is data.
    buf.Allocate(10, 7);
    EXPECT_EQ(buf.data_left, nullptr);
    EXPECT_EQ(buf.length, 10);

    buf.Allocate(10, plib::SOUND_MODE_MONO);
    buf.Free();
    EXPECT_EQ(buf.length, 0);
    EXPECT_EQ(buf.data_left, nullptr);
    EXPECT_EQ(buf.data_right, nullptr);
}

TEST(SoundGather, JoinsChunksInOrder)
{
    sound_gather_c gather;
    short *mono = gather.MakeChunk(4, false);
    mono[0] = 1, mono[1] = 2, mono[2] = 3;
    // Four frames were asked for and three written; the fourth slot is not gathered.
    gather.CommitChunk(3);

    // Sizes count frames: two stereo frames are four shorts, left before right.
    short *stereo = gather.MakeChunk(2, true);
    stereo[0] = -1, stereo[1] = 0, stereo[2] = 100, stereo[3] = 201;
    gather.CommitChunk(2);

    // An empty commit drops the request and changes nothing.
    gather.MakeChunk(8, false);
    gather.CommitChunk(0);
    gather.MakeChunk(8, true);
    gather.DiscardChunk();
    EXPECT_EQ(gather.TotalSamples(), 5);

    sound_data_c buf;
    ASSERT_TRUE(gather.Finalise(&buf, false));
    EXPECT_EQ(buf.mode, plib::SOUND_MODE_MONO);
    // (-1 + 0) >> 1 = -1, where a division by 2 would give 0; (100 + 201) >> 1 = 150.
    ASSERT_EQ(buf.length, 5);
    // Stereo frames become (left + right) >> 1, rounding down.
    EXPECT_EQ(std::vector<short>(buf.data_left, buf.data_left + 5),
              (std::vector<short>{1, 2, 3, -1, 150}));

    sound_data_c split;
    ASSERT_TRUE(gather.Finalise(&split, true));
    EXPECT_EQ(split.mode, plib::SOUND_MODE_SPLIT_STEREO);
    // Samples from the mono chunk go to both sides unchanged.
    EXPECT_EQ(std::vector<short>(split.data_left, split.data_left + 5),
              (std::vector<short>{1, 2, 3, -1, 100}));
    EXPECT_EQ(std::vector<short>(split.data_right, split.data_right + 5),
              (std::vector<short>{1, 2, 3, 0, 201}));
}

TEST(SoundGather, NothingGatheredAndMisuse)
{
    sound_gather_c gather;
    sound_data_c buf;
    EXPECT_FALSE(gather.Finalise(&buf, false));
    EXPECT_EQ(buf.data_left, nullptr);

    KRAG_EXPECT_FATAL(gather.CommitChunk(1), "Assertion 'request'");
    KRAG_EXPECT_FATAL(gather.MakeChunk(0, false), "Assertion 'max_samples > 0'");
    // Stays open for the checks below; without it CommitChunk(5) would stop at the request
    // assertion before comparing the count.
    gather.MakeChunk(4, false);
    KRAG_EXPECT_FATAL(gather.MakeChunk(4, false), "Assertion '! request'");
    KRAG_EXPECT_FATAL(gather.CommitChunk(5), "Assertion 'actual_samples <= request->num_samples'");
    KRAG_EXPECT_FATAL(gather.CommitChunk(-1), "Assertion 'actual_samples >= 0'");
}
