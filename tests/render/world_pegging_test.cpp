// Which part of a wall texture is drawn where. The written maps' walls
// carry textures of numbered rows or columns (bands of pure colour), and
// each wall is looked at straight on, so every pixel row (or column) of
// the picture maps to one height (or one place along the line): the band
// seen there must be the one the pegging rules, offsets and sliding-door
// parts put there, and where no texture belongs the band colours must not
// show. With KRAG_RENDER_DUMP naming a directory, every view is written
// there as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "src/p_gaps.h"
#include "src/p_plane.h"
#include "src/r_defs.h"
#include "tests/render/written_view.h"
#include "tests/support/wad_reader.h"

namespace
{
using namespace written_test;

// Pure colours of the base palette, far apart: red, green, blue, yellow,
// orange, pink, light blue, white.
const std::vector<int> band_colours = {176, 112, 200, 231, 215, 250, 196, 4};
constexpr int BAND = 16;

// 64 x 128: rows 0..15 red, 16..31 green and so on.
const krag_test::banded_texture_s rows_texture = {"KROWS", 64, 128, true, BAND, band_colours};
// 64 x 128: columns 0..15 red, 16..31 green, 32..47 blue, 48..63 yellow.
const krag_test::banded_texture_s cols_texture = {"KCOLS", 64, 128, false, BAND, band_colours};

// What a pixel is checked for: a band, no band (NONE), or nothing at all
// (UNCHECKED, near an edge where filtering may mix two colours).
constexpr int NONE = -1, UNCHECKED = -2;

// The base palette of the IWAD, read from its file.
std::vector<krag_test::pixel_s> Palette()
{
    std::vector<krag_test::pixel_s> pal;
    for (const krag_test::wad_lump_s &lump : krag_test::ReadWadLumps(krag_test::FREEDOOM2_WAD))
        if (lump.name == "PLAYPAL" && lump.data.size() >= 768)
        {
            for (int i = 0; i < 256; i++)
                pal.push_back({(unsigned char)lump.data[3 * i], (unsigned char)lump.data[3 * i + 1],
                               (unsigned char)lump.data[3 * i + 2]});
            break;
        }
    return pal;
}

// The band whose colour the pixel shows (full light, so the colours come
// through unchanged but for filtering), NONE for any other colour.
int BandOf(const krag_test::pixel_s &p)
{
    static const std::vector<krag_test::pixel_s> pal = Palette();
    for (size_t b = 0; b < band_colours.size(); b++)
    {
        const krag_test::pixel_s &c = pal[band_colours[b]];
        if (std::abs(p.r - c.r) <= 40 && std::abs(p.g - c.g) <= 40 && std::abs(p.b - c.b) <= 40)
            return int(b);
    }
    return NONE;
}

// The band of a texel along rows or columns (round the texture's size).
int BandAt(float texel, int size)
{
    const float t = texel - size * std::floor(texel / size);
    const float inside = t - BAND * std::floor(t / BAND);
    if (inside < 3 || inside > BAND - 3)
        return UNCHECKED;
    return int(t / BAND);
}

// What a failed view shows, for the report.
std::string Picture(const krag_test::view_frame_s &frame, const std::string &name)
{
    const std::string path = testing::TempDir() + name + ".png";
    frame.WritePng(path);
    return path;
}

// A room 320 units deep (x 0..320) and 256 wide with the player at
// (64, 160) facing the east wall, 256 units away; the wall's line straight
// ahead runs from (320, 192) to (320, 128). `east` adds a room of three
// cells beyond the wall (x 320..512), making the wall two-sided, and
// `control` a closed cell (x 576..640, y 192..256) for a control sector.
krag_test::map_builder_c Room(bool east, bool control = false)
{
    const std::string row = east ? "aaaaabbb" : "aaaaa";
    std::vector<std::string> rows(4, row);
    if (control)
        rows[0] += ".c";
    krag_test::map_builder_c map(rows);
    map.SetSector(0, 0, 160);
    map.SetSectorLook(0, "FLOOR4_8", "CEIL3_5", 255);
    if (east)
    {
        map.SetSectorLook(1, "FLOOR4_8", "CEIL3_5", 255);
        // The rest of the wall between the rooms is plain where it shows.
        map.SetTwoSidedLooks("BROWN1", "BROWN1");
    }
    map.Thing(64, 160, 1);
    return map;
}

constexpr int AHEAD_X = 320, AHEAD_Y = 160;

// ----- pegging: which row at which height -----

// On the wall ahead, from `bottom` to `top`, texture row r sits at height
// `row0_z` − r (round the texture's height).
struct rows_s
{
    float bottom, top, row0_z;
};

// Heights where the wall ahead shows no texture row.
struct gap_s
{
    float bottom, top;
};

struct pegging_case_s
{
    const char *name;
    int flags;  // line flags besides the two-sided bit
    int east_floor, east_ceil;  // the room beyond; floor > ceiling for none
    const char *upper, *middle, *lower;
    int y_offset;
    std::vector<rows_s> rows;
    std::vector<gap_s> gaps;
    // The room beyond holds a thick extra floor from 64 to 96: `middle`,
    // `flags` and `y_offset` are those of its control line, whose middle
    // texture the block's sides show, and the line ahead is untextured.
    bool thick_block = false;
};

constexpr int UPPER_UNPEGGED = 0x08, LOWER_UNPEGGED = 0x10;
// The line type of a thick extra floor (map_lines below).
constexpr int THICK_LINE = 410;
constexpr int NO_ROOM = 1, NO_ROOM_CEIL = 0;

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

krag_test::map_builder_c PeggingMap(const pegging_case_s &c)
{
    const bool east = c.east_floor <= c.east_ceil;
    krag_test::map_builder_c map = Room(east, c.thick_block);
    if (east)
        map.SetSector(1, c.east_floor, c.east_ceil);
    const int ahead = map.LineThrough(AHEAD_X, AHEAD_Y);
    if (c.thick_block)
    {
        constexpr int tag = 6;
        map.SetSector(1, c.east_floor, c.east_ceil, 0, tag);
        map.SetSector(2, 64, 96);
        // The control sector's north wall.
        const int control = map.LineThrough(608, 256);
        map.SetLineType(control, THICK_LINE);
        map.SetLineTag(control, tag);
        map.SetSide(control, 0, "-", c.middle, "-", 0, c.y_offset);
        map.SetLineFlags(control, 1 | c.flags);
        return map;
    }
    map.SetSide(ahead, 0, c.upper, c.middle, c.lower, 0, c.y_offset);
    map.SetLineFlags(ahead, (east ? 4 : 1) | c.flags);
    return map;
}

// ----- sliding doors: which column at which place along the line -----

// A part of a door: from `d0` to `d1` along the line (from its start)
// shows texture columns from `u0` on.
struct door_part_s
{
    float d0, d1, u0;
};

struct door_case_s
{
    const char *name;
    int line_type;  // of map_lines below
    float opening;
    // Seen from the east room: the line runs from the view's right.
    bool from_behind;
    std::vector<door_part_s> parts;
    // The X offset of both sides' middle texture.
    int x_offset = 0;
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
    };
    return cases;
}

