// Water looked at from above and from within: written rooms with a liquid
// extra floor, see-through or opaque, and a pool made the old way (a
// sector ringed by lines that have it on both sides, drawn with the floor
// around it), each compared with the same room without the water. With
// KRAG_RENDER_DUMP naming a directory, the views are written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "tests/render/written_view.h"

namespace
{
using namespace written_test;

// A room 320 units square (x, y 0..320) with the player at (32, 160) and
// white walls; with `liquid_type` a liquid of that line type fills it up
// to `surface`, its control sector standing in a closed cell east of the
// room.
krag_test::map_builder_c LiquidRoom(int liquid_type, int surface)
{
    krag_test::map_builder_c map(
        {"aaaaa.c", "aaaaa..", "aaaaa..", "aaaaa..", "aaaaa.."});
    map.SetSector(0, 0, 160, 0, 5);
    map.SetSector(1, 0, surface);
    map.SetSectorLook(1, "FWATER1", "FWATER1", 160);
    WhiteWalls(map);
    if (liquid_type)
        map.Line(416, 320, 416, 256, 1, 1, liquid_type, 5);
    map.Thing(32, 160, 1);
    return map;
}

// The same room with a pool 128 units square in its middle (x, y 96..224)
// whose own floor is 64 lower: its four sides have the pool on both sides.
krag_test::map_builder_c SelfReferencingPool()
{
    krag_test::map_builder_c map(std::vector<std::string>(5, "aaaaa"));
    map.SetSector(0, 0, 160);
    const int pool = map.AddSector('p');
    map.SetSector(pool, -64, 160);
    map.SetSectorLook(pool, "FWATER1", "CEIL3_5", 160);
    map.Line(96, 96, 224, 96, pool, pool);
    map.Line(224, 96, 224, 224, pool, pool);
    map.Line(224, 224, 96, 224, pool, pool);
    map.Line(96, 224, 96, 96, pool, pool);
    WhiteWalls(map);
    map.Thing(32, 160, 1);
    return map;
}

krag_test::map_builder_c PlainRoom()
{
    krag_test::map_builder_c map(std::vector<std::string>(5, "aaaaa"));
    map.SetSector(0, 0, 160);
    WhiteWalls(map);
    map.Thing(32, 160, 1);
    return map;
}

const char *const map_lines =
    "<LINES>\n[404]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,LIQUID;\nEXTRAFLOOR_TRANSLUCENCY=50%;\n"
    "[405]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,LIQUID;\n";
constexpr int SEE_THROUGH = 404, OPAQUE = 405;

class WorldWaterTest : public written_view_test_c
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        LiquidRoom(0, 24).AddTo(wad, "MAP01");
        LiquidRoom(SEE_THROUGH, 24).AddTo(wad, "MAP02");
        LiquidRoom(OPAQUE, 24).AddTo(wad, "MAP03");
        LiquidRoom(SEE_THROUGH, 96).AddTo(wad, "MAP04");
        PlainRoom().AddTo(wad, "MAP05");
        SelfReferencingPool().AddTo(wad, "MAP06");
        wad.Add("QSLLINE", map_lines);
        krag_test::AddBandedTextures(wad, {white_texture});
    }

    // The view of the map from (x, y), with no background showing.
    krag_test::view_frame_s Look(const char *map, float x, float y, float pitch,
                                 const std::string &name)
    {
        krag_test::StartViewLevel(map);
        krag_test::view_camera_c camera;
        camera.Place(x, y, 0, pitch);
        krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
        Dump(frame, "water_" + name);
        EXPECT_EQ(frame.Count(krag_test::SENTINEL), 0) << name << ": holes";
        return frame;
    }
};

// How far apart two pixels are, the largest channel difference.
int Apart(const krag_test::pixel_s &a, const krag_test::pixel_s &b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

TEST_F(WorldWaterTest, ASeeThroughSurfaceTintsWhatLiesBelowIt)
{
    // The east wall is 288 away; the surface at 24 covers its foot.
    const krag_test::view_frame_s dry = Look("MAP01", 32, 160, 0, "dry");
    const krag_test::view_frame_s wet = Look("MAP02", 32, 160, 0, "see_through");
    const krag_test::view_frame_s opaque = Look("MAP03", 32, 160, 0, "opaque");
    constexpr float distance = 288;
    const int x = WIDTH / 2;
    const int below = RowOfHeight(12, distance), above = RowOfHeight(60, distance);
    ASSERT_GT(above, below + 10);

    // Above the surface the wall is as it was.
    EXPECT_LE(Apart(wet.At(x, above), dry.At(x, above)), 2);
    EXPECT_LE(Apart(opaque.At(x, above), dry.At(x, above)), 2);
    // Below it the see-through surface mixes the wall with the water; the
    // opaque one hides the wall: its pixel is the water's alone, farther
    // from the dry wall than the mix.
    const int mixed = Apart(wet.At(x, below), dry.At(x, below));
    const int hidden = Apart(opaque.At(x, below), dry.At(x, below));
    EXPECT_GT(mixed, 16);
    EXPECT_GT(hidden, mixed);
    // The floor near the feet, seen through the surface or not.
    const int near_y = 8;
    EXPECT_GT(Apart(wet.At(x, near_y), dry.At(x, near_y)), 16);
    EXPECT_GT(Apart(opaque.At(x, near_y), wet.At(x, near_y)), 8);
}

TEST_F(WorldWaterTest, UnderASeeThroughSurfaceTheWallsShowWhole)
{
    // The eye (41) is under the surface at 96: the walls below and above
    // it are drawn, and the surface, seen from below, is not.
    const krag_test::view_frame_s dry = Look("MAP01", 32, 160, 0, "dry");
    const krag_test::view_frame_s under = Look("MAP04", 32, 160, 0, "under");
    Look("MAP04", 32, 160, 30, "under_up");
    Look("MAP04", 32, 160, -30, "under_down");
    const int x = WIDTH / 2;
    for (float z : {10.0f, 41.0f, 80.0f})
    {
        const int y = RowOfHeight(z, 288);
        EXPECT_LE(Apart(under.At(x, y), dry.At(x, y)), 2) << "wall at height " << z;
    }
}

TEST_F(WorldWaterTest, APoolRingedBySelfReferencingLinesShowsTheFloorAroundIt)
{
    // The pool's subsectors take the room's floor and ceiling, so from
    // above the room looks as it would without the pool.
    krag_test::StartViewLevel("MAP06");
    const subsector_s *middle = R_PointInSubsector(160, 160);
    ASSERT_EQ(middle->sector, &sectors[1]);
    ASSERT_EQ(middle->deep_ref, &sectors[0]);

    for (float pitch : {0.0f, -20.0f, -45.0f})
    {
        const std::string name = "pitch" + std::to_string(int(pitch));
        const krag_test::view_frame_s plain = Look("MAP05", 32, 160, pitch, "plain_" + name);
        const krag_test::view_frame_s pool = Look("MAP06", 32, 160, pitch, "pool_" + name);
        krag_test::pixel_box_s box;
        EXPECT_LE(krag_test::ChangedPixels(plain, pool, &box), WIDTH * HEIGHT / 200) << name;
    }
}
