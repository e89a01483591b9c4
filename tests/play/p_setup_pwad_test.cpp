// Levels from add-on WADs: GL nodes of every version, long level names,
// the Ulvar layout, the goobers setting, and GL nodes that belong to
// another WAD.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qsl/boom.h"
#include "qsl/language.h"
#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/render/r_point.h"
#include "tests/play/level_harness.h"

extern cvar_c m_goobers;

namespace
{
class PwadLevelTest : public play_test::freedoom2_test_c
{
protected:
    void TearDown() override
    {
        freedoom2_test_c::TearDown();
        m_goobers = 0;
    }
};

struct level_shape_s
{
    int sectors, lines, sides, vertexes;
    std::vector<int> thing_sectors;
    std::vector<float> gl_vertex_x;
};

level_shape_s Shape()
{
    level_shape_s shape = {numsectors, numlines, numsides, numvertexes, {}, {}};
    const krag_test::level_lumps_t lev = play_test::MountedMapLumps("MAP01");
    const std::string &things = lev.at("THINGS");
    for (size_t at = 0; at + 10 <= things.size(); at += 10)
    {
        float x = (float)(int16_t)((unsigned char)things[at] | (unsigned char)things[at + 1] << 8);
        float y = (float)(int16_t)((unsigned char)things[at + 2] | (unsigned char)things[at + 3] << 8);
        shape.thing_sectors.push_back((int)(R_PointInSubsector(x, y)->sector - sectors));
    }
    for (int i = 0; i < num_gl_vertexes; i++)
        shape.gl_vertex_x.push_back(gl_vertexes[i].x);
    return shape;
}
}

TEST_F(PwadLevelTest, EveryGLNodeVersionGivesTheSameLevel)
{
    play_test::lump_list_t map = play_test::RealLevel(krag_test::FREEDOOM2, "MAP01");
    ASSERT_FALSE(map.empty());
    std::string plain = dir.File("plain.wad");
    ASSERT_TRUE(play_test::WriteLumps(plain, map));

    std::vector<level_shape_s> shapes;
    for (int version : {1, 2, 3, 5})
    {
        SCOPED_TRACE(version);
        play_test::lump_list_t gl = play_test::BuildGLLumps(dir, plain, version);
        std::string wad =
            play_test::WriteWadWithGwa(dir, "v" + std::to_string(version), map, gl);
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        ASSERT_EQ(data_files.back()->file_name, dir.File("v" + std::to_string(version) + ".gwa"))
            << "the local GWA was not taken";
        play_test::LoadLevel("MAP01");
        ASSERT_TRUE(level_active);
        shapes.push_back(Shape());
        EXPECT_GT(numsegs, numlines);
    }
    for (size_t i = 1; i < shapes.size(); i++)
    {
        EXPECT_EQ(shapes[i].sectors, shapes[0].sectors);
        EXPECT_EQ(shapes[i].lines, shapes[0].lines);
        EXPECT_EQ(shapes[i].sides, shapes[0].sides);
        EXPECT_EQ(shapes[i].vertexes, shapes[0].vertexes);
        EXPECT_EQ(shapes[i].thing_sectors, shapes[0].thing_sectors) << "version index " << i;
    }
    // Version 1 rounds split vertices; the others keep 16.16 fractions.
    auto has_fraction = [](const level_shape_s &s) {
        for (float x : s.gl_vertex_x)
            if (x != (float)(int)x)
                return true;
        return false;
    };
    EXPECT_FALSE(has_fraction(shapes[0]));
    EXPECT_TRUE(has_fraction(shapes[1]));
    EXPECT_TRUE(has_fraction(shapes[3]));
}

TEST_F(PwadLevelTest, GLNodesOfTheIwadBeforeTheMapAreRefused)
{
    // A whole replacement map that mounting does not take for a level (its
    // sidedefs after its vertexes) gets no GL nodes of its own, while the
    // IWAD's GWA holds "GL_MAP01".
    play_test::lump_list_t map = play_test::RealLevel(krag_test::FREEDOOM2, "MAP01");
    ASSERT_EQ(map[3].name, "SIDEDEFS");
    std::swap(map[3], map[4]);
    std::string wad = dir.File("nogl.wad");
    ASSERT_TRUE(play_test::WriteLumps(wad, map));
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
    EXPECT_EQ(data_files.back()->file_name, wad);
    currmap = mapdefs.Lookup("MAP01");
    KRAG_EXPECT_FATAL(P_SetupLevel(), "Internal error: missing GL-Nodes.\n");
}

