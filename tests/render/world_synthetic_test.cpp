// Small written maps for the shapes real levels rarely isolate, each looked
// at from a few views over a background no surface can show: two sky
// ceilings with no upper wall between them, a masked middle on a
// self-referencing line, a sector ringed by fifteen floor heights, a thick
// extra floor with its sides, a liquid one seen from above and from below
// its surface, a floor at eye height, one subsector of eighty segs, a
// missing lower texture that the flood fill covers, and detail slopes. Any background pixel
// is a hole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/play/p_level.h"
#include "tests/support/map_fixture.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{
struct view_s
{
    float x, y;
    int yaw_degrees;
    float pitch;
};

// A room of `cols` x `rows` cells of one sector.
std::vector<std::string> Grid(int cols, int rows, char letter = 'a')
{
    return std::vector<std::string>(rows, std::string(cols, letter));
}

// Every direction at eye level, and once up and once down.
std::vector<view_s> AllRound(float x, float y)
{
    std::vector<view_s> views;
    for (int yaw = 0; yaw < 360; yaw += 45)
        views.push_back({x, y, yaw, 0});
    views.push_back({x, y, 0, 30});
    views.push_back({x, y, 180, -30});
    return views;
}

// A grate across the room on a line with the room's sector on both sides.
krag_test::map_builder_c MaskedSelfReference()
{
    krag_test::map_builder_c map(Grid(6, 6));
    map.SetSector(0, 0, 160);
    const int grate = map.Line(192, 32, 192, 352, 0, 0);
    map.SetSide(grate, 0, "-", "MIDGRATE", "-");
    map.SetSide(grate, 1, "-", "MIDGRATE", "-");
    map.Thing(64, 192, 1);
    return map;
}

// A 4x4 room whose ring of twenty cells holds fifteen sectors, each floor
// eight units above the last.
krag_test::map_builder_c FifteenHeights()
{
    krag_test::map_builder_c map({"bcdefg", "paaaah", "oaaaai", "naaaaj", "mlkkkj", "mmllkk"});
    map.SetSector(0, 0, 192);
    for (int s = 1; s < map.NumSectors(); s++)
        map.SetSector(s, 8 * s, 192);
    map.SetTwoSidedLooks("STARTAN3", "BROWN1");
    map.Thing(192, 192, 1);
    return map;
}

// A room (tag 5) under a block from 64 to 96 made by a thick extra floor,
// whose control sector stands in a closed cell of its own.
krag_test::map_builder_c ThickExtraFloor()
{
    krag_test::map_builder_c map({"aaaaaa.c", "aaaaaa..", "aaaaaa..", "aaaaaa..", "aaaaaa..",
                                  "aaaaaa.."});
    map.SetSector(0, 0, 256, 0, 5);
    map.SetSector(1, 64, 96);
    const int control = map.Line(480, 352, 480, 320, 1, 1, 405, 5);
    map.SetSide(control, 0, "-", "STONE2", "-");
    map.SetSide(control, 1, "-", "STONE2", "-");
    map.Thing(64, 192, 1);
    return map;
}

// A room under a liquid extra floor `depth` units deep (its control
// sector's heights give the surface): at 24 the eye is above it, at 96
// under it.
krag_test::map_builder_c Liquid(int depth, int tag)
{
    krag_test::map_builder_c map({"aaaaaa.c", "aaaaaa..", "aaaaaa..", "aaaaaa.."});
    map.SetSector(0, 0, 256, 0, tag);
    map.SetSector(1, 0, depth);
    map.SetSectorLook(1, "FWATER1", "FWATER1", 160);
    map.Line(480, 224, 480, 192, 1, 1, 404, tag);
    map.Thing(64, 128, 1);
    return map;
}

// Two rooms side by side, the player in the west one (floor 0, ceiling
// 160), the east one at the heights given; the lines between them have no
// middle texture and these upper and lower ones.
krag_test::map_builder_c TwoRooms(int east_floor, int east_ceil, const char *upper,
                                  const char *lower)
{
    krag_test::map_builder_c map(std::vector<std::string>(4, "aaabbb"));
    map.SetSector(0, 0, 160);
    map.SetSector(1, east_floor, east_ceil);
    map.SetTwoSidedLooks(upper, lower);
    map.Thing(64, 128, 1);
    return map;
}

// Two sky ceilings, 160 and 200 high, with no upper texture between them.
krag_test::map_builder_c SkyWithoutUpper()
{
    krag_test::map_builder_c map = TwoRooms(0, 200, "-", "BROWN1");
    map.SetSectorLook(0, "FLOOR4_8", "F_SKY1", 160);
    map.SetSectorLook(1, "FLOOR4_8", "F_SKY1", 160);
    return map;
}

// A step whose top is exactly at the eye, 41 above the floor.
krag_test::map_builder_c FloorAtEyeHeight() { return TwoRooms(41, 200, "STARTAN3", "BROWN1"); }

// A round room of eighty walls: convex, so the builder leaves it one
// subsector of eighty segs.
krag_test::map_builder_c EightySegs()
{
    krag_test::map_builder_c map({});
    const int room = map.AddSector('a');
    map.SetSector(room, 0, 160);
    constexpr int sides = 80;
    constexpr double radius = 320, pi = 3.14159265358979;
    for (int i = 0; i < sides; i++)
    {
        // Clockwise, so the right side of every wall faces the middle.
        const double a1 = -2 * pi * i / sides, a2 = -2 * pi * (i + 1) / sides;
        map.Line(int(std::lround(radius * std::cos(a1))), int(std::lround(radius * std::sin(a1))),
                 int(std::lround(radius * std::cos(a2))), int(std::lround(radius * std::sin(a2))),
                 room, -1);
    }
    map.Thing(0, 0, 1);
    return map;
}

