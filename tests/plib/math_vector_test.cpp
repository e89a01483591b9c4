// Vector lengths, distances, slopes, cross products and interpolation.
#include <gtest/gtest.h>

#include <cmath>

#include "plib/math_vector.h"

// Builds small vectors whose results can be worked out by hand and compares what their methods
// return. Lengths, distances and slopes go through EXPECT_FLOAT_EQ, which tolerates a few units of
// rounding. Cross products and interpolation compare whole vectors with EXPECT_EQ, so their
// operands are values that floats hold exactly. The tests share no state and can run in any order.
TEST(VectorTest, Lengths)
{
    EXPECT_FLOAT_EQ(plib::vec2_c(3, 4).Length(), 5);
    EXPECT_FLOAT_EQ(plib::vec3_c(2, 3, 6).Length(), 7);
    EXPECT_FLOAT_EQ(plib::vec4_c(1, 1, 1, 1).Length(), 2);
    EXPECT_FLOAT_EQ(plib::ivec_c(-5, 12).Length(), 13);
    EXPECT_EQ(plib::vec3_c().Length(), 0);
}

TEST(VectorTest, PerpAndAlongDistancesAreSignedAndScaleFree)
{
    // The line along +x: a point above it is on the negative side.
    plib::vec2_c along_x(10, 0);
    EXPECT_FLOAT_EQ(along_x.PerpDist(plib::vec2_c(3, 2)), -2);
    EXPECT_FLOAT_EQ(along_x.PerpDist(plib::vec2_c(3, -2)), 2);
    EXPECT_FLOAT_EQ(along_x.AlongDist(plib::vec2_c(3, 2)), 3);
    EXPECT_FLOAT_EQ(along_x.AlongDist(plib::vec2_c(-3, 2)), -3);

    plib::vec2_c diagonal(1, 1);
    // (2 * 1 + 0 * 1) / sqrt(2) = sqrt(2); without dividing by the line's own length this would be
    // 2.
    EXPECT_FLOAT_EQ(diagonal.AlongDist(plib::vec2_c(2, 0)), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(plib::vec3_c(0, 0, 4).AlongDist(plib::vec3_c(1, 2, 3)), 3);
}

TEST(VectorTest, SlopesClampTheRun)
{
    // With no horizontal run the slope would divide by zero; 1 / 0.01 = 100 shows the run held at
    // 0.01.
    EXPECT_FLOAT_EQ(plib::vec3_c(0, 0, 1).Slope(), 100);
    EXPECT_FLOAT_EQ(plib::vec3_c(3, 4, 10).Slope(), 2);
    EXPECT_FLOAT_EQ(plib::vec3_c(0, 0, -1).ApproxSlope(), -100);
    EXPECT_FLOAT_EQ(plib::vec3_c(3, 4, 5.5f).ApproxSlope(), 1);   // run 4 + 3 / 2
    EXPECT_FLOAT_EQ(plib::vec3_c(-4, -3, 5.5f).ApproxSlope(), 1); // signs do not matter
}

TEST(VectorTest, CrossIsRightHandedAndAntiCommutative)
{
    plib::vec3_c x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.Cross(y), z);
    EXPECT_EQ(y.Cross(z), x);
    EXPECT_EQ(z.Cross(x), y);

    plib::vec3_c a(1, 2, 3), b(-4, 5, 0.5f);
    EXPECT_EQ(a.Cross(b), -(b.Cross(a)));
    EXPECT_EQ(a.Cross(b), plib::vec3_c(2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4));
}

TEST(VectorTest, LerpHitsBothEnds)
{
    plib::vec3_c a(1, -2, 3), b(5, 6, -7);
    EXPECT_EQ(a.Lerp(b, 0), a);
    EXPECT_EQ(a.Lerp(b, 1), b);
    // A quarter of the way: 1 + 4 / 4 = 2, -2 + 8 / 4 = 0, 3 - 10 / 4 = 0.5.
    EXPECT_EQ(a.Lerp(b, 0.25f), plib::vec3_c(2, 0, 0.5f));
}
