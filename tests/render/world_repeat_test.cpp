// Wall textures repeat at their picture's own size, whatever its height
// or width: a picture whose size is not a power of two is kept in a larger
// texture, and no band of what lies beyond the picture may show between
// two copies of it, up a tall wall or along a long one (see wall_bands.h
// for how the bands are seen). With KRAG_RENDER_DUMP naming a directory,
// every view is written there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "tests/render/wall_bands.h"

namespace
{
using namespace wall_bands;

// The picture 96 high on walls up to 256 high, seen from 256 away up to
// 175 units above the floor: the copies meet at 160 and 64 when it hangs
// from the ceiling, at 96 when it stands on the floor.
const std::vector<pegging_case_s> &UpCases()
{
    static const std::vector<pegging_case_s> cases = {
        {"OneSided", 0, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS96", "-", 0, {{0, 256, 256}}, {}, false,
         256, 96},
        {"OneSidedLowerUnpegged", LOWER_UNPEGGED, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS96", "-", 0,
         {{0, 256, 96}}, {}, false, 256, 96},
        {"OneSidedYOffset", 0, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS96", "-", 40, {{0, 256, 296}}, {},
         false, 256, 96},
        // The upper wall hangs from the lower ceiling at 64 plus the
        // picture's height; the lower wall from the higher floor at 128.
        {"Upper", 0, 0, 64, "KROWS96", "-", "-", 0, {{64, 256, 64 + 96}}, {{0, 64}}, false, 256,
         96},
        {"Lower", 0, 128, 256, "-", "-", "KROWS96", 0, {{0, 128, 128}}, {{128, 256}}, false, 256,
         96},
    };
    return cases;
}

// The one-sided wall ahead, 64 long, with the picture 96 wide from
// `x_offset` on.
struct across_case_s
{
    const char *name;
    int x_offset;
};

const std::vector<across_case_s> &AcrossCases()
{
    static const std::vector<across_case_s> cases = {
        // Columns 64..96, then 0..32 of the next copy.
        {"XOffset", 64},
        // Columns 56..96 of the copy before, then 0..24.
        {"NegativeXOffset", -40},
    };
    return cases;
}

krag_test::map_builder_c AcrossMap(const across_case_s &c)
{
    krag_test::map_builder_c map = Room(false);
    map.SetSide(map.LineThrough(AHEAD_X, AHEAD_Y), 0, "-", cols96_texture.name, "-", c.x_offset);
    return map;
}

// A floor showing a wall texture of rows, looked along from the room's
// south end: rows run across the view, one per place northwards. The
// picture 128 high checks what is seen against the rows a power-of-two
// size has always shown.
struct floor_case_s
{
    const char *name;
    const krag_test::banded_texture_s *texture;
};

const std::vector<floor_case_s> &FloorCases()
{
    static const std::vector<floor_case_s> cases = {
        {"Floor128", &rows_texture},
        {"Floor96", &rows96_texture},
    };
    return cases;
}

krag_test::map_builder_c FloorMap(const floor_case_s &c)
{
    krag_test::map_builder_c map = Room(false);
    map.SetSectorLook(0, c.texture->name, "CEIL3_5", 255);
    return map;
}

// Each case's map in a window of its own: the cases up from MAP01 on, then
// the cases across, then the floors.
class repeat_maps_test_c : public written_view_test_c, public testing::WithParamInterface<size_t>
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        size_t n = 0;
        for (const pegging_case_s &c : UpCases())
            PeggingMap(c).AddTo(wad, LumpName(n++));
        for (const across_case_s &c : AcrossCases())
            AcrossMap(c).AddTo(wad, LumpName(n++));
        for (const floor_case_s &c : FloorCases())
            FloorMap(c).AddTo(wad, LumpName(n++));
        krag_test::AddBandedTextures(wad, {rows_texture, rows96_texture, cols96_texture});
    }
};

class WorldRepeatUpTest : public repeat_maps_test_c
{
};

TEST_P(WorldRepeatUpTest, EachHeightShowsItsRow)
{
    ExpectRows(UpCases()[GetParam()], LumpName(GetParam()), "up_");
}

// With smoothing, filtering reaches across each seam between two copies
// of the picture: there it must meet the picture's own next row, as it
// does where a texture of a power-of-two size wraps, and not the texture's
// padding beyond the picture, which would draw a dark line.
class WorldRepeatSmoothTest : public repeat_maps_test_c
{
};

