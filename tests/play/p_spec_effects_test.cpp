// Line and sector effects of line types on a written map: wall
// translucency, scrolling, blocking and scale; sector scrolling, pushes,
// friction, forces, resets, alignment and scale; the physics a type gives
// tagged sectors; automatic lines at level start; the sound of a remote
// activation without a thing; and a hub map's fast-forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sounds.h"
#include "src/play/p_force.h"
#include "src/play/p_lights.h"
#include "src/play/p_lineact.h"
#include "src/play/p_tick.h"
#include "tests/play/written_map.h"
#include "tests/support/sound_record.h"

namespace
{

using play_test::WrittenMap;

class EffectMap : public WrittenMap
{
protected:
    // a | b, with the two-sided line between them; a is tagged 6.
    void SetUp() override
    {
        WrittenMap::SetUp();
        if (IsSkipped())
            return;
        krag_test::map_builder_c m({"ab"});
        m.SetSector(0, 0, 128, 0, 6);
        m.SetSector(1, 0, 128);
        m.Thing(32, 32, 1);
        Load({{"MAP01", m}}, "MAP01");
        const int li = LineAt(64, 64, 64, 0);
        ASSERT_GE(li, 0);
        shared = &lines[li];
        ASSERT_TRUE(shared->side[0] && shared->side[1]);
        type.Default();
    }

    line_s *shared = nullptr;
    linetype_c type;
};

TEST_F(EffectMap, LineEffectsChangeTheChosenSurfaces)
{
    // The shared line runs 64 units south: dx 0, dy -64.
    type.line_effect = 0x1 | 0x2 | 0x80 | 0x100;  // translucent, vector scroll, block both
    P_LineEffect(shared, shared, &type);
    side_s *right = shared->side[0], *left = shared->side[1];
    EXPECT_FLOAT_EQ(right->middle.translucency, 0.5f);
    EXPECT_FLOAT_EQ(left->middle.translucency, 0.5f);
    for (surface_s *s : {&right->top, &right->middle, &right->bottom})
    {
        EXPECT_FLOAT_EQ(s->scroll[0], 0);
        EXPECT_FLOAT_EQ(s->scroll[1], -2);
    }
    EXPECT_FLOAT_EQ(left->middle.scroll[1], 0) << "no parts: the right side only";
    EXPECT_TRUE(shared->flags & MLF_ShootBlock);
    EXPECT_TRUE(shared->flags & MLF_SightBlock);
    EXPECT_EQ(std::count(active_line_anims.begin(), active_line_anims.end(), shared), 1);

    // Parts choose surfaces; the left side's y is reversed.
    right->top.scroll[1] = right->middle.scroll[1] = right->bottom.scroll[1] = 0;
    type.line_effect = 0x2;
    type.line_parts = SCPT_RightUpper | SCPT_LeftMiddle | SCPT_LeftRevY;
    P_LineEffect(shared, shared, &type);
    EXPECT_FLOAT_EQ(right->top.scroll[1], -2);
    EXPECT_FLOAT_EQ(right->middle.scroll[1], 0);
    EXPECT_FLOAT_EQ(left->middle.scroll[1], 2);
    EXPECT_EQ(std::count(active_line_anims.begin(), active_line_anims.end(), shared), 1);

    // Scaled by 64 over the source's length, here 64: unchanged.
    type.line_effect = 0x8;
    type.line_parts = 0;
    right->middle.x_mat[0] = 2;
    P_LineEffect(shared, shared, &type);
    EXPECT_FLOAT_EQ(right->middle.x_mat[0], 2);
    EXPECT_FLOAT_EQ(left->bottom.y_mat[1], 1);
}

TEST_F(EffectMap, SectorEffectsScrollPushAlignScaleAndReset)
{
    sector_s *a = Sec(0);
    type.sector_effect = 0x4 | 0x10;  // scroll floor, push things
    P_SectorEffect(a, shared, &type);
    EXPECT_FLOAT_EQ(a->floor.scroll[0], 0);
    EXPECT_FLOAT_EQ(a->floor.scroll[1], 2);
    EXPECT_FLOAT_EQ(a->props.push[1], -64 * 0.003125f);
    EXPECT_EQ(std::count(active_sector_anims.begin(), active_sector_anims.end(), a), 1);

    type.sector_effect = 0x40;  // reset floor
    P_SectorEffect(a, shared, &type);
    EXPECT_FLOAT_EQ(a->floor.scroll[1], 0);
    EXPECT_FLOAT_EQ(a->props.push[1], 0);

    // Aligned to the line: the offset is minus its first vertex and the
    // texture turns to the reversed line's direction (north).
    type.sector_effect = 0x400;
    P_SectorEffect(a, shared, &type);
    EXPECT_FLOAT_EQ(a->floor.offset[0], -64);
    EXPECT_FLOAT_EQ(a->floor.offset[1], -64);
    EXPECT_NEAR(a->floor.x_mat[0], 0, 1e-5);
    EXPECT_NEAR(a->floor.x_mat[1], 1, 1e-5);

    // Scale by 64 over the line's length: 1.
    type.sector_effect = 0x100;
    P_SectorEffect(a, shared, &type);
    EXPECT_NEAR(a->floor.x_mat[1], 1, 1e-5);

    // Friction only in a sector of the generalised friction kind.
    const float friction = a->props.friction;
    type.sector_effect = 0x1000;
    P_SectorEffect(a, shared, &type);
    EXPECT_FLOAT_EQ(a->props.friction, friction);
    a->props.type = 256;
    P_SectorEffect(a, shared, &type);
    EXPECT_FLOAT_EQ(a->props.viscosity, 0.64f) << "a short line makes the floor sticky";

    // A wind along the line.
    P_DestroyAllForces();
    type.sector_effect = 0x2000;
    P_SectorEffect(a, shared, &type);
    ASSERT_EQ(active_forces.size(), 1u);
    EXPECT_TRUE(active_forces[0]->is_wind);
    EXPECT_FLOAT_EQ(active_forces[0]->mag[1], -1);
}

TEST_F(EffectMap, TheLineSearchesOfASectorAnswerByIndexAndRefuseOutOfRange)
{
    const sector_s *a = Sec(0);
    int n = -1;
    for (int i = 0; i < a->linecount; i++)
        if (a->lines[i] == shared)
            n = i;
    ASSERT_GE(n, 0);
    EXPECT_EQ(P_GetSector(0, n, false), Sec(0));
    EXPECT_EQ(P_GetSector(0, n, true), Sec(1));
    EXPECT_EQ(P_GetSide(0, n, 1), shared->side[1]);
    EXPECT_TRUE(P_TwoSided(0, n));
    const int wall = n == 0 ? 1 : 0;
    EXPECT_FALSE(P_TwoSided(0, wall));
    EXPECT_EQ(P_GetSector(0, wall, true), nullptr);
    struct row_s
    {
        int sector, line, side;
    } outside[] = {{-1, 0, 0}, {numsectors, 0, 0}, {0, -1, 0}, {0, a->linecount, 0}, {0, 0, 2}};
    for (const row_s &row : outside)
    {
        EXPECT_EQ(P_GetSide(row.sector, row.line, row.side), nullptr);
        if (row.side == 0)
        {
            EXPECT_EQ(P_GetSector(row.sector, row.line, false), nullptr);
            EXPECT_FALSE(P_TwoSided(row.sector, row.line));
        }
    }
}

TEST_F(EffectMap, ATypesPhysicsGoToItsTaggedSectorsOnly)
{
    type.gravity = 4;
    type.viscosity = 0.5f;
    const float friction = Sec(0)->props.friction;
    ASSERT_TRUE(P_ActivateSpecialLine(shared, &type, 6, nullptr, true, true));
    EXPECT_FLOAT_EQ(Sec(0)->props.gravity, 4);
    EXPECT_FLOAT_EQ(Sec(0)->props.viscosity, 0.5f);
    EXPECT_FLOAT_EQ(Sec(0)->props.friction, friction) << "an unset field stays";
    EXPECT_FLOAT_EQ(Sec(1)->props.gravity, 8);
}

TEST_F(EffectMap, ARemoteActivationWithoutAThingSoundsAtTheFirstTaggedSector)
{
    const linetype_c *lit = P_LookupLineType(463);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->activate_sfx, nullptr);
    krag_test::sound_recorder_c sounds;
    P_RemoteActivation(nullptr, 463, 6, 0, TRIGGER_ANY);
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].origin, &Sec(0)->sfx_origin);
    EXPECT_EQ(sounds.started[0].category, 6);
    EXPECT_EQ(Sec(0)->props.lightlevel, 222);

    // No tagged sector: no sound at all.
    sounds.started.clear();
    P_RemoteActivation(nullptr, 463, 99, 0, TRIGGER_ANY);
    EXPECT_TRUE(sounds.started.empty());
}

