// The builder's shared helpers: direction angles, whose shortcuts must give
// the very bits the arc tangent gives, since tips, sorting and the stored
// seg angles compare them; and the clearing of records taken from a pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "nodix/src/system.h"

namespace
{
double ArcTangentAngle(double dx, double dy)
{
    double angle = atan2(dy, dx) * 57.29577951308232;
    return angle < 0 ? angle + 360.0 : angle;
}

bool SameBits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

TEST(NodixSystem, HorizontalAnglesAreTheArcTangentsOwn)
{
    const double lengths[] = {1.0, 64.0, 0.0078125, 3.5e-7, 32767.0, 65535.5};
    for (double length : lengths)
        for (double dx : {length, -length})
            for (double dy : {0.0, -0.0})
                EXPECT_TRUE(SameBits(UtilComputeAngle(dx, dy), ArcTangentAngle(dx, dy)))
                    << dx << "," << dy << ": " << UtilComputeAngle(dx, dy) << " against "
                    << ArcTangentAngle(dx, dy);
}

TEST(NodixSystem, AnglesRunFromZeroToAFullTurn)
{
    struct row_s
    {
        double dx, dy, angle;
    };
    const row_s rows[] = {
        {1, 0, 0},     {1, 1, 45},     {0, 1, 90},     {-1, 1, 135}, {-1, 0, 180},
        {-1, -1, 225}, {0, -1, 270},   {1, -1, 315},   {0, 0, 270},
    };
    for (const row_s &row : rows)
        EXPECT_NEAR(UtilComputeAngle(row.dx, row.dy), row.angle, 1e-9) << row.dx << "," << row.dy;
}

// A record of `SIZE` bytes between two guards, all filled before clearing.
template <size_t SIZE>
struct guarded_s
{
    uint8_t before[16];
    struct record_s
    {
        uint8_t bytes[SIZE];
    } record;
    uint8_t after[16];
};

template <size_t SIZE>
void ExpectClearedExactly()
{
    guarded_s<SIZE> g;
    memset(&g, 0xA5, sizeof g);
    ClearRecord(&g.record);
    for (size_t i = 0; i < SIZE; i++)
        ASSERT_EQ(g.record.bytes[i], 0) << "byte " << i << " of " << SIZE;
    for (size_t i = 0; i < sizeof g.before; i++)
    {
        ASSERT_EQ(g.before[i], 0xA5) << "guard before a record of " << SIZE;
        ASSERT_EQ(g.after[i], 0xA5) << "guard after a record of " << SIZE;
    }
}

TEST(NodixSystem, ClearedRecordsAreZeroToTheirLastByteAndNoFurther)
{
    // whole blocks, a tail shorter than a block, and less than one block
    ExpectClearedExactly<192>();
    ExpectClearedExactly<16>();
    ExpectClearedExactly<40>();
    ExpectClearedExactly<113>();
    ExpectClearedExactly<7>();
    ExpectClearedExactly<1>();
}
}