TEST_F(WorldRepeatSmoothTest, SeamsShowNoDarkLine)
{
    krag_test::StartViewLevel(LumpName(0));
    var_smoothing = 1;
    W_DeleteAllImages();

    // Near the wall, so that a texel spans about four pixel rows: the
    // copies hanging from 256 meet at 64, the top row (band 0) of the
    // lower one under the bottom row (band 5) of the upper one.
    constexpr float distance = 64, seam = 64;
    krag_test::view_camera_c camera;
    camera.Place(AHEAD_X - distance, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    var_smoothing = 0;
    W_DeleteAllImages();
    Dump(frame, "up_SmoothedSeams");

    static const std::vector<krag_test::pixel_s> pal = Palette();
    const auto brightness = [](const krag_test::pixel_s &p) { return p.r + p.g + p.b; };
    const int dimmer = std::min(brightness(pal[band_colours[0]]), brightness(pal[band_colours[5]]));
    int checked = 0;
    const int dark = CountInBand(
        frame, seam - 3, seam + 3, distance,
        [&](const krag_test::pixel_s &p) { return brightness(p) < dimmer * 85 / 100; }, &checked);
    EXPECT_GT(checked, 100);
    EXPECT_EQ(dark, 0) << "pixels darker than either band at the seam; picture in "
                       << Picture(frame, "up_SmoothedSeams");
}

INSTANTIATE_TEST_SUITE_P(up, WorldRepeatUpTest, testing::Range(size_t(0), UpCases().size()),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return std::string(UpCases()[info.param].name);
                         });

class WorldRepeatAcrossTest : public repeat_maps_test_c
{
};

TEST_P(WorldRepeatAcrossTest, EachPlaceShowsItsColumn)
{
    const across_case_s &c = AcrossCases()[GetParam()];
    krag_test::StartViewLevel(LumpName(UpCases().size() + GetParam()));

    constexpr float distance = 128;
    krag_test::view_camera_c camera;
    camera.Place(AHEAD_X - distance, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    const std::string name = std::string("across_") + c.name;
    Dump(frame, name);
    ExpectColumns(frame, {{0, 64, float(c.x_offset)}}, cols96_texture.width, false, distance,
                  name);
}

INSTANTIATE_TEST_SUITE_P(across, WorldRepeatAcrossTest,
                         testing::Range(size_t(0), AcrossCases().size()),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return std::string(AcrossCases()[info.param].name);
                         });
class WorldRepeatFloorTest : public repeat_maps_test_c
{
};

TEST_P(WorldRepeatFloorTest, EachPlaceShowsItsRow)
{
    const floor_case_s &c = FloorCases()[GetParam()];
    krag_test::StartViewLevel(
        LumpName(UpCases().size() + AcrossCases().size() + GetParam()));

    // Facing north from y = 16: the window row y below the horizon shows
    // the floor `depth` ahead, where the picture's row (size − place)
    // lies, round its height. Rows are checked where a band spans two
    // window rows or more, past the copies' seam at 192.
    constexpr float from_y = 16;
    krag_test::view_camera_c camera;
    camera.Place(160, from_y, 0x40000000);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    const std::string name = std::string("floor_") + c.name;
    Dump(frame, name);

    const int size = c.texture->height;
    int checked = 0, wrong = 0;
    for (int y = 0; y < HEIGHT / 2; y++)
    {
        const float below = (HEIGHT / 2.0f - (y + 0.5f)) / (HEIGHT / 2.0f);
        const float depth = EYE / (below * Y_SLOPE);
        if (depth > 220)
            continue;
        const int expected = BandAt(size - (from_y + depth), size);
        if (expected == UNCHECKED)
            continue;
        for (int x : {150, 160, 170})
        {
            checked++;
            const int seen = BandOf(frame.At(x, y));
            if (seen != expected && wrong++ < 4)
                ADD_FAILURE() << "row " << y << " (" << from_y + depth << " north): band "
                              << seen << ", want " << expected;
        }
    }
    EXPECT_GT(checked, 30);
    EXPECT_EQ(wrong, 0) << "picture in " << Picture(frame, name);
}

INSTANTIATE_TEST_SUITE_P(floor, WorldRepeatFloorTest,
                         testing::Range(size_t(0), FloorCases().size()),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return std::string(FloorCases()[info.param].name);
                         });
}  // namespace
