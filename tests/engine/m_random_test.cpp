// The table random sequences: start values, the step growth of the play
// sequence, its saved state and which chance tests draw a value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "src/engine/m_random.h"

namespace
{
// The play sequence at its start: index 0, step 1.
void ResetPlay()
{
    P_WriteRandomState(1 * 256 + 0);
}

// The table index the miscellaneous sequence stands at, found by matching
// a run of draws against the table (its state cannot be set).
int MiscIndex()
{
    std::vector<int> drawn(300);
    for (int &d : drawn)
        d = M_Random();
    int found = -1;
    for (int start = 0; start < 256; start++)
    {
        bool match = true;
        for (size_t i = 0; i < drawn.size() && match; i++)
            match = drawn[i] == rndtable[(start + i) & 0xFF];
        if (match)
        {
            EXPECT_EQ(found, -1) << "two offsets match";
            found = start;
        }
    }
    EXPECT_NE(found, -1) << "the draws do not walk the table by one";
    return (found + 299) & 0xFF;
}

// The next draws continue the miscellaneous walk from `index`.
void ExpectMiscFollows(int index)
{
    for (int i = 1; i <= 16; i++)
        ASSERT_EQ(M_Random(), rndtable[(index + i) & 0xFF]) << i;
}
}

// A death-test child re-runs the program, so it sees both sequences exactly
// as a new process starts them.
TEST(RandomTest, FreshProcessStartsBothSequencesAtTheTableStart)
{
    EXPECT_EXIT(
        {
            bool ok = P_Random() == 8 && P_Random() == 109 && P_Random() == 220 &&
                      M_Random() == 8 && M_Random() == 109;
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RandomTest, PlayStepGrowsBy94AtIndexZero)
{
    ResetPlay();
    for (int i = 1; i < 256; i++)
        ASSERT_EQ(P_Random(), rndtable[i]) << i;
    EXPECT_EQ(P_Random(), 0);  // the 256th lands on index 0
    EXPECT_EQ(P_ReadRandomState(), 95 * 256 + 0);
    EXPECT_EQ(P_Random(), 135);  // index 95

    // An odd step visits every index once per pass; the next pass steps 189.
    for (int k = 2; k <= 256; k++)
        ASSERT_EQ(P_Random(), rndtable[(95 * k) & 0xFF]) << k;
    EXPECT_EQ(P_ReadRandomState(), 189 * 256 + 0);
    EXPECT_EQ(P_Random(), rndtable[189]);
}

TEST(RandomTest, SavedStateRestoresTheSequence)
{
    ResetPlay();
    for (int i = 0; i < 256; i++)
        P_Random();
    int saved = P_ReadRandomState();
    EXPECT_EQ(saved, 24320);

    std::vector<int> first;
    for (int i = 0; i < 600; i++)
        first.push_back(P_Random());
    P_WriteRandomState(saved);
    for (int i = 0; i < 600; i++)
        ASSERT_EQ(P_Random(), first[i]) << i;

    // The step byte comes out odd whatever was stored, and only 16 bits count.
    P_WriteRandomState(0x0A05);
    EXPECT_EQ(P_ReadRandomState(), 0x0B05);
    EXPECT_EQ(P_Random(), rndtable[16]);
    P_WriteRandomState(0x7FFF0A05);
    EXPECT_EQ(P_ReadRandomState(), 0x0B05);
    P_WriteRandomState(-1);
    EXPECT_EQ(P_ReadRandomState(), 0xFFFF);
}

TEST(RandomTest, NegPosIsFirstMinusSecond)
{
    ResetPlay();
    EXPECT_EQ(P_RandomNegPos(), 8 - 109);
    EXPECT_EQ(P_RandomNegPos(), 220 - 222);
}

TEST(RandomTest, PlayChanceTestsDrawOnlyWhenUndecided)
{
    ResetPlay();
    EXPECT_FALSE(P_RandomTest(0));
    EXPECT_FALSE(P_RandomTest(-3));
    EXPECT_TRUE(P_RandomTest(1));
    EXPECT_TRUE(P_RandomTest(7));
    EXPECT_EQ(P_ReadRandomState(), 256);  // nothing drawn

    // The next values are 8 and 109: the chance must exceed value / 255.
    EXPECT_FALSE(P_RandomTest(8 * 0.003921569f));
    EXPECT_TRUE(P_RandomTest(109 * 0.003921569f + 1e-6f));
    EXPECT_EQ(P_ReadRandomState(), 256 + 2);
}

TEST(RandomTest, MiscSequenceWalksByOneAndItsTestsDrawLikePlay)
{
    int index = MiscIndex();
    EXPECT_FALSE(M_RandomTest(0));
    EXPECT_TRUE(M_RandomTest(1));
    ExpectMiscFollows(index);  // nothing drawn
    index += 16;

    M_RandomTest(0.5f);
    ExpectMiscFollows(index + 1);  // one drawn

    // The play sequence is untouched by the miscellaneous one.
    ResetPlay();
    M_Random();
    EXPECT_EQ(P_Random(), 8);
}