TEST_F(WrittenMap, AutomaticLinesFireAtLevelStart)
{
    krag_test::map_builder_c m({"ab"});
    m.SetSector(0, 0, 128, 0, 6);
    m.SetSector(1, 0, 128, 0, 7);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const int li = LineAt(64, 64, 64, 0);
    ASSERT_GE(li, 0);
    // An AUTO line, and a pushed line whose tag is the map's automatic tag.
    m.SetLineType(li, 462);
    m.SetLineTag(li, 6);
    const int north = LineAt(64, 64, 128, 64);
    ASSERT_GE(north, 0);
    m.SetLineType(north, 464);
    m.SetLineTag(north, 7);
    Mount({{"MAP01", m}});
    mapdef_c *map = mapdefs.Lookup("MAP01");
    ASSERT_NE(map, nullptr);
    map->autotag = 7;
    log = play_test::LoadLevel("MAP01");
    EXPECT_EQ(Sec(0)->props.lightlevel, 222);
    EXPECT_EQ(Sec(1)->props.lightlevel, 111);
}

TEST_F(WrittenMap, AHubFastForwardRunsPlanesTwoHundredNinetyOneTimesAndTheRestEleven)
{
    krag_test::map_builder_c m({"ab"});
    m.SetSector(0, 0, 4000);
    m.SetSector(1, 0, 4000);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    movplanedef_c slow;
    slow.Default(MPD_LINE_FLOOR);
    slow.type = MOV_MOVE;
    slow.speed_up = slow.speed_down = 1;
    slow.destref = REF_ABSOLUTE;
    slow.dest = 1000;
    ASSERT_TRUE(EV_DoPlane(Sec(0), &slow, nullptr));
    lightdef_c fade;
    fade.Default();
    fade.type = LITE_FADE;
    fade.level = 250;
    fade.step = 1;
    fade.brighttime = 1;
    Sec(1)->props.lightlevel = 100;
    EV_Lights(Sec(1), &fade);
    const int start = leveltime;
    P_HubFastForward();
    EXPECT_FLOAT_EQ(Sec(0)->f_h, 291);
    EXPECT_EQ(Sec(1)->props.lightlevel, 111);
    EXPECT_EQ(leveltime, start + 11);
}

}  // namespace