// A step up of 16 and a ceiling 32 lower across a line that slopes both:
// the east room's higher floor ramps down to the line, its lower ceiling
// up to it.
krag_test::map_builder_c DetailSlopes()
{
    krag_test::map_builder_c map = TwoRooms(16, 128, "STARTAN3", "BROWN1");
    // One line of the four between them slopes each sector as a whole.
    map.SetLineType(map.TwoSidedLines().front(), 406);
    return map;
}

// A raised floor, below the eye, whose lower wall has no texture: the gap
// is filled with the lower floor carried over.
krag_test::map_builder_c FloodFill() { return TwoRooms(24, 160, "STARTAN3", "-"); }

// The maps in the order of their lump names MAP01 onwards, with the views.
struct map_entry_s
{
    const char *name;
    krag_test::map_builder_c (*build)();
    std::vector<view_s> views;
    // What the loaded level must hold for the views to show the shape.
    void (*check)() = nullptr;
};

void BothSlopesMade()
{
    EXPECT_NE(sectors[1].f_slope, nullptr);
    EXPECT_NE(sectors[1].c_slope, nullptr);
}

krag_test::map_builder_c ShallowLiquid() { return Liquid(24, 6); }
krag_test::map_builder_c DeepLiquid() { return Liquid(96, 7); }

const std::vector<map_entry_s> &Maps()
{
    static const std::vector<map_entry_s> maps = {
        {"SkyWithoutUpper", SkyWithoutUpper, {{64, 128, 0, 0}, {64, 128, 0, 30}, {64, 128, 20, 15}}},
        {"MaskedSelfReference", MaskedSelfReference,
         {{64, 192, 0, 0}, {64, 192, 30, -20}, {320, 192, 180, 0}}},
        {"FifteenHeights", FifteenHeights, AllRound(192, 192)},
        {"ThickExtraFloor", ThickExtraFloor,
         {{64, 192, 0, 0}, {64, 192, 0, 30}, {64, 192, 0, 60}, {192, 192, 45, 60}}},
        {"ShallowLiquid", ShallowLiquid, {{64, 128, 0, 0}, {64, 128, 0, -30}, {64, 128, 0, -60}}},
        {"DeepLiquid", DeepLiquid, {{64, 128, 0, 0}, {64, 128, 0, 30}, {64, 128, 0, -30}}},
        {"FloorAtEyeHeight", FloorAtEyeHeight, {{64, 128, 0, 0}, {64, 128, 30, 0}}},
        {"EightySegs", EightySegs, AllRound(0, 0)},
        {"FloodFill", FloodFill, {{64, 128, 0, 0}, {64, 128, 0, -20}, {32, 40, 30, 0}}},
        {"DetailSlopes", DetailSlopes,
         {{64, 128, 0, 0}, {64, 128, 0, -20}, {64, 128, 0, 20}, {320, 128, 180, -20}},
         BothSlopesMade},
    };
    return maps;
}

std::string LumpName(size_t index)
{
    char name[8];
    std::snprintf(name, sizeof(name), "MAP%02d", int(index + 1));
    return name;
}

// The line types the maps use beside the shipped ones: liquids see-through
// as real ones are.
const char *const map_lines =
    "<LINES>\n[404]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,LIQUID;\nEXTRAFLOOR_TRANSLUCENCY=50%;\n"
    "[405]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\n"
    "[406]\nSLOPE_TYPE=FAKE_FLOOR,FAKE_CEILING;\n";

// The PWAD of every map, written once for the process.
std::string MapsWad()
{
    static krag_test::temp_dir_c dir;
    static const std::string path = [] {
        krag_test::wad_writer_c wad;
        for (size_t i = 0; i < Maps().size(); i++)
            Maps()[i].build().AddTo(wad, LumpName(i));
        wad.Add("QSLLINE", map_lines);
        const std::string file = dir.File("synthetic.wad");
        EXPECT_TRUE(wad.WriteTo(file));
        return file;
    }();
    return path;
}

class WorldSyntheticTest : public testing::TestWithParam<size_t>
{
};

TEST_P(WorldSyntheticTest, NoBackgroundShows)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    const map_entry_s &entry = Maps()[GetParam()];
    krag_test::OpenRenderWindow(320, 240);
    ASSERT_TRUE(
        krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir(), {MapsWad()}));
    krag_test::StartViewLevel(LumpName(GetParam()));
    if (entry.check)
        entry.check();

    krag_test::view_camera_c camera;
    for (const view_s &v : entry.views)
    {
        camera.Place(v.x, v.y, angle_t(double(v.yaw_degrees) / 360.0 * 4294967296.0), v.pitch);
        const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
        const int holes = frame.Count(krag_test::SENTINEL);
        if (holes > 0)
        {
            const std::string path = testing::TempDir() + entry.name + "_yaw" +
                                     std::to_string(v.yaw_degrees) + "_pitch" +
                                     std::to_string(int(v.pitch)) + ".png";
            frame.WritePng(path);
            ADD_FAILURE() << entry.name << " from (" << v.x << ", " << v.y << ") yaw "
                          << v.yaw_degrees << " pitch " << v.pitch << ": " << holes
                          << " background pixels; picture in " << path;
        }
    }
    krag_test::CloseRenderWindow();
}

std::string CaseName(const testing::TestParamInfo<size_t> &info)
{
    return Maps()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(synthetic, WorldSyntheticTest,
                         testing::Range(size_t(0), Maps().size()), CaseName);

}  // namespace