// A marker without one of its map lumps is no level to mounting, which
// builds it no GL nodes; the IWAD's GL nodes of that name lie before it.
// The level set-up names the lump that is missing, the first in the order
// of a level's lumps.
TEST_F(PwadLevelTest, MissingMapLumpsAreNamedBeforeTheGLNodes)
{
    const play_test::lump_list_t level = play_test::RealLevel(krag_test::FREEDOOM2, "MAP01");
    ASSERT_EQ(level.size(), 11u);
    auto without = [&](const std::set<std::string> &names) {
        play_test::lump_list_t lumps;
        for (const auto &lump : level)
            if (!names.count(lump.name))
                lumps.push_back(lump);
        return lumps;
    };
    struct row_s
    {
        const char *what;
        play_test::lump_list_t lumps;
        const char *missing;
    };
    const play_test::lump_list_t marker = {level[0]};
    const play_test::lump_list_t stranger = {level[0], {"DEMO1", "x"}};
    const row_s rows[] = {
        {"no THINGS", without({"THINGS"}), "THINGS"},
        {"no LINEDEFS", without({"LINEDEFS"}), "LINEDEFS"},
        {"no SIDEDEFS", without({"SIDEDEFS"}), "SIDEDEFS"},
        {"no VERTEXES", without({"VERTEXES"}), "VERTEXES"},
        {"no LINEDEFS and no VERTEXES", without({"LINEDEFS", "VERTEXES"}), "LINEDEFS"},
        {"the marker alone", marker, "THINGS"},
        {"another lump after the marker", stranger, "THINGS"},
    };
    int number = 0;
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string wad = dir.File("part" + std::to_string(++number) + ".wad");
        ASSERT_TRUE(play_test::WriteLumps(wad, row.lumps));
        play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
        ASSERT_EQ(data_files.back()->file_name, wad) << "GL nodes were built for it";
        currmap = mapdefs.Lookup("MAP01");
        KRAG_EXPECT_FATAL(P_SetupLevel(), std::string("Bad WAD: level MAP01 missing ") +
                                              row.missing + ".\n");
    }
}

// A level of its five map lumps alone gets GL nodes when mounted and loads
// as the whole level does: each lump is found by its name, and neither
// normal nodes, reject nor blockmap are read.
TEST_F(PwadLevelTest, ALevelOfItsMapLumpsAloneLoads)
{
    play_test::MountGame(krag_test::FREEDOOM2, {}, cache.Path());
    play_test::LoadLevel("MAP01");
    ASSERT_TRUE(level_active);
    const level_shape_s whole = Shape();
    const int things = mapthing_NUM;

    const std::set<std::string> map_lumps = {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS",
                                             "VERTEXES", "SECTORS"};
    play_test::lump_list_t lumps;
    for (const auto &lump : play_test::RealLevel(krag_test::FREEDOOM2, "MAP01"))
        if (map_lumps.count(lump.name))
            lumps.push_back(lump);
    ASSERT_EQ(lumps.size(), 6u);
    std::string wad = dir.File("five.wad");
    ASSERT_TRUE(play_test::WriteLumps(wad, lumps));
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
    ASSERT_NE(data_files.back()->file_name, wad) << "no GL nodes were built for it";
    play_test::LoadLevel("MAP01");
    ASSERT_TRUE(level_active);
    const level_shape_s five = Shape();
    EXPECT_EQ(five.sectors, whole.sectors);
    EXPECT_EQ(five.lines, whole.lines);
    EXPECT_EQ(five.sides, whole.sides);
    EXPECT_EQ(five.vertexes, whole.vertexes);
    EXPECT_EQ(mapthing_NUM, things);
    EXPECT_EQ(five.thing_sectors, whole.thing_sectors);
    // A save's check of the level finds the lumps the same way.
    level_sums_s sums;
    ASSERT_TRUE(P_ReadLevelSums("MAP01", &sums));
    EXPECT_EQ(sums.sectors, numsectors);
    EXPECT_EQ(sums.sector_crc, mapsector_CRC.crc);
    EXPECT_EQ(sums.things, mapthing_NUM);
}

