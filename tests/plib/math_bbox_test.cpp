// The plane test of boxes: in front, cut, behind, and touching planes.
#include <gtest/gtest.h>

#include "plib/math_bbox.h"

TEST(BBoxTest, IntersectPlaneSides)
{
    const plib::bbox3_c unit(plib::vec3_c(0, 0, 0), plib::vec3_c(1, 1, 1));
    const struct
    {
        plib::vec3_c point, normal;
        int side;
    } cases[] = {
        {{0.5f, 0, 0}, {1, 0, 0}, 1},
        {{-1, 0, 0}, {1, 0, 0}, 2},
        {{2, 0, 0}, {1, 0, 0}, 0},
        {{1, 0, 0}, {1, 0, 0}, 0},   // touching from behind
        {{0, 0, 0}, {1, 0, 0}, 2},   // touching on the normal's side
        {{0.5f, 0, 0}, {-1, 0, 0}, 1},
        {{2, 0, 0}, {-1, 0, 0}, 2},  // a negative normal picks the high corner
        {{-1, 0, 0}, {-1, 0, 0}, 0},
        {{0, 0, 0.5f}, {0, 0, 1}, 1},
        {{0, 0, -2}, {1, 1, 1}, 2},
        {{1.5f, 0, 0}, {1, 1, 1}, 1},  // the diagonal 0..3 cut at 1.5
        {{3, 0, 0}, {1, 1, 1}, 0},     // the far corner only touches
    };
    for (const auto &c : cases)
        EXPECT_EQ(unit.IntersectPlane(c.point, c.normal), c.side)
            << "point (" << c.point.x << "," << c.point.y << "," << c.point.z << ") normal ("
            << c.normal.x << "," << c.normal.y << "," << c.normal.z << ")";
}
