// Distance and slope estimates, the sides of partition lines that points
// and boxes lie on, and crossings of segments with partition lines.
#include <gtest/gtest.h>

#include <random>

#include "src/engine/m_math.h"
#include "src/play/p_geometry.h"
#include "src/play/p_level.h"

namespace
{
// Wraps its arguments in a temporary that ends with the full expression, so the tests copy it into
// a named divline_s before passing its address.
divline_s Div(float x, float y, float dx, float dy)
{
    return divline_s{x, y, dx, dy};
}

// A line from (x1, y1) to (x2, y2) with its slope class, as the loader
// makes it.
struct test_line_c
{
    // The line points at these two vertices, so an object must stay where it was built. A copy
    // would carry pointers to the vertices of the original.
    vertex_s v1, v2;
    line_s line = {};

    test_line_c(float x1, float y1, float x2, float y2) : v1{x1, y1}, v2{x2, y2}
    {
        line.v1 = &v1;
        line.v2 = &v2;
        line.dx = x2 - x1;
        line.dy = y2 - y1;
        // The test for a zero dx comes before the division, so dy / dx has a divisor other than
        // zero. From (0, 0) to (4, -2) the quotient is -0.5, which gives ST_NEGATIVE.
        if (line.dx == 0)
            line.slopetype = ST_VERTICAL;
        else if (line.dy == 0)
            line.slopetype = ST_HORIZONTAL;
        else
            line.slopetype = line.dy / line.dx > 0 ? ST_POSITIVE : ST_NEGATIVE;
    }
};
}

TEST(GeometryTest, DistanceAndSlopeEstimates)
{
    // The larger extent plus half the smaller one: 4 + 3 / 2 = 5.5, where the true length is 5.
    // Swapping or negating the extents changes nothing.
    EXPECT_EQ(P_ApproxDistance(3, 4), 5.5f);
    EXPECT_EQ(P_ApproxDistance(4, 3), 5.5f);
    EXPECT_EQ(P_ApproxDistance(-4, -3), 5.5f);
    // The height joins by the same rule. The flat estimate 5.5 against 12 gives 12 + 2.75 = 14.75,
    // and against 1 it gives 5.5 + 0.5 = 6.
    EXPECT_EQ(P_ApproxDistance(3, 4, 12), 14.75f);
    EXPECT_EQ(P_ApproxDistance(3, 4, 1), 6.0f);
    EXPECT_EQ(P_ApproxDistance(0, 0), 0.0f);

    // Height over distance, as in 2 / 4 = 0.5 below. With no distance at all the result must stay
    // finite: a height of 1 gives 32 and -2 gives -64.
    EXPECT_EQ(P_ApproxSlope(0, 0, 1), 32.0f);
    EXPECT_EQ(P_ApproxSlope(0, 0, -2), -64.0f);
    EXPECT_EQ(P_ApproxSlope(4, 0, 2), 0.5f);
}

