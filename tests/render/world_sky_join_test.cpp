// Where two sky ceilings of different heights meet, the higher room shows
// the sky down to the lower ceiling across the line between them, not an
// upper wall; with the lower ceiling an ordinary one, the upper wall is
// drawn. Looked at from the higher room with the sky a pure colour. With
// KRAG_RENDER_DUMP naming a directory, the views are written there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/render/r_main.h"
#include "tests/render/pure_sky.h"
#include "tests/render/written_view.h"

namespace
{
using namespace written_test;

// A west room (x 0..320, ceiling 160) and an east one (x 320..704,
// ceiling 200) whose ceiling is the sky; the west ceiling is the sky too
// when `west_sky`. The lines between them carry an upper texture.
krag_test::map_builder_c TwoCeilings(bool west_sky)
{
    krag_test::map_builder_c map(std::vector<std::string>(4, "aaaaabbbbbb"));
    map.SetSector(0, 0, 160);
    map.SetSector(1, 0, 200);
    map.SetSectorLook(0, "FLOOR4_8", west_sky ? "F_SKY1" : "CEIL3_5", 160);
    map.SetSectorLook(1, "FLOOR4_8", "F_SKY1", 160);
    map.SetTwoSidedLooks("STARTAN3", "-");
    map.Thing(640, 128, 1);
    return map;
}

class WorldSkyJoinTest : public written_view_test_c
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        TwoCeilings(true).AddTo(wad, "MAP01");
        TwoCeilings(false).AddTo(wad, "MAP02");
    }
};

TEST_F(WorldSkyJoinTest, TheSkyShowsDownToTheLowerSkyCeiling)
{
    static image_c *red = krag_test::PureSky("TESTSKYR", 0xFF0000);
    const krag_test::pixel_s sky = {255, 0, 0};
    struct case_s
    {
        const char *map;
        bool west_sky;
    };
    for (const case_s &c : {case_s{"MAP01", true}, case_s{"MAP02", false}})
    {
        krag_test::StartViewLevel(c.map);
        sky_image = red;
        // Facing west, 320 units from the line: heights 160..200 on it
        // are the rows near the top of the view.
        krag_test::view_camera_c camera;
        camera.Place(640, 160, 0x80000000);
        const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
        Dump(frame, std::string("sky_join_") + c.map);
        EXPECT_EQ(frame.Count(krag_test::SENTINEL), 0) << c.map;

        constexpr float distance = 320;
        int checked = 0;
        const auto is_sky = [&](const krag_test::pixel_s &p) { return p == sky; };
        const int sky_pixels = CountInBand(frame, 165, 195, distance, is_sky, &checked);
        ASSERT_GT(checked, 100);
        if (c.west_sky)
            EXPECT_EQ(sky_pixels, checked) << c.map << ": only sky between the ceilings";
        else
            EXPECT_EQ(sky_pixels, 0) << c.map << ": the upper wall between the ceilings";
    }
}

}  // namespace
