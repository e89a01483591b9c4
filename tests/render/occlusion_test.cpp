// The occlusion buffer: merging and wrapping cases, the half-turn check,
// and thousands of random sets and tests against a plain interval-set model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "src/render/r_occlude.h"
#include "tests/support/fatal.h"

namespace
{
// Checks the angle occlusion buffer through its clear, set and test calls. The buffer is shared
// state, so the fixture clears it before each test and a test sees just the ranges it sets itself.
// Hand-picked cases pin down merging, wrapping and partial cover; then a plain list of ranges is
// fed the same random sets and must give the same answers.
class occlusion : public testing::Test
{
protected:
    void SetUp() override { RGL_1DOcclusionClear(); }
};

TEST_F(occlusion, TouchingRangesMergeAndRangesOneApartDoNot)
{
    RGL_1DOcclusionSet(10, 20);
    RGL_1DOcclusionSet(21, 30);
    EXPECT_TRUE(RGL_1DOcclusionTest(10, 20));
    EXPECT_TRUE(RGL_1DOcclusionTest(21, 30));
    // Two ranges: no single one covers a span across the gap of no angles.
    EXPECT_FALSE(RGL_1DOcclusionTest(20, 21));

    // 20 lies in the first range and 21 to 25 in the second, so this set joins both into 10 to 30.
    RGL_1DOcclusionSet(20, 25);
    EXPECT_TRUE(RGL_1DOcclusionTest(10, 30));
    EXPECT_FALSE(RGL_1DOcclusionTest(9, 30));
    EXPECT_FALSE(RGL_1DOcclusionTest(10, 31));

    RGL_1DOcclusionSet(31, 40);
    RGL_1DOcclusionSet(40, 50);
    EXPECT_TRUE(RGL_1DOcclusionTest(31, 50));
    EXPECT_FALSE(RGL_1DOcclusionTest(30, 31));
}

TEST_F(occlusion, ASetSwallowsEveryRangeItReaches)
{
    RGL_1DOcclusionSet(100, 110);
    RGL_1DOcclusionSet(200, 210);
    RGL_1DOcclusionSet(300, 310);
    RGL_1DOcclusionSet(50, 60);
    // Starts inside 100 to 110 and ends inside 300 to 310, so the merged range takes their outer
    // ends, 100 to 310.
    RGL_1DOcclusionSet(105, 305);
    EXPECT_TRUE(RGL_1DOcclusionTest(100, 310));
    EXPECT_FALSE(RGL_1DOcclusionTest(60, 100));
    EXPECT_TRUE(RGL_1DOcclusionTest(50, 60));
}

TEST_F(occlusion, RangesWrapThroughZero)
{
    // A low end above the high end runs up through 0xFFFFFFFF and on from 0; the length,
    // 0x20000000, is still under half a turn.
    RGL_1DOcclusionSet(0xF0000000u, 0x10000000u);
    EXPECT_TRUE(RGL_1DOcclusionTest(0, 0x10000000u));
    EXPECT_TRUE(RGL_1DOcclusionTest(0xF0000000u, 0xFFFFFFFFu));
    EXPECT_TRUE(RGL_1DOcclusionTest(0xF8000000u, 0x08000000u));
    EXPECT_FALSE(RGL_1DOcclusionTest(0xE8000000u, 0x08000000u));
    EXPECT_FALSE(RGL_1DOcclusionTest(0xF8000000u, 0x18000000u));
}

TEST_F(occlusion, PartlyCoveredIsNotCovered)
{
    RGL_1DOcclusionSet(1000, 2000);
    EXPECT_FALSE(RGL_1DOcclusionTest(500, 1500));
    EXPECT_FALSE(RGL_1DOcclusionTest(1500, 2500));
    EXPECT_FALSE(RGL_1DOcclusionTest(3000, 4000));
    EXPECT_TRUE(RGL_1DOcclusionTest(1200, 1300));
}

TEST_F(occlusion, ClearingEmptiesTheBuffer)
{
    RGL_1DOcclusionSet(10, 20);
    RGL_1DOcclusionClear();
    EXPECT_FALSE(RGL_1DOcclusionTest(10, 20));
    RGL_1DOcclusionSet(30, 40);
    EXPECT_TRUE(RGL_1DOcclusionTest(30, 40));
    EXPECT_FALSE(RGL_1DOcclusionTest(10, 20));
}

TEST_F(occlusion, SpansOfHalfATurnOrMoreAreFatal)
{
    const char *OCC_CHECK = "Assertion '(angle_t)(high - low) < ANG180' failed";
    // The limit itself is refused: 0x80000000 - 0 is not below ANG180.
    KRAG_EXPECT_FATAL(RGL_1DOcclusionSet(0, 0x80000000u), OCC_CHECK);
    KRAG_EXPECT_FATAL(RGL_1DOcclusionTest(0x10, 0x90000000u), OCC_CHECK);
}

// The model: disjoint inclusive ranges sorted by their low end; a new
// range merges with every range it overlaps or touches at one angle.
class interval_model_c
{
public:
    // A wrapping range is stored as two pieces split at zero, so Insert and Covered can compare
    // plain numbers with low <= high.
    void Set(angle_t low, angle_t high)
    {
        if (low > high)
        {
            Insert(low, 0xFFFFFFFFu);
            Insert(0, high);
        }
        else
            Insert(low, high);
    }