TEST(GeometryTest, PointSidesOfPartitionLines)
{
    const struct
    {
        // The line runs through (x, y) in the direction (dx, dy), and side 0 is the front. For the
        // line at (10, 10) going (-2, -3), the point (0, 10) lies to the right of that direction
        // and so gives 0.
        divline_s div;
        float x, y;
        int side;
    } cases[] = {
        {Div(0, 0, 1, 0), 0, 5, 1},
        {Div(0, 0, 1, 0), 0, -5, 0},
        {Div(0, 0, -1, 0), 0, 5, 0},
        {Div(0, 0, 0, 1), 5, 0, 0},
        {Div(0, 0, 0, 1), -5, 0, 1},
        {Div(0, 0, 0, -1), 5, 0, 1},
        // Diagonals: the right of the direction is the front.
        {Div(0, 0, 1, 1), 1, 0, 0},
        {Div(0, 0, 1, 1), 0, 1, 1},
        {Div(0, 0, -1, 1), 0, 1, 0},
        {Div(10, 10, -2, -3), 0, 10, 0},
        {Div(10, 10, -2, -3), 20, 10, 1},
        // On the line counts as the back.
        {Div(0, 0, 1, 1), 2, 2, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P_PointOnDivlineSide(c.x, c.y, &c.div), c.side)
            << c.div.x << "," << c.div.y << " dir " << c.div.dx << "," << c.div.dy << " point " << c.x
            << "," << c.y;
}

TEST(GeometryTest, BoxOnAHorizontalLineStraddlesUntilLifted)
{
    test_line_c l(0, 0, 64, 0);
    // The bottom edge lies exactly on the line at y 0 while the rest is above it. Touching counts
    // as crossing, hence -1.
    float box[4] = {10, 0, -5, 5};  // top, bottom, left, right
    EXPECT_EQ(P_BoxOnLineSide(box, &l.line), -1);
    divline_s div = Div(0, 0, 64, 0);
    EXPECT_EQ(P_BoxOnDivLineSide(box, &div), -1);

    // A thousandth of a unit clears the line. It runs east, so the north is its back and the whole
    // box is now on side 1.
    box[BOXTOP] += 0.001f;
    box[BOXBOTTOM] += 0.001f;
    EXPECT_EQ(P_BoxOnLineSide(box, &l.line), 1);
    EXPECT_EQ(P_BoxOnDivLineSide(box, &div), 1);

    // An unknown slope class gives the front.
    l.line.slopetype = 7;
    EXPECT_EQ(P_BoxOnLineSide(box, &l.line), 0);
}

// Away from the line, the side of a box is the side all four corners share.
TEST(GeometryTest, BoxSidesAgreeWithTheirCorners)
{
    // The fixed seed repeats the same draws from run to run, so the index printed by a failure
    // leads back to the same line and box.
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> coord(-500, 500);
    std::uniform_real_distribution<float> size(1, 200);
    // Values 0 and 1 make a level or an upright line, a quarter of the draws each, because random
    // coordinates would hardly ever give those slope classes. The other two values leave the line
    // as drawn.
    std::uniform_int_distribution<int> axis(0, 3);
    int straddles = 0, sides = 0;
    for (int i = 0; i < 20000; i++)
    {
        float x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        switch (axis(rng))
        {
        case 0:
            y2 = y1;
            break;
        case 1:
            x2 = x1;
            break;
        default:
            break;
        }
        // A line of no length has no direction and therefore no sides to compare.
        if (x1 == x2 && y1 == y2)
            continue;
        test_line_c l(x1, y1, x2, y2);
        divline_s div = Div(x1, y1, l.line.dx, l.line.dy);

        float left = coord(rng), bottom = coord(rng);
        // Sizes start at 1, so top stays above bottom and right beyond left. Braced values are
        // evaluated in order, which fixes the height as the first of the two draws.
        float box[4] = {bottom + size(rng), bottom, left, left + size(rng)};
        int corner[4] = {
            P_PointOnDivlineSide(box[BOXLEFT], box[BOXTOP], &div),
            P_PointOnDivlineSide(box[BOXRIGHT], box[BOXTOP], &div),
            P_PointOnDivlineSide(box[BOXLEFT], box[BOXBOTTOM], &div),
            P_PointOnDivlineSide(box[BOXRIGHT], box[BOXBOTTOM], &div),
        };
        // Each side of a line is convex: when four corners share one, the box between them cannot
        // reach the other. Corners that differ mean that the line cuts the box, which is reported
        // as -1.
        bool same = corner[0] == corner[1] && corner[1] == corner[2] && corner[2] == corner[3];
        int expected = same ? corner[0] : -1;
        straddles += !same;
        sides += same;
        ASSERT_EQ(P_BoxOnLineSide(box, &l.line), expected) << i;
        ASSERT_EQ(P_BoxOnDivLineSide(box, &div), expected) << i;
    }
    // Guards against a test that passes without testing much: both outcomes must turn up more than
    // 1000 times among at most 20000 boxes.
    EXPECT_GT(straddles, 1000);
    EXPECT_GT(sides, 1000);
}

TEST(GeometryTest, CrossingPoints)
{
    float ix, iy;
    divline_s vertical = Div(10, 0, 0, 5);
    // The segment reaches x 10 halfway along, where it has climbed to y 5.
    P_ComputeIntersection(&vertical, 0, 0, 20, 10, &ix, &iy);
    EXPECT_EQ(ix, 10);
    EXPECT_EQ(iy, 5);

    divline_s horizontal = Div(0, 4, -3, 0);
    P_ComputeIntersection(&horizontal, 0, 0, 8, 8, &ix, &iy);
    EXPECT_EQ(ix, 4);
    EXPECT_EQ(iy, 4);

    divline_s diagonal = Div(0, 0, 1, 1);
    // The segment follows x + y = 10 and meets y = x at (5, 5). The next one follows x + y = -2
    // and meets it at (-1, -1). Both allow for rounding.
    P_ComputeIntersection(&diagonal, 0, 10, 10, 0, &ix, &iy);
    EXPECT_FLOAT_EQ(ix, 5);
    EXPECT_FLOAT_EQ(iy, 5);
    P_ComputeIntersection(&diagonal, -4, 2, 2, -4, &ix, &iy);
    EXPECT_FLOAT_EQ(ix, -1);
    EXPECT_FLOAT_EQ(iy, -1);
}