krag_test::map_builder_c DoorMap(const door_case_s &c)
{
    krag_test::map_builder_c map = Room(true);
    const int door = map.LineThrough(AHEAD_X, AHEAD_Y);
    map.SetLineType(door, c.line_type);
    map.SetSide(door, 0, "-", "KCOLS", "-", c.x_offset);
    map.SetSide(door, 1, "-", "KCOLS", "-", c.x_offset);
    return map;
}

const char *const map_lines =
    "<LINES>\n"
    "[410]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\n"
    "[407]\nTYPE=PUSH;\nSLIDER.TYPE=CENTER;\nSLIDER.SPEED=2;\n"
    "[408]\nTYPE=PUSH;\nSLIDER.TYPE=LEFT;\nSLIDER.SPEED=2;\n"
    "[409]\nTYPE=PUSH;\nSLIDER.TYPE=RIGHT;\nSLIDER.SPEED=2;\n";

// Every map: the pegging cases from MAP01 on, then the doors.
std::string LumpName(size_t index)
{
    char name[8];
    std::snprintf(name, sizeof(name), "MAP%02d", int(index + 1));
    return name;
}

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
        krag_test::AddBandedTextures(wad, {rows_texture, cols_texture});
    }
};

class WorldPeggingTest : public written_maps_test_c
{
};

