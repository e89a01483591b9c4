// The Mersenne twister against the published MT19937 outputs, the standard
// library's mt19937 as a second opinion, ranged draws and saved states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "plib/mtrand.h"
#include "tests/support/fatal.h"

TEST(MTRandTest, Seed5489GivesTheReferenceSequence)
{
    plib::MTRand mt;
    mt.seed(5489);
    const unsigned int first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u,
                                  545404204u, 4161255391u, 3922919429u, 949333985u,
                                  2715962298u, 1323567403u};
    for (unsigned int expected : first)
        EXPECT_EQ(mt.rand(0xFFFFFFFF), expected);

    // Far past several regenerations of the state; the 10000th word of
    // this seed is a published value.
    std::mt19937 reference(5489);
    reference.discard(10);
    for (int i = 11; i < 10000; i++)
        ASSERT_EQ(mt.rand(0xFFFFFFFF), reference()) << "word " << i;
    EXPECT_EQ(mt.rand(0xFFFFFFFF), 4123659995u);

    // The constructor's seed is the same default.
    plib::MTRand fresh;
    EXPECT_EQ(fresh.rand(0xFFFFFFFF), 3499211612u);
}

TEST(MTRandTest, OtherSeedsMatchTheStandardGenerator)
{
    for (unsigned int s : {0u, 1u, 19650218u, 0xFFFFFFFFu})
    {
        plib::MTRand mt(s);
        std::mt19937 reference(s);
        for (int i = 0; i < 2000; i++)
            ASSERT_EQ(mt.rand(0xFFFFFFFF), reference()) << "seed " << s << " word " << i;
    }
}

TEST(MTRandTest, SeedByArrayGivesTheReferenceSequence)
{
    const unsigned int key[] = {0x123, 0x234, 0x345, 0x456};
    plib::MTRand mt(1);
    mt.seed(key, 4);
    const unsigned int first[] = {1067595299u, 955945823u, 477289528u, 4107218783u,
                                  4228976476u, 3344332714u, 3355579695u, 227628506u,
                                  810200273u, 2591290167u};
    for (unsigned int expected : first)
        EXPECT_EQ(mt.rand(0xFFFFFFFF), expected);
}

// The ranged draw masks each word to the bits of n and rejects values
// above n, so its results are a filtered copy of the raw words.
TEST(MTRandTest, RangedDrawsMaskAndRejectRawWords)
{
    for (unsigned int n : {0u, 1u, 5u, 7u, 8u, 1000u, 0x7FFFFFFFu, 0x80000000u})
    {
        unsigned int mask = 0;
        while (mask < n)
            mask = mask * 2 + 1;

        plib::MTRand mt(77);
        std::mt19937 reference(77);
        for (int i = 0; i < 500; i++)
        {
            unsigned int value;
            do
                value = reference() & mask;
            while (value > n);
            ASSERT_EQ(mt.rand(n), value) << "n " << n << " draw " << i;
        }
    }
}

TEST(MTRandTest, SavedStateContinuesTheSequence)
{
    // 624 draws leave no word, so the restored generator must regenerate.
    const struct
    {
        int drawn;
        unsigned int left;
    } cases[] = {{0, 624}, {1, 623}, {100, 524}, {623, 1}, {624, 0}, {625, 623}};
    for (const auto &k : cases)
    {
        int drawn = k.drawn;
        plib::MTRand mt(4357);
        for (int i = 0; i < drawn; i++)
            mt.rand(0xFFFFFFFF);

        std::vector<unsigned int> saved(plib::MTRand::SAVE_WORDS);
        mt.save(saved.data());
        EXPECT_EQ(saved[624], k.left) << drawn;

        plib::MTRand copy(1);
        copy.load(saved.data());
        for (int i = 0; i < 1300; i++)
            ASSERT_EQ(copy.rand(0xFFFFFFFF), mt.rand(0xFFFFFFFF)) << drawn << " + " << i;
    }
}

TEST(MTRandTest, LoadRefusesACountBeyondTheState)
{
    plib::MTRand mt;
    std::vector<unsigned int> saved(plib::MTRand::SAVE_WORDS);
    mt.save(saved.data());
    saved[624] = 625;
    KRAG_EXPECT_FATAL(mt.load(saved.data()), "Assertion 'in[N] <= static_cast<unsigned int>(N)'");
}