    bool Test(angle_t low, angle_t high) const
    {
        if (low > high)
            return Covered(low, 0xFFFFFFFFu) && Covered(0, high);
        return Covered(low, high);
    }

private:
    std::vector<std::pair<angle_t, angle_t>> ranges;

    // One pass is enough although low and high grow on the way: the stored ranges are disjoint, so
    // growing to the ends of one cannot reach another. With 10 to 20 and 21 to 30 stored,
    // inserting 20 to 25 first becomes 10 to 25, then 10 to 30.
    void Insert(angle_t low, angle_t high)
    {
        std::vector<std::pair<angle_t, angle_t>> kept;
        for (const auto &r : ranges)
        {
            if (r.second < low || r.first > high)
                kept.push_back(r);
            else
            {
                low = std::min(low, r.first);
                high = std::max(high, r.second);
            }
        }
        kept.emplace_back(low, high);
        std::sort(kept.begin(), kept.end());
        ranges = kept;
    }

    bool Covered(angle_t low, angle_t high) const
    {
        for (const auto &r : ranges)
            if (r.first <= low && high <= r.second)
                return true;
        return false;
    }
};

TEST_F(occlusion, RandomSetsAndTestsMatchTheIntervalModel)
{
    std::mt19937 rng(20261227);
    // Small spans on a coarse grid make touching and one-apart ranges
    // common; some rounds work near 0 so that wrapping is common too.
    for (int round = 0; round < 400; round++)
    {
        RGL_1DOcclusionClear();
        interval_model_c model;
        bool near_zero = (round % 3 == 0);
        // Picks reach 63 * 97 + 2 = 6113 above the base, and 0xFFFFF000 is 4096 short of zero, so
        // these rounds give angles on both sides of it.
        angle_t base = near_zero ? 0xFFFFF000u : 0x100000u;
        auto pick = [&]() { return (angle_t)(base + (rng() % 64) * 97 + rng() % 3); };

        int sets = 1 + (int)(rng() % 24);
        for (int i = 0; i < sets; i++)
        {
            angle_t low = pick();
            // At most 599 above low, so the half-turn check cannot fire.
            angle_t high = low + (angle_t)(rng() % 600);
            RGL_1DOcclusionSet(low, high);
            model.Set(low, high);

            for (int t = 0; t < 20; t++)
            {
                angle_t a = pick();
                angle_t b = a + (angle_t)(rng() % 400);
                ASSERT_EQ(RGL_1DOcclusionTest(a, b), model.Test(a, b))
                    << "round " << round << " set " << i << " test [" << a << ", " << b << "]";
            }
        }
    }
}
}
