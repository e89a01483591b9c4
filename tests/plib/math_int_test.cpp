// The integer square root against floor(sqrt) over the whole int range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "plib/math_int.h"
#include "tests/support/fatal.h"

namespace
{
int FloorSqrt(long long n)
{
    return static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
}
}

TEST(IntSqrtTest, KnownValues)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 2},
                            {15, 3}, {16, 4}, {24, 4}, {1000000, 1000},
                            {2147395599, 46339}, {2147395600, 46340},
                            {2147483647, 46340}};
    for (const auto &c : cases)
        EXPECT_EQ(plib::int_sqrt(c[0]), c[1]) << c[0];
}

// Newton's steps alternate for some n near a square; the squares and their
// neighbours are where a wrong final correction shows.
TEST(IntSqrtTest, MatchesFloorOfSqrtOverAWideRange)
{
    for (int n = 0; n < (1 << 20); n++)
        ASSERT_EQ(plib::int_sqrt(n), FloorSqrt(n)) << n;

    for (long long k = 2; k <= 46340; k++)
        for (long long n = k * k - 1; n <= k * k + 1 && n <= INT_MAX; n++)
            ASSERT_EQ(plib::int_sqrt(static_cast<int>(n)), FloorSqrt(n)) << n;

    for (long long n = 1 << 20; n <= INT_MAX; n += 997)
        ASSERT_EQ(plib::int_sqrt(static_cast<int>(n)), FloorSqrt(n)) << n;

    // The largest values take the most steps from their start at n / 2.
    for (long long n = INT_MAX - 100000; n <= INT_MAX; n++)
        ASSERT_EQ(plib::int_sqrt(static_cast<int>(n)), FloorSqrt(n)) << n;
}

TEST(IntSqrtTest, NegativeIsFatal)
{
    KRAG_EXPECT_FATAL(plib::int_sqrt(-1), "plib::int_sqrt : Negative value!\n");
    KRAG_EXPECT_FATAL(plib::int_sqrt(INT_MIN), "plib::int_sqrt : Negative value!\n");
}
