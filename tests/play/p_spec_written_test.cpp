// World specials on maps the tests write: donuts, the texture changers
// that do not move, stairs, forces, and what the level-start pass makes of
// extra floors, portals and detail slopes whose line types come from a
// definition lump of the same WAD.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qsl/lines.h"
#include "qsl/sectors.h"
#include "qsl/switches.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_force.h"
#include "src/play/p_gaps.h"
#include "src/play/p_lineact.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/render/w_image.h"
#include "tests/play/written_map.h"

namespace
{

using play_test::WrittenMap;

// A square ring of `ring` around a square pillar, inside `outer`; the
// ring's lines to the outer sector come first, so the outer one is found.
krag_test::map_builder_c DonutMap()
{
    krag_test::map_builder_c m({});
    const int o = m.AddSector('o'), r = m.AddSector('r'), p = m.AddSector('p');
    auto square = [&](int lo, int hi, int right, int left) {
        m.Line(lo, hi, hi, hi, right, left);
        m.Line(hi, hi, hi, lo, right, left);
        m.Line(hi, lo, lo, lo, right, left);
        m.Line(lo, lo, lo, hi, right, left);
    };
    square(64, 320, r, o);
    square(128, 256, p, r);
    square(0, 384, o, -1);
    m.SetSector(o, 0, 128);
    m.SetSector(r, -32, 128);
    m.SetSector(p, 32, 128, 0, 3);
    m.Thing(32, 32, 1);
    return m;
}

// A pillar in the corner of the map whose first line is a wall.
krag_test::map_builder_c CornerDonutMap()
{
    krag_test::map_builder_c m({});
    const int o = m.AddSector('o'), p = m.AddSector('p');
    m.Line(0, 64, 0, 0, p, -1);
    m.Line(0, 0, 64, 0, p, -1);
    m.Line(64, 0, 64, 64, p, o);
    m.Line(64, 64, 0, 64, p, o);
    m.Line(0, 64, 0, 192, o, -1);
    m.Line(0, 192, 192, 192, o, -1);
    m.Line(192, 192, 192, 0, o, -1);
    m.Line(192, 0, 64, 0, o, -1);
    m.SetSector(o, 0, 128);
    m.SetSector(p, 32, 128, 0, 3);
    m.Thing(128, 128, 1);
    return m;
}

TEST_F(WrittenMap, ADonutSinksThePillarAndRaisesTheRingWithTheOuterTexture)
{
    Load({{"MAP01", DonutMap()}, {"MAP02", CornerDonutMap()}}, "MAP01");
    sector_s *outer = Sec(0), *ring = Sec(1), *pillar = Sec(2);
    outer->floor.image = Flat("FLOOR7_1");
    ring->floor.image = Flat("NUKAGE1");
    P_SectorChangeSpecial(outer, 9);
    const linetype_c *type = P_LookupLineType(9);
    ASSERT_TRUE(type && type->d.dodonut);

    ASSERT_TRUE(EV_DoDonut(pillar, type->d.d_sfxout, type->d.d_sfxoutstop, type->d.d_sfxin,
                           type->d.d_sfxinstop));
    // The ring takes the outer texture and type at once.
    EXPECT_EQ(ring->floor.image, outer->floor.image);
    EXPECT_EQ(ring->props.type, 9);
    // Busy floors refuse a second donut.
    EXPECT_FALSE(EV_DoDonut(pillar, nullptr, nullptr, nullptr, nullptr));

    RunPlanes(1000);
    EXPECT_FLOAT_EQ(ring->f_h, 0);
    EXPECT_FLOAT_EQ(pillar->f_h, 0);
    EXPECT_EQ(ring->floor.image, outer->floor.image);

    // A pillar whose first line is a wall has no ring: nothing starts.
    log = play_test::LoadLevel("MAP02");
    sector_s *corner = Sec(1);
    ASSERT_FALSE(corner->lines[0]->side[1]);
    EXPECT_FALSE(EV_DoDonut(corner, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(corner->floor_move, nullptr);
    EXPECT_FLOAT_EQ(corner->f_h, 32);
}

TEST_F(WrittenMap, TextureChangersGiveTheNeighboursTextureAndTypeAtOnce)
{
    // f | t | n in a row: the changing line is f's to t; t is tagged.
    krag_test::map_builder_c m({"ftn"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 0, 128, 0, 5);
    m.SetSector(2, 0, 128);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *t = Sec(1), *n = Sec(2);
    const int li = LineAt(64, 64, 64, 0);
    ASSERT_GE(li, 0);
    line_s *ld = &lines[li];
    ASSERT_EQ(ld->frontsector, Sec(0));

    // A switch picture on the line to see it flip.
    const switchdef_c *sw = nullptr;
    for (int i = 0; i < switchdefs.GetSize() && !sw; i++)
        if (switchdefs[i]->on_image && switchdefs[i]->off_image)
            sw = switchdefs[i];
    ASSERT_NE(sw, nullptr);

    for (int number : {78, 153, 154, 189, 190, 239, 240, 241})
    {
        SCOPED_TRACE(number);
        const linetype_c *type = P_LookupLineType(number);
        ASSERT_NE(type, nullptr);
        Sec(0)->floor.image = t->floor.image = Flat("FLOOR4_8");
        n->floor.image = Flat("NUKAGE1");
        P_SectorChangeSpecial(t, 0);
        P_SectorChangeSpecial(n, 7);
        P_ClearButtons();
        ld->special = type;
        ld->tag = 5;
        ld->count = type->count;
        ld->side[0]->middle.image = sw->on_image;

        EXPECT_TRUE(P_ActivateSpecialLine(ld, type, 5, nullptr, true, true));
        EXPECT_EQ(t->floor.image, n->floor.image);
        EXPECT_EQ(t->props.type, 7);
        EXPECT_EQ(t->floor_move, nullptr);
        EXPECT_FLOAT_EQ(t->f_h, 0);
        EXPECT_EQ(ld->side[0]->middle.image, sw->off_image);
        if (type->count == 1)
            EXPECT_EQ(ld->special, nullptr);
        else
            EXPECT_EQ(ld->special, type);
    }
}

TEST_F(WrittenMap, EightStairStepsEightApartEndSixtyFourUp)
{
    krag_test::map_builder_c m({"abcdefgh"});
    for (int i = 0; i < 8; i++)
        m.SetSector(i, 16, 256, 0, i == 0 ? 4 : 0);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const linetype_c *stairs = P_LookupLineType(7);
    ASSERT_NE(stairs, nullptr);
    ASSERT_FLOAT_EQ(stairs->f.dest, 8);
    ASSERT_TRUE(EV_DoPlane(Sec(0), &stairs->f, Sec(0)));
    RunPlanes(2000);
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(Sec(i)->f_h, 16 + 8 * (i + 1)) << "step " << i;
}

TEST_F(WrittenMap, WindCurrentAndPointForcesPushByTheirRules)
{
    krag_test::map_builder_c m({"aaaaaaaa", "aaaaaaaa", "aaaaaaaa", "aaaaaaaa"});
    m.SetSector(0, 0, 256);
    m.Thing(32, 32, 1);
    m.Thing(256, 128, 9102);
    Load({{"MAP01", m}}, "MAP01");
    sector_s *sec = Sec(0);
    const mobjtype_c *pushable = mobjtypes.Lookup(9101);
    ASSERT_NE(pushable, nullptr);

    mobj_s *ground = P_MobjCreateObject(64, 64, 0, pushable);
    mobj_s *air = P_MobjCreateObject(128, 64, 40, pushable);
    struct row_s
    {
        const char *name;
        bool wind;
        float ground_push, air_push;
    } rows[] = {{"wind", true, 0.5f, 1}, {"current", false, 1, 0}};
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        P_DestroyAllForces();
        P_AddSectorForce(sec, row.wind, 64, 0);
        ground->mom[0] = air->mom[0] = 0;

        // Without the push bit nothing moves.
        sec->props.type = 0;
        P_RunForces();
        EXPECT_FLOAT_EQ(ground->mom[0], 0);

        sec->props.type = 512;
        int touching = 0;
        for (touch_node_s *tn = sec->touch_things; tn; tn = tn->sec_next)
            touching += tn->mo == ground;
        ASSERT_EQ(touching, 1);
        ASSERT_FLOAT_EQ(ground->z, 0);
        P_RunForces();
        EXPECT_FLOAT_EQ(ground->mom[0], row.ground_push);
        EXPECT_FLOAT_EQ(air->mom[0], row.air_push);
    }

    // A point force from a 128-long line reaches 256 units, strongest
    // within 6.4.
    P_DestroyAllForces();
    P_AddPointForce(sec, 128);
    ASSERT_EQ(active_forces.size(), 1u);
    const force_s *f = active_forces[0];
    EXPECT_FLOAT_EQ(f->radius, 256);
    EXPECT_FLOAT_EQ(f->magnitude, 128 * 12 / 1536.0f);
    struct point_row_s
    {
        float dx;
        float strength;
    } points[] = {{4, 400}, {64, 4}, {192, 0.25f}, {300, 0}};
    for (const point_row_s &row : points)
    {
        SCOPED_TRACE(row.dx);
        mobj_s *mo = P_MobjCreateObject(f->point[0] + row.dx, f->point[1], 0, pushable);
        mo->mom[0] = mo->mom[1] = 0;
        P_RunForces();
        EXPECT_NEAR(mo->mom[0], row.strength * f->magnitude, 0.02f * f->magnitude + 1e-4f);
        EXPECT_FLOAT_EQ(mo->mom[1], 0);
        P_RemoveMobj(mo);
    }
}

TEST_F(WrittenMap, ExtraFloorsFromTheWadsLineTypesAreAddedAtLevelStart)
{
    // Sector a is tagged; the control sectors stand apart.
    krag_test::map_builder_c m({"aaa.b.c.d"});
    m.SetSector(0, 0, 256, 0, 7);
    m.SetSector(1, 64, 96);
    m.SetSector(2, 160, 160);
    m.SetSector(3, 16, 48);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    // Each control sector's north wall is its control line.
    struct row_s
    {
        int x, type;
    } controls[] = {{256, 413}, {384, 411}, {512, 412}};
    for (const row_s &row : controls)
    {
        const int li = LineAt(row.x, 64, row.x + 64, 64);
        ASSERT_GE(li, 0) << row.x;
        m.SetLineType(li, row.type);
        m.SetLineTag(li, 7);
    }
    Load({{"MAP01", m}}, "MAP01");

    sector_s *a = Sec(0);
    ASSERT_EQ(a->exfloor_used, 3);
    ASSERT_NE(a->bottom_ef, nullptr);
    EXPECT_FLOAT_EQ(a->bottom_ef->bottom_h, 64);
    EXPECT_FLOAT_EQ(a->bottom_ef->top_h, 96);
    ASSERT_NE(a->bottom_ef->higher, nullptr);
    EXPECT_FLOAT_EQ(a->bottom_ef->higher->bottom_h, 160);
    EXPECT_FLOAT_EQ(a->bottom_ef->higher->top_h, 160);
    ASSERT_NE(a->bottom_liq, nullptr);
    // A liquid without THICK is a surface at its control floor.
    EXPECT_FLOAT_EQ(a->bottom_liq->bottom_h, 16);
    EXPECT_FLOAT_EQ(a->bottom_liq->top_h, 16);
    // Sight passes between the solid ones and the liquid's surface.
    EXPECT_EQ(a->sight_gap_num, 4);
    // The see-through thick one is translucent on its control sector.
    EXPECT_FLOAT_EQ(Sec(1)->floor.translucency, 0.4f);
    EXPECT_FLOAT_EQ(Sec(1)->ceil.translucency, 0.4f);
    EXPECT_FLOAT_EQ(Sec(2)->floor.translucency, 1);
}

TEST_F(WrittenMap, ADetailSlopeRampsTheHigherFloorDownToTheLowerAcrossItsSector)
{
    krag_test::map_builder_c m({"ab"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 16, 128);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const int shared = LineAt(64, 64, 64, 0);
    ASSERT_GE(shared, 0);
    m.SetLineType(shared, 430);
    Load({{"MAP01", m}}, "MAP01");
    const slope_plane_s *slope = Sec(1)->f_slope;
    ASSERT_NE(slope, nullptr);
    EXPECT_EQ(Sec(0)->f_slope, nullptr);
    // From the line (down to the lower floor) across b's width (level).
    EXPECT_FLOAT_EQ(slope->x1, 64);
    EXPECT_FLOAT_EQ(slope->dz1, -16);
    EXPECT_FLOAT_EQ(slope->x2, 128);
    EXPECT_FLOAT_EQ(slope->dz2, 0);
    EXPECT_FLOAT_EQ(slope->y1, slope->y2);
}

TEST_F(WrittenMap, ASecondSlopeIntoTheSameSectorIsRefused)
{
    // Two lines between a and b; b is higher and lower-ceilinged.
    krag_test::map_builder_c m({"ab", "ab"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 16, 112);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const int upper = LineAt(64, 128, 64, 64), lower = LineAt(64, 64, 64, 0);
    ASSERT_GE(upper, 0);
    ASSERT_GE(lower, 0);
    struct row_s
    {
        int type;
        const char *warning;
    } rows[] = {{430, "Detail slope in sector #1 disabled: floor already sloped!"},
                {431, "Detail slope in sector #1 disabled: ceiling already sloped!"}};
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.type);
        krag_test::map_builder_c typed = m;
        typed.SetLineType(upper, row.type);
        typed.SetLineType(lower, row.type);
        Load({{"MAP01", typed}}, "MAP01");
        EXPECT_NE(log.find(row.warning), std::string::npos) << log;
        EXPECT_NE(row.type == 430 ? Sec(1)->f_slope : Sec(1)->c_slope, nullptr);
    }
}

TEST_F(WrittenMap, PortalAndDetailSlopeProblemsWarnAndLeaveTheLinePlain)
{
    // a | b two-sided; c, d and e apart, d lower than the others.
    krag_test::map_builder_c m({"ab.c.d.e"});
    m.SetSector(0, 0, 128);
    m.SetSector(1, 0, 128);
    m.SetSector(2, 0, 128);
    m.SetSector(3, 0, 64);
    m.SetSector(4, 0, 128);
    m.Thing(32, 32, 1);
    Load({{"MAP01", m}}, "MAP01");
    const int shared = LineAt(64, 64, 64, 0);
    const int c_north = LineAt(192, 64, 256, 64);
    const int d_north = LineAt(320, 64, 384, 64);
    const int e_north = LineAt(448, 64, 512, 64);
    ASSERT_GE(shared, 0);
    ASSERT_GE(c_north, 0);
    ASSERT_GE(d_north, 0);
    ASSERT_GE(e_north, 0);

    // Each row types one line and tags the lines it names with 9.
    struct row_s
    {
        const char *name;
        int line, type;
        std::vector<int> tagged;
        int d_ceil;
        int warned_line;
        const char *warning;
    } rows[] = {
        {"portal on a two-sided line", shared, 420, {}, 64, shared,
         "Portal on line #%d disabled: Not one-sided!"},
        {"portal without a tag", c_north, 420, {}, 64, c_north,
         "Portal on line #%d disabled: Missing tag."},
        {"portal without a partner", c_north, 420, {c_north}, 64, c_north,
         "Portal on line #%d disabled: Cannot find partner!"},
        {"portal to a closed sector", c_north, 420, {c_north, d_north}, 0, c_north,
         "Portal on line #%d disabled: sector is closed."},
        {"portal to a two-sided partner", c_north, 420, {shared, c_north}, 64, c_north,
         "Portal on line #%d disabled: Partner not one-sided."},
        {"portal to a lower sector", c_north, 420, {c_north, d_north}, 64, c_north,
         "Portal on line #%d disabled: Partner is different height."},
        {"portal to a partner already paired", c_north, 420, {c_north, d_north, e_north}, 128,
         e_north, "Portal on line #%d disabled: Partner already a portal."},
        {"floor slope on a one-sided line", c_north, 430, {}, 64, c_north,
         "Detail slope on line #%d disabled: Not two-sided!"},
        {"floor slope between equal floors", shared, 430, {}, 64, shared,
         "Detail slope on line #%d disabled: floors are same height"},
        {"ceiling slope between equal ceilings", shared, 431, {}, 64, shared,
         "Detail slope on line #%d disabled: ceilings are same height"},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        krag_test::map_builder_c typed = m;
        typed.SetSector(3, 0, row.d_ceil);
        typed.SetLineType(row.line, row.type);
        for (int li : row.tagged)
            typed.SetLineTag(li, 9);
        // The third portal line of a tag takes the type too.
        if (row.warned_line != row.line)
            typed.SetLineType(row.warned_line, row.type);
        Load({{"MAP01", typed}}, "MAP01");
        char expected[128];
        std::snprintf(expected, sizeof(expected), row.warning, row.warned_line);
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        EXPECT_EQ(lines[row.warned_line].portal_pair, nullptr);
        EXPECT_FALSE(Sec(0)->f_slope || Sec(1)->f_slope || Sec(0)->c_slope || Sec(1)->c_slope);
    }

    // A camera portal links one way only.
    krag_test::map_builder_c camera = m;
    camera.SetSector(3, 0, 128);
    camera.SetLineType(c_north, 421);
    camera.SetLineTag(c_north, 9);
    camera.SetLineTag(d_north, 9);
    Load({{"MAP01", camera}}, "MAP01");
    EXPECT_EQ(lines[c_north].portal_pair, &lines[d_north]);
    EXPECT_EQ(lines[d_north].portal_pair, nullptr);

    // A standard portal pairs both ways, and the partner takes the type.
    krag_test::map_builder_c standard = m;
    standard.SetLineType(c_north, 420);
    standard.SetLineTag(c_north, 9);
    standard.SetLineTag(e_north, 9);
    Load({{"MAP01", standard}}, "MAP01");
    EXPECT_EQ(lines[c_north].portal_pair, &lines[e_north]);
    EXPECT_EQ(lines[e_north].portal_pair, &lines[c_north]);
    EXPECT_EQ(lines[e_north].special, lines[c_north].special);
}

}  // namespace

namespace
{

using play_test::WrittenMap;

// Sector a and control sectors standing apart, one per cell from x = 256
// on, each a given type by its north wall with a's tag.
struct control_s
{
    int type;
    int floor_h, ceil_h;
};

krag_test::map_builder_c StackMap(int a_floor, int a_ceil, const std::vector<control_s> &controls)
{
    std::string row = "aaa";
    for (size_t i = 0; i < controls.size(); i++)
        row += std::string(".") + char('b' + i);
    krag_test::map_builder_c m({row});
    m.SetSector(0, a_floor, a_ceil, 0, 7);
    for (size_t i = 0; i < controls.size(); i++)
        m.SetSector((int)i + 1, controls[i].floor_h, controls[i].ceil_h);
    m.Thing(32, 32, 1);
    return m;
}

// The index of the north wall of the n-th control sector, found on a
// first load of the plain map.
std::vector<int> ControlLines(size_t count)
{
    std::vector<int> found;
    for (size_t i = 0; i < count; i++)
    {
        const float x = 256 + 128 * i;
        for (int l = 0; l < numlines; l++)
            if (lines[l].v1->x == x && lines[l].v1->y == 64 && lines[l].v2->x == x + 64 &&
                lines[l].v2->y == 64)
                found.push_back(l);
    }
    return found;
}

TEST_F(WrittenMap, AStackFromTheWadFloodsItsRegionsByItsFlags)
{
    const std::vector<control_s> controls = {
        {414, 32, 48}, {415, 96, 96}, {416, 128, 144}, {417, 192, 192}};
    krag_test::map_builder_c m = StackMap(0, 256, controls);
    Load({{"MAP01", m}}, "MAP01");
    const std::vector<int> control_lines = ControlLines(controls.size());
    ASSERT_EQ(control_lines.size(), controls.size());
    for (size_t i = 0; i < controls.size(); i++)
    {
        m.SetLineType(control_lines[i], controls[i].type);
        m.SetLineTag(control_lines[i], 7);
    }
    Load({{"MAP01", m}}, "MAP01");

    sector_s *a = Sec(0);
    ASSERT_EQ(a->exfloor_used, 4);
    const extrafloor_s *flooder = a->bottom_ef;
    ASSERT_TRUE(flooder && flooder->higher && flooder->higher->higher);
    const extrafloor_s *noshade = flooder->higher, *see = noshade->higher;
    const extrafloor_s *water = a->bottom_liq;
    ASSERT_NE(water, nullptr);
    // From the top down: the water and the see-through slab light their
    // own undersides, the unshaded one takes the light above it, and the
    // flooder its own.
    EXPECT_EQ(water->p, &Sec(4)->props);
    EXPECT_EQ(see->p, &Sec(3)->props);
    EXPECT_EQ(noshade->p, &Sec(3)->props);
    EXPECT_EQ(flooder->p, &Sec(1)->props);
    EXPECT_EQ(a->p, &a->props);

    // The gaps a thing finds at each height: solid slabs cut, the water
    // does not.
    const mobjtype_c *small = mobjtypes.Lookup(9101);
    ASSERT_NE(small, nullptr);
    mobj_s *mo = P_MobjCreateObject(96, 32, 0, small);
    struct gap_row_s
    {
        float z, f, c;
    } gaps[] = {{0, 0, 32}, {50, 48, 96}, {100, 96, 128}, {150, 144, 256}, {200, 144, 256}};
    for (const gap_row_s &row : gaps)
    {
        SCOPED_TRACE(row.z);
        float f, c;
        P_ComputeThingGap(mo, a, row.z, &f, &c);
        EXPECT_FLOAT_EQ(f, row.f);
        EXPECT_FLOAT_EQ(c, row.c);
    }
}

TEST_F(WrittenMap, ExtraFloorsThatDoNotFitAreFatalMapErrors)
{
    struct row_s
    {
        const char *name;
        std::vector<control_s> controls;
        const char *message;
    } rows[] = {
        {"upside down", {{410, 96, 64}}, "Bad Extrafloor in sector #0: z range is 96 / 64\n"},
        {"into the ceiling", {{410, 200, 300}},
         "Extrafloor with z range of 200 / 300 is stuck in sector #0's ceiling.\n"},
        {"into the floor", {{410, -16, 16}},
         "Extrafloor with z range of -16 / 16 is stuck in sector #0's floor.\n"},
        {"into another below the highest", {{410, 32, 64}, {410, 100, 120}, {410, 48, 80}},
         "Extrafloor with z range of 48 / 80 is stuck in sector #0 in another extrafloor.\n"},
        // The fit test never looks at the highest one: two overlapping
        // slabs load.
        {"into the only other", {{410, 32, 64}, {410, 48, 80}}, nullptr},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        krag_test::map_builder_c m = StackMap(0, 256, row.controls);
        Load({{"MAP01", m}}, "MAP01");
        const std::vector<int> control_lines = ControlLines(row.controls.size());
        ASSERT_EQ(control_lines.size(), row.controls.size());
        for (size_t i = 0; i < row.controls.size(); i++)
        {
            m.SetLineType(control_lines[i], row.controls[i].type);
            m.SetLineTag(control_lines[i], 7);
        }
        if (row.message)
            KRAG_EXPECT_FATAL(Load({{"MAP01", m}}, "MAP01"), row.message);
        else
        {
            Load({{"MAP01", m}}, "MAP01");
            EXPECT_EQ(Sec(0)->exfloor_used, 2);
        }
    }
}

}  // namespace