// Long names are no level markers when mounted, so such levels carry their
// GL nodes inside, under "GL_LEVEL" markers that name them.
TEST_F(PwadLevelTest, LongLevelNamesFindTheirGLMarkers)
{
    krag_test::map_builder_c small = play_test::Room(2);
    small.Thing(32, 32, 1);
    krag_test::map_builder_c wide = play_test::Room(5);
    wide.Thing(32, 32, 1);
    wide.Thing(100, 100, 9001);
    std::string plain =
        play_test::WriteTestWad(dir, "plain.wad", {{"E1M1LONG", small}, {"LONGMAP2", wide}});
    std::string inside = dir.File("inside.wad");
    nodix_test::result_s res = nodix_test::Build(plain, inside);
    ASSERT_EQ(res.build, 0) << res.message;
    play_test::MountGame(krag_test::FREEDOOM2, {inside}, cache.Path());
    EXPECT_EQ(data_files.back()->file_name, inside);

    play_test::LoadLevel("E1M1LONG");
    ASSERT_TRUE(level_active);
    EXPECT_EQ(numlines, 8);
    EXPECT_EQ(mobjlisthead, nullptr);
    play_test::LoadLevel("LONGMAP2");
    EXPECT_EQ(numlines, 20);
    EXPECT_NE(mobjlisthead, nullptr);
    play_test::LoadLevel("E1M1LONG");
    EXPECT_EQ(numlines, 8);
}

TEST_F(PwadLevelTest, UlvarLevelsTakeTypesFromTheirFirstArgument)
{
    krag_test::map_builder_c map = play_test::Room(3);
    map.SetSector(0, 8, 128);
    map.SetLineType(0, 0);
    map.SetLineArg(0, 12);
    map.SetLineType(1, 80);
    map.SetLineArg(1, 0);
    map.Thing(32, 32, 1);
    map.Thing(64, 64, 9001, 0, 0x7, 40, 17);
    map.Thing(100, 64, 9001, 0, 0x17 | 0x8, 0, 0);
    std::string wad = play_test::WriteTestWad(dir, "ulvar.wad", {{"MAP01", map}}, true);
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());

    play_test::debug_capture_c debug;
    play_test::LoadLevel("MAP01");
    EXPECT_NE(debug.Text().find("Detected Ulvar level.\n"), std::string::npos);
    ASSERT_NE(lines[0].special, nullptr);
    EXPECT_EQ(lines[0].special->number, 1012);
    // The special byte alone means nothing in this layout.
    EXPECT_EQ(lines[1].special, nullptr);
    for (int i = 0; i < numlines; i++)
    {
        EXPECT_EQ(lines[i].tag, 0);
        EXPECT_EQ(lines[i].flags & ~0xFF, 0);
    }
    EXPECT_EQ(mapthing_NUM, 3);
    // The lumps alone give the same figures in this layout.
    level_sums_s sums;
    ASSERT_TRUE(P_ReadLevelSums("MAP01", &sums));
    EXPECT_EQ(sums.lines, numlines);
    EXPECT_EQ(sums.things, 3);
    EXPECT_EQ(sums.line_crc, mapline_CRC.crc);
    EXPECT_EQ(sums.thing_crc, mapthing_CRC.crc);
    EXPECT_FALSE(P_ReadLevelSums("MAP99", &sums));
    EXPECT_FALSE(P_ReadLevelSums("PLAYPAL", &sums));

    // Heights add to the floor; only the low four option bits count, so the
    // not-in-single-player bit is gone, and the thing id is the tag.
    int found = 0;
    for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (mo->x == 64)
        {
            EXPECT_EQ(mo->z, 8 + 40);
            EXPECT_EQ(mo->spawnpoint.tag, 17);
            found++;
        }
        if (mo->x == 100)
        {
            EXPECT_TRUE(mo->flags & MF_AMBUSH);
            found++;
        }
    }
    EXPECT_EQ(found, 2);
}

