// Which part of a wall texture is drawn where (see wall_bands.h): the band
// seen at each height or place must be the one the pegging rules, offsets
// and sliding-door parts put there. With KRAG_RENDER_DUMP naming a
// directory, every view is written there as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "src/play/p_gaps.h"
#include "src/play/p_plane.h"
#include "src/play/p_level.h"
#include "tests/render/wall_bands.h"

namespace
{
using namespace wall_bands;

const std::vector<pegging_case_s> &PeggingCases()
{
    static const std::vector<pegging_case_s> cases = {
        // One-sided: the top row at the ceiling, or the bottom row on the
        // floor when lower-unpegged; a Y offset moves the texture up.
        {"OneSided", 0, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS", "-", 0, {{0, 160, 160}}, {}},
        {"OneSidedLowerUnpegged", LOWER_UNPEGGED, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS", "-", 0,
         {{0, 160, 128}}, {}},
        {"OneSidedYOffset", 0, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS", "-", 24, {{0, 160, 184}}, {}},
        {"OneSidedLowerUnpeggedYOffset", LOWER_UNPEGGED, NO_ROOM, NO_ROOM_CEIL, "-", "KROWS", "-",
         -40, {{0, 160, 88}}, {}},
        // Upper walls hang from the lower ceiling, or start at the higher
        // one when upper-unpegged.
        {"Upper", 0, 0, 96, "KROWS", "-", "-", 0, {{96, 160, 96 + 128}}, {{0, 96}}},
        {"UpperUnpegged", UPPER_UNPEGGED, 0, 96, "KROWS", "-", "-", 0, {{96, 160, 160}},
         {{0, 96}}},
        {"UpperYOffset", 0, 0, 96, "KROWS", "-", "-", 8, {{96, 160, 96 + 128 + 8}}, {{0, 96}}},
        // Lower walls start at the higher floor, or from the ceiling when
        // lower-unpegged.
        {"Lower", 0, 64, 160, "-", "-", "KROWS", 0, {{0, 64, 64}}, {{64, 160}}},
        {"LowerUnpegged", LOWER_UNPEGGED, 64, 160, "-", "-", "KROWS", 0, {{0, 64, 160}},
         {{64, 160}}},
        {"LowerYOffset", 0, 64, 160, "-", "-", "KROWS", 8, {{0, 64, 72}}, {{64, 160}}},
        // A middle texture on a two-sided line is drawn once, from the
        // opening's top down (or from its bottom up when lower-unpegged),
        // moved by its Y offset, and not repeated.
        {"Middle", 0, 0, 160, "-", "KROWS", "-", 0, {{32, 160, 160}}, {{0, 32}}},
        {"MiddleLowerUnpegged", LOWER_UNPEGGED, 0, 160, "-", "KROWS", "-", 0, {{0, 128, 128}},
         {{128, 160}}},
        {"MiddleYOffset", 0, 0, 160, "-", "KROWS", "-", 16, {{48, 160, 176}}, {{0, 48}}},
        {"MiddleLowerUnpeggedYOffset", LOWER_UNPEGGED, 0, 160, "-", "KROWS", "-", 16,
         {{16, 144, 144}}, {{0, 16}, {144, 160}}},
        // Between a step and a lower ceiling the opening is 32..128: the
        // middle hangs from 128 and is cut at the step, whose lower wall
        // and the upper wall are plain.
        {"MiddleBetweenSteps", 0, 32, 128, "BROWN1", "KROWS", "BROWN1", 0, {{32, 128, 128}},
         {{0, 32}, {128, 160}}},
        // The side of a thick extra floor hangs from its top, or stands on
        // its bottom when its control line is lower-unpegged; the control
        // line's Y offset moves it.
        {"ThickSide", 0, 0, 160, "-", "KROWS", "-", 0, {{64, 96, 96}}, {{0, 64}, {96, 160}}, true},
        {"ThickSideLowerUnpegged", LOWER_UNPEGGED, 0, 160, "-", "KROWS", "-", 0,
         {{64, 96, 64 + 128}}, {{0, 64}, {96, 160}}, true},
        {"ThickSideYOffset", 0, 0, 160, "-", "KROWS", "-", 40, {{64, 96, 96 + 40}},
         {{0, 64}, {96, 160}}, true},
    };
    return cases;
}

// ----- sliding doors: which column at which place along the line -----

struct door_case_s
{
    const char *name;
    int line_type;  // of map_lines below
    float opening;
    // Seen from the east room: the line runs from the view's right.
    bool from_behind;
    std::vector<columns_s> parts;
    // The X offset of both sides' middle texture.
    int x_offset = 0;
    // Its banded texture: KCOLS (64 wide) or KCOLS96.
    const krag_test::banded_texture_s *texture = &cols_texture;
};

// The door line is 64 long; the rest of it is open.
const std::vector<door_case_s> &DoorCases()
{
    static const std::vector<door_case_s> cases = {
        {"CenterClosed", 407, 0, false, {{0, 32, 0}, {32, 64, 32}}},
        // Half open: the two halves have slid a quarter each way, keeping
        // the texture's middle columns at their inner edges.
        {"CenterHalfOpen", 407, 32, false, {{0, 16, 16}, {48, 64, 32}}},
        {"CenterOpen", 407, 64, false, {}},
        // LEFT slides towards the line's start, RIGHT towards its end.
        {"LeftHalfOpen", 408, 32, false, {{0, 32, 32}}},
        {"RightHalfOpen", 409, 32, false, {{32, 64, 0}}},
        // From behind the parts stand at the same places along the line,
        // their columns the same: the texture is seen mirrored.
        {"CenterHalfOpenFromBehind", 407, 32, true, {{0, 16, 16}, {48, 64, 32}}},
        {"LeftHalfOpenFromBehind", 408, 32, true, {{0, 32, 32}}},
        // An X offset moves the columns of both parts.
        {"CenterHalfOpenXOffset", 407, 32, false, {{0, 16, 16 + 16}, {48, 64, 32 + 16}}, 16},
        // A picture 96 wide repeats every 96 columns: the right part runs
        // from column 96 on into the next copy.
        {"CenterHalfOpen96", 407, 32, false, {{0, 16, 16 + 64}, {48, 64, 32 + 64}}, 64, &cols96_texture},
    };
    return cases;
}

krag_test::map_builder_c DoorMap(const door_case_s &c)
{
    krag_test::map_builder_c map = Room(true);
    const int door = map.LineThrough(AHEAD_X, AHEAD_Y);
    map.SetLineType(door, c.line_type);
    map.SetSide(door, 0, "-", c.texture->name, "-", c.x_offset);
    map.SetSide(door, 1, "-", c.texture->name, "-", c.x_offset);
    return map;
}

const char *const map_lines =
    "<LINES>\n"
    "[410]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\n"
    "[407]\nTYPE=PUSH;\nSLIDER.TYPE=CENTER;\nSLIDER.SPEED=2;\n"
    "[408]\nTYPE=PUSH;\nSLIDER.TYPE=LEFT;\nSLIDER.SPEED=2;\n"
    "[409]\nTYPE=PUSH;\nSLIDER.TYPE=RIGHT;\nSLIDER.SPEED=2;\n";

// Each case's map in a window of its own.
class written_maps_test_c : public written_view_test_c, public testing::WithParamInterface<size_t>
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        size_t n = 0;
        for (const pegging_case_s &c : PeggingCases())
            PeggingMap(c).AddTo(wad, LumpName(n++));
        for (const door_case_s &c : DoorCases())
            DoorMap(c).AddTo(wad, LumpName(n++));
        wad.Add("QSLLINE", map_lines);
        krag_test::AddBandedTextures(wad, {rows_texture, cols_texture, cols96_texture});
    }
};

class WorldPeggingTest : public written_maps_test_c
{
};

TEST_P(WorldPeggingTest, EachHeightShowsItsRow)
{
    ExpectRows(PeggingCases()[GetParam()], LumpName(GetParam()), "pegging_");
}

std::string PeggingName(const testing::TestParamInfo<size_t> &info)
{
    return PeggingCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(pegging, WorldPeggingTest,
                         testing::Range(size_t(0), PeggingCases().size()), PeggingName);

class WorldSlidingDoorTest : public written_maps_test_c
{
};

TEST_P(WorldSlidingDoorTest, PartsStandWhereTheOpeningLeavesThem)
{
    const door_case_s &c = DoorCases()[GetParam()];
    krag_test::StartViewLevel(LumpName(PeggingCases().size() + GetParam()));

    // The door of the line ahead, held at the opening.
    line_s *door = nullptr;
    for (int i = 0; i < numlines; i++)
        if (lines[i].slide_door)
            door = &lines[i];
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(EV_DoSlider(door, nullptr, nullptr, door->slide_door));
    ASSERT_NE(door->slider_move, nullptr);
    door->slider_move->opening = c.opening;
    door->slider_move->direction = 0;
    door->slider_move->waited = 1000;
    P_ComputeGaps(door);

    // Nearer than the pegging views, so that a band is 20 pixels wide.
    constexpr float distance = 128;
    krag_test::view_camera_c camera;
    if (c.from_behind)
        camera.Place(AHEAD_X + distance, AHEAD_Y, 0x80000000);
    else
        camera.Place(AHEAD_X - distance, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    Dump(frame, std::string("door_") + c.name);

    ExpectColumns(frame, c.parts, c.texture->width, c.from_behind, distance,
                  std::string("door_") + c.name);
}

std::string DoorName(const testing::TestParamInfo<size_t> &info)
{
    return DoorCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(door, WorldSlidingDoorTest, testing::Range(size_t(0), DoorCases().size()),
                         DoorName);

}  // namespace
