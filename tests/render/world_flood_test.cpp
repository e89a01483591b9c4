// A raised floor whose lower wall has no texture: the gap below its edge
// shows the raised floor carried over it, as the classic renderer drew
// it, and a lower texture, when there is one, is drawn instead. The raised
// floor is water, so its pixels are plainly blue. With KRAG_RENDER_DUMP
// naming a directory, the views are written there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/written_view.h"

namespace
{
using namespace written_test;

// A west room (x 0..320, floor 0) and an east one (x 320..512) whose
// water floor is 24 higher, below the eye; the player at (64, 160) faces
// the step 256 units away. The step's lower texture is `lower`.
krag_test::map_builder_c RaisedWater(const char *lower)
{
    krag_test::map_builder_c map(std::vector<std::string>(4, "aaaaabbb"));
    map.SetSector(0, 0, 160);
    map.SetSector(1, 24, 160);
    map.SetSectorLook(1, "FWATER1", "CEIL3_5", 160);
    map.SetTwoSidedLooks("-", lower);
    map.Thing(64, 160, 1);
    return map;
}

class WorldFloodTest : public written_view_test_c
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        RaisedWater("-").AddTo(wad, "MAP01");
        RaisedWater("BROWN1").AddTo(wad, "MAP02");
    }
};

bool Blue(const krag_test::pixel_s &p)
{
    return p.b > p.r + 20 && p.b > p.g + 20;
}

TEST_F(WorldFloodTest, AnUntexturedStepShowsTheFloorBeyondIt)
{
    struct case_s
    {
        const char *map;
        bool flooded;
    };
    for (const case_s &c : {case_s{"MAP01", true}, case_s{"MAP02", false}})
    {
        krag_test::StartViewLevel(c.map);
        krag_test::view_camera_c camera;
        camera.Place(64, 160, 0);
        const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
        Dump(frame, std::string("flood_") + c.map);
        EXPECT_EQ(frame.Count(krag_test::SENTINEL), 0) << c.map;

        // The step's face, from 3 to 21 units up (the water's darkest texels
        // are grey).
        constexpr float distance = 256;
        int checked = 0;
        const int blue = CountInBand(frame, 3, 21, distance, Blue, &checked);
        ASSERT_GT(checked, 100);
        if (c.flooded)
            EXPECT_GT(blue, checked * 3 / 4) << c.map << ": the water over the gap";
        else
            EXPECT_EQ(blue, 0) << c.map << ": the lower wall";
    }
}

}  // namespace
