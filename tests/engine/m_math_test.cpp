// Angle trigonometry and bounding boxes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "src/engine/m_math.h"

TEST(MathTest, TrigonometryAtTheQuarterTurns)
{
    EXPECT_EQ(M_Sin(0), 0);
    EXPECT_EQ(M_Sin(ANG90), 1);
    EXPECT_EQ(M_Cos(0), 1);
    EXPECT_EQ(M_Cos(ANG180), -1);
    EXPECT_EQ(M_Sin(ANG270), -1);
    EXPECT_FLOAT_EQ(M_Tan(ANG45), 1);
    EXPECT_FLOAT_EQ(M_Cos(ANG45), std::sqrt(0.5f));

    // The angle is unsigned: just under a full turn is just under zero.
    EXPECT_LT(M_Sin(0xFFFFFFFF), 0);
    EXPECT_GT(M_Sin(0xFFFFFFFF), -1e-8f);
    EXPECT_LT(M_Sin(ANG180 + 0x1000000), 0);
}

TEST(MathTest, ArcTangentWrapsNegativeSlopesRoundTheTurn)
{
    const struct
    {
        float slope;
        angle_t ang;
    } cases[] = {
        {0, 0},
        {1, 0x20000000},
        {-1, 0xE0000000},
        {1e30f, 0x40000000},   // atan reaches the right angle exactly
        {-1e30f, 0xC0000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_ATan(c.slope), c.ang) << c.slope;

    // Truncation goes toward zero on both sides.
    angle_t up = M_ATan(0.001f), down = M_ATan(-0.001f);
    EXPECT_EQ(up, 0u - down);
}

TEST(MathTest, Angle2MatrixRowsAreTheRotation)
{
    plib::vec2_c x_axis, y_axis;
    M_Angle2Matrix(ANG90 / 3, &x_axis, &y_axis);  // 30 degrees
    EXPECT_EQ(x_axis.x, M_Cos(ANG90 / 3));
    EXPECT_EQ(x_axis.y, M_Sin(ANG90 / 3));
    EXPECT_EQ(y_axis.x, -M_Sin(ANG90 / 3));
    EXPECT_EQ(y_axis.y, M_Cos(ANG90 / 3));
    EXPECT_FLOAT_EQ(x_axis.y, 0.5f);
}

TEST(MathTest, BoxesGrowFromEmpty)
{
    float box[4];
    M_ClearBox(box);
    EXPECT_EQ(box[BOXTOP], -FLT_MAX);
    EXPECT_EQ(box[BOXBOTTOM], FLT_MAX);
    EXPECT_EQ(box[BOXLEFT], FLT_MAX);
    EXPECT_EQ(box[BOXRIGHT], -FLT_MAX);

    // One point sets both sides of each axis.
    M_AddToBox(box, 3, 4);
    EXPECT_EQ(box[BOXTOP], 4);
    EXPECT_EQ(box[BOXBOTTOM], 4);
    EXPECT_EQ(box[BOXLEFT], 3);
    EXPECT_EQ(box[BOXRIGHT], 3);

    M_AddToBox(box, -2, 10);
    M_AddToBox(box, 1, -5);
    const float grown[4] = {10, -5, -2, 3};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(box[i], grown[i]) << i;

    float copy[4];
    M_CopyBox(copy, box);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(copy[i], box[i]);

    // A cleared box adds nothing to a union; a wider one widens it.
    float empty[4];
    M_ClearBox(empty);
    M_UnionBox(box, empty);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(box[i], grown[i]);
    const float other[4] = {20, 0, -1, 8};
    M_UnionBox(box, other);
    const float unioned[4] = {20, -5, -2, 8};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(box[i], unioned[i]) << i;

    M_UnionBox(empty, other);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(empty[i], other[i]);
}