TEST_P(WorldPeggingTest, EachHeightShowsItsRow)
{
    const pegging_case_s &c = PeggingCases()[GetParam()];
    krag_test::StartViewLevel(LumpName(GetParam()));

    krag_test::view_camera_c camera;
    camera.Place(64, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    constexpr float distance = AHEAD_X - 64;
    Dump(frame, std::string("pegging_") + c.name);

    int checked = 0;
    std::ostringstream wrong;
    int wrong_count = 0;
    // Columns near the middle, all on the line ahead (it covers 140..180).
    for (int x : {150, 160, 170})
        for (int y = 0; y < HEIGHT; y++)
        {
            const float z = HeightAtRow(y, distance);
            int expected = UNCHECKED;
            for (const rows_s &r : c.rows)
                if (z > r.bottom + 2 && z < r.top - 2)
                    expected = BandAt(r.row0_z - z, rows_texture.height);
            for (const gap_s &g : c.gaps)
                if (z > g.bottom + 2 && z < g.top - 2)
                    expected = NONE;
            if (expected == UNCHECKED)
                continue;
            const int seen = BandOf(frame.At(x, y));
            checked++;
            if (seen != expected && wrong_count++ < 8)
                wrong << " (" << x << ", " << y << ") height " << z << ": band " << seen
                      << ", want " << expected << ";";
        }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong_count, 0) << c.name << ":" << wrong.str() << " picture in "
                              << Picture(frame, std::string("pegging_") + c.name);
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

    int wrong_count = 0, checked = 0;
    std::ostringstream wrong;
    for (int x = 0; x < WIDTH; x++)
    {
        // The line runs from (320, 192) southwards, from the view's left to
        // its right (right to left from behind): place d along it is at
        // (320, 192 − d).
        const float right = (x + 0.5f - WIDTH / 2.0f) / (WIDTH / 2.0f) * distance;
        const float d = c.from_behind ? 32 - right : 32 + right;
        if (d < 2 || d > 62)
            continue;
        int expected = NONE;
        for (const door_part_s &p : c.parts)
        {
            if (d > p.d0 - 2 && d < p.d1 + 2)
                expected = UNCHECKED;
            if (d > p.d0 + 2 && d < p.d1 - 2)
                expected = BandAt(p.u0 + (d - p.d0), cols_texture.width);
        }
        if (expected == UNCHECKED)
            continue;
        // Rows from about 17 to 39 units above the eye: within the door,
        // which hangs from the ceiling down to 32.
        for (int y = HEIGHT / 2 + 30; y < HEIGHT / 2 + 70; y += 8)
        {
            const int seen = BandOf(frame.At(x, y));
            checked++;
            if (seen != expected && wrong_count++ < 8)
                wrong << " column " << x << " (" << d << " along the line): band " << seen
                      << ", want " << expected << ";";
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong_count, 0) << c.name << ":" << wrong.str() << " picture in "
                              << Picture(frame, std::string("door_") + c.name);
}

std::string DoorName(const testing::TestParamInfo<size_t> &info)
{
    return DoorCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(door, WorldSlidingDoorTest, testing::Range(size_t(0), DoorCases().size()),
                         DoorName);

}  // namespace