TEST_F(PwadLevelTest, GoobersFlattenOpenSectors)
{
    krag_test::map_builder_c map({"aabb", "aacc"});
    map.SetSector(0, -16, 200);
    map.SetSector(1, 40, 40);
    map.SetSector(2, 64, 100);
    map.Thing(32, 32, 1);
    std::string wad = play_test::WriteTestWad(dir, "goobers.wad", {{"MAP01", map}});
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());

    m_goobers = 1;
    play_test::LoadLevel("MAP01");
    const float want[3][2] = {{0, 128}, {0, 0}, {0, 128}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(sectors[i].f_h, want[i][0]) << i;
        EXPECT_EQ(sectors[i].c_h, want[i][1]) << i;
    }
    m_goobers = 0;
    play_test::LoadLevel("MAP01");
    EXPECT_EQ(sectors[0].f_h, -16);
    EXPECT_EQ(sectors[2].c_h, 100);
}

TEST_F(PwadLevelTest, SlidingDoorsMarkTheirLines)
{
    // Two rooms joined by two-sided lines: a manual slider on one, a
    // pushed slider whose tag marks the other lines of that tag.
    krag_test::map_builder_c map({"ab"});
    map.Thing(32, 32, 1);
    map.SetLineType(0, 401);
    map.SetLineType(1, 402);
    map.SetLineTag(1, 3);
    map.SetLineTag(2, 3);
    map.SetLineTag(3, 3);
    std::string wad = play_test::WriteTestWad(dir, "slide.wad", {{"MAP01", map}});
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
    play_test::LoadLevel("MAP01");

    EXPECT_EQ(lines[0].slide_door, lines[0].special);
    EXPECT_EQ(lines[1].slide_door, nullptr);
    EXPECT_EQ(lines[2].slide_door, lines[1].special);
    EXPECT_EQ(lines[3].slide_door, lines[1].special);
}

