// Angles and distances between points, point location in the BSP tree and
// region properties by height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/play/p_level.h"
#include "src/render/r_point.h"

TEST(PointTest, AnglesAtTheAxesUseTheReflectedOctants)
{
    const struct
    {
        float x, y;
        angle_t ang;
    } cases[] = {
        {1, 0, 0},
        {0, 1, 0x3FFFFFFF},
        {-1, 0, 0x7FFFFFFF},
        {0, -1, 0xC0000000},
        {0, 0, 0},
        {5, 5, 0x1FFFFFFF},
        // On the diagonal the reflected form applies.
        {-5, -5, 0x9FFFFFFF},
        {-5, -4, M_ATan(0.8f) + ANG180},
        {4, -5, M_ATan(0.8f) - ANG90},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_PointToAngle(0, 0, c.x, c.y), c.ang) << c.x << "," << c.y;
    EXPECT_EQ(R_PointToAngle(7, 7, 7, 7), 0u);
    EXPECT_EQ(R_PointToAngle(10, 10, 11, 10), 0u);
}

// A dense circle of directions through every octant.
TEST(PointTest, AnglesFollowTheArcTangent)
{
    const int steps = 100000;
    for (int i = 0; i < steps; i++)
    {
        double a = 2 * M_PI * i / steps;
        float x = (float)(1000 * std::cos(a));
        float y = (float)(1000 * std::sin(a));
        double exact = std::atan2((double)y, (double)x);
        if (exact < 0)
            exact += 2 * M_PI;
        double want = exact * 4294967296.0 / (2 * M_PI);
        angle_t got = R_PointToAngle(0, 0, x, y);
        // Measured round the turn, so 0 and just under a full turn are near.
        double diff = std::fabs((double)(int32_t)(got - (angle_t)(uint64_t)std::llround(want)));
        ASSERT_LE(diff, 32) << "at step " << i << " (" << x << ", " << y << ")";
    }
}

TEST(PointTest, DistancesFollowHypot)
{
    EXPECT_NEAR(R_PointToDist(0, 0, 3, 4), 5, 1e-5);
    EXPECT_EQ(R_PointToDist(0, 0, 0, 7), 7);
    EXPECT_EQ(R_PointToDist(2, 9, -5, 9), 7);
    EXPECT_EQ(R_PointToDist(1, 1, 1, 1), 0);
    for (int i = 0; i < 2000; i++)
    {
        float dx = (float)((i * 7919) % 6000 - 3000) / 3.0f;
        float dy = (float)((i * 104729) % 6000 - 3000) / 7.0f;
        float want = std::hypot(dx, dy);
        ASSERT_NEAR(R_PointToDist(10, -20, 10 + dx, -20 + dy), want, want * 2e-6f + 1e-4f) << dx << "," << dy;
    }
}

namespace
{
// A level of two nodes over three subsectors: x < 0 (back of node 0),
// x >= 0 split at y = 0 by node 1 (front of node 0).
class PointLevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        node_list[1] = {};
        node_list[1].div = {0, 0, 0, 1};  // up the y axis: front is x > 0
        node_list[1].children[0] = 0;      // node 0
        node_list[1].children[1] = (int)(NF_SUBSECTOR | 2);
        node_list[0] = {};
        node_list[0].div = {0, 0, 1, 0};  // along x: front is y < 0
        node_list[0].children[0] = (int)(NF_SUBSECTOR | 0);
        node_list[0].children[1] = (int)(NF_SUBSECTOR | 1);
        nodes = node_list;
        numnodes = 2;
        root_node = 1;
        subsectors = subs;
        numsubsectors = 3;
    }
    void TearDown() override
    {
        nodes = nullptr;
        subsectors = nullptr;
        numnodes = numsubsectors = 0;
        root_node = 0;
    }

    node_s node_list[2];
    subsector_s subs[3] = {};
};
}

TEST_F(PointLevelTest, PointsFindTheirSubsector)
{
    EXPECT_EQ(R_PointInSubsector(5, -5), &subs[0]);
    EXPECT_EQ(R_PointInSubsector(5, 5), &subs[1]);
    EXPECT_EQ(R_PointInSubsector(-5, 5), &subs[2]);
    EXPECT_EQ(R_PointInSubsector(-5, -5), &subs[2]);

    // Without nodes everything is subsector 0.
    root_node = (int)NF_SUBSECTOR;
    EXPECT_EQ(R_PointInSubsector(-5, -5), &subs[0]);
}

TEST(PointPropsTest, ExtraFloorsByHeightAndOrder)
{
    sector_s sec = {};
    sec.f_h = 0;
    sec.c_h = 256;
    sec.p = &sec.props;
    region_properties_s below_solid = {}, below_liquid = {}, below_high = {};

    // A liquid 0..32, a solid 64..96, and a solid that sits below the floor
    // (skipped), all in their lists by bottom height.
    extrafloor_s buried = {}, liquid = {}, solid = {};
    buried.bottom_h = -40;
    buried.top_h = -20;
    buried.p = &below_high;
    liquid.bottom_h = 0;
    liquid.top_h = 32;
    liquid.p = &below_liquid;
    solid.bottom_h = 64;
    solid.top_h = 96;
    solid.p = &below_solid;
    buried.higher = &solid;
    sec.bottom_ef = &buried;
    sec.bottom_liq = &liquid;

    subsector_s sub = {};
    sub.sector = &sec;
    EXPECT_EQ(R_PointGetProps(&sub, 10), &below_liquid);
    // Exactly at a top: the space above.
    EXPECT_EQ(R_PointGetProps(&sub, 32), &below_solid);
    EXPECT_EQ(R_PointGetProps(&sub, 95), &below_solid);
    EXPECT_EQ(R_PointGetProps(&sub, 96), &sec.props);
    EXPECT_EQ(R_PointGetProps(&sub, -30), &below_liquid);

    // Equal bottoms: the liquid goes first, and the solid, now starting
    // below the liquid's top, is passed over.
    solid.bottom_h = 0;
    solid.top_h = 48;
    EXPECT_EQ(R_PointGetProps(&sub, 20), &below_liquid);
    EXPECT_EQ(R_PointGetProps(&sub, 40), &sec.props);
}