TEST_F(PwadLevelTest, Map07WritesItsSeclistLine)
{
    play_test::MountGame(krag_test::FREEDOOM2, {}, cache.Path());
    play_test::debug_capture_c debug;
    play_test::LoadLevel("MAP07");
    std::string text = debug.Text();
    size_t at = text.find("Created ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find(" seclists from ", at), std::string::npos);
    EXPECT_NE(text.find("%)\n", at), std::string::npos);
}

// A room with a square of lines inside that have the same sector on both
// sides.
static krag_test::map_builder_c DeepWaterMap(int *room, int *water)
{
    krag_test::map_builder_c map({});
    *room = map.AddSector('a');
    *water = map.AddSector('b');
    map.SetSector(*room, 0, 128);
    map.SetSector(*water, -64, 128);
    const int outer[5][2] = {{0, 0}, {0, 256}, {256, 256}, {256, 0}, {0, 0}};
    for (int i = 0; i < 4; i++)
        map.Line(outer[i][0], outer[i][1], outer[i + 1][0], outer[i + 1][1], *room, -1);
    const int inner[5][2] = {{96, 96}, {96, 160}, {160, 160}, {160, 96}, {96, 96}};
    for (int i = 0; i < 4; i++)
        map.Line(inner[i][0], inner[i][1], inner[i + 1][0], inner[i + 1][1], *water, *water);
    map.Thing(32, 32, 1);
    return map;
}

// The square's subsectors show the room's sector (deep water), the room's
// own do not.
TEST_F(PwadLevelTest, SelfReferencingSubsectorsShowTheirNeighbours)
{
    int room, water;
    krag_test::map_builder_c map = DeepWaterMap(&room, &water);
    std::string wad = play_test::WriteTestWad(dir, "deep.wad", {{"MAP01", map}});
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
    play_test::LoadLevel("MAP01");
    ASSERT_TRUE(level_active);

    int deep = 0;
    for (int i = 0; i < numsubsectors; i++)
    {
        const subsector_s *sub = &subsectors[i];
        bool normal_line = false;
        for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
            normal_line |= !seg->miniseg && seg->linedef->frontsector != seg->linedef->backsector;
        if (normal_line)
        {
            EXPECT_EQ(sub->deep_ref, nullptr) << "subsector " << i;
        }
        else if (sub->deep_ref)
        {
            deep++;
        }
    }
    // A line with the same sector on both sides is listed once.
    EXPECT_EQ(sectors[water].linecount, 4);
    EXPECT_EQ(sectors[room].linecount, 4);
    EXPECT_EQ(R_PointInSubsector(128, 128)->sector, &sectors[water]);
    EXPECT_GT(deep, 0);
    const subsector_s *centre = R_PointInSubsector(128, 128);
    EXPECT_NE(centre->deep_ref, nullptr);
}

// The start-up step and the generalised types, which live until the level
// ends.
TEST_F(PwadLevelTest, StartUpAndGeneralisedTypes)
{
    play_test::MountGame(krag_test::FREEDOOM2, {}, cache.Path());
    numplayers = 0;
    std::string log = krag_test::Printed([] { P_Init(); });
    EXPECT_NE(log.find(language["PlayState"]), std::string::npos) << log;
    numplayers = 1;
    KRAG_EXPECT_FATAL(P_Init(), "Assertion 'numplayers == 0' failed");

    play_test::LoadLevel("MAP01");
    ASSERT_NE(P_LookupLineType(0x3000), nullptr);
    EXPECT_EQ(P_LookupLineType(0x3000), P_LookupLineType(0x3000));
    EXPECT_EQ(P_LookupLineType(0), nullptr);
    EXPECT_EQ(P_LookupSectorType(-3), nullptr);
    EXPECT_GT(genlinetypes.GetSize(), 0);
    // Ending the level empties the cache of generated types.
    play_test::LoadLevel("MAP02");
    EXPECT_EQ(genlinetypes.GetSize(), 0);
}

// A convex room is one subsector: no nodes, and the box of its segs stands
// for every subsector's box.
TEST_F(PwadLevelTest, ALevelWithoutNodes)
{
    krag_test::map_builder_c map = play_test::Room(2);
    map.Thing(32, 32, 1);
    std::string wad = play_test::WriteTestWad(dir, "convex.wad", {{"MAP01", map}});
    play_test::MountGame(krag_test::FREEDOOM2, {wad}, cache.Path());
    play_test::LoadLevel("MAP01");
    ASSERT_TRUE(level_active);
    EXPECT_EQ(numnodes, 0);
    EXPECT_EQ((unsigned int)root_node, NF_SUBSECTOR);
    ASSERT_EQ(numsubsectors, 1);
    EXPECT_EQ(subsectors[0].bbox, dummy_bbox);
    EXPECT_EQ(dummy_bbox[BOXTOP], 128);
    EXPECT_EQ(dummy_bbox[BOXBOTTOM], 0);
    EXPECT_EQ(dummy_bbox[BOXLEFT], 0);
    EXPECT_EQ(dummy_bbox[BOXRIGHT], 128);
    EXPECT_EQ(R_PointInSubsector(500, -500), &subsectors[0]);
}

// Without partners a deep-water subsector has no neighbour to look through:
// the level loads without the effect.
TEST_F(PwadLevelTest, DeepWaterWithoutPartnersLoadsWithoutTheEffect)
{
    int room, water;
    std::string plain = play_test::WriteTestWad(dir, "deep.wad", {{"MAP01", DeepWaterMap(&room, &water)}});
    std::string built = dir.File("built.wad");
    ASSERT_EQ(nodix_test::Build(plain, built).build, 0);
    play_test::lump_list_t lumps = krag_test::ReadWadLumps(built);
    for (auto &lump : lumps)
        if (lump.name == "GL_SEGS")
            for (size_t at = 0; at + 10 <= lump.data.size(); at += 10)
                lump.data[at + 8] = lump.data[at + 9] = (char)0xFF;
    std::string broken = dir.File("broken.wad");
    ASSERT_TRUE(play_test::WriteLumps(broken, lumps));
    play_test::MountGame(krag_test::FREEDOOM2, {broken}, cache.Path());
    play_test::LoadLevel("MAP01");
    ASSERT_TRUE(level_active);
    for (int i = 0; i < numsubsectors; i++)
        EXPECT_EQ(subsectors[i].deep_ref, nullptr) << "subsector " << i;
    EXPECT_EQ(R_PointInSubsector(128, 128)->sector, &sectors[water]);
}
