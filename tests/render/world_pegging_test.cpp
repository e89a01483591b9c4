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
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "src/p_gaps.h"
#include "src/p_plane.h"
#include "src/r_defs.h"
#include "tests/support/banded_texture.h"
#include "tests/support/map_fixture.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"
#include "tests/support/wad_writer.h"

namespace
{
// Pure colours of the base palette, far apart: red, green, blue, yellow,
// orange, pink, light blue, white.
const std::vector<int> band_colours = {176, 112, 200, 231, 215, 250, 196, 4};
constexpr int BAND = 16;

// 64 x 128: rows 0..15 red, 16..31 green and so on.
const krag_test::banded_texture_s rows_texture = {"KROWS", 64, 128, true, BAND, band_colours};
// 64 x 128: columns 0..15 red, 16..31 green, 32..47 blue, 48..63 yellow.
const krag_test::banded_texture_s cols_texture = {"KCOLS", 64, 128, false, BAND, band_colours};

constexpr int WIDTH = 320, HEIGHT = 240;
constexpr float EYE = krag_test::view_camera_c::EYE_HEIGHT;
// The view's half height at distance 1 (the renderer's default view).
constexpr float Y_SLOPE = 0.525f;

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
// through unchanged but for filtering), -1 for any other colour.
int BandOf(const krag_test::pixel_s &p)
{
    static const std::vector<krag_test::pixel_s> pal = Palette();
    for (size_t b = 0; b < band_colours.size(); b++)
    {
        const krag_test::pixel_s &c = pal[band_colours[b]];
        if (std::abs(p.r - c.r) <= 40 && std::abs(p.g - c.g) <= 40 && std::abs(p.b - c.b) <= 40)
            return int(b);
    }
    return -1;
}

// What a pixel is checked for: a band, no band (NONE), or nothing at all
// (UNCHECKED, near an edge where filtering may mix two colours).
constexpr int NONE = -1, UNCHECKED = -2;

// The band of a texel along rows or columns (round the texture's size).
int BandAt(float texel, int size)
{
    const float t = texel - size * std::floor(texel / size);
    const float inside = t - BAND * std::floor(t / BAND);
    if (inside < 3 || inside > BAND - 3)
        return UNCHECKED;
    return int(t / BAND);
}

// Writes the view into KRAG_RENDER_DUMP when it is set.
void Dump(const krag_test::view_frame_s &frame, const std::string &name)
{
    if (const char *dir = std::getenv("KRAG_RENDER_DUMP"))
        frame.WritePng(std::string(dir) + "/" + name + ".png");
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
// ahead runs from (320, 192) to (320, 128). `east` adds a room of two cells
// beyond the wall (x 320..448), making the wall two-sided.
krag_test::map_builder_c Room(bool east)
{
    const std::string row = east ? "aaaaabb" : "aaaaa";
    krag_test::map_builder_c map(std::vector<std::string>(4, row));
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
};

constexpr int UPPER_UNPEGGED = 0x08, LOWER_UNPEGGED = 0x10;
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
    };
    return cases;
}

krag_test::map_builder_c PeggingMap(const pegging_case_s &c)
{
    const bool east = c.east_floor <= c.east_ceil;
    krag_test::map_builder_c map = Room(east);
    if (east)
        map.SetSector(1, c.east_floor, c.east_ceil);
    const int ahead = map.LineThrough(AHEAD_X, AHEAD_Y);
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
    std::vector<door_part_s> parts;
};

// The door line is 64 long; the rest of it is open.
const std::vector<door_case_s> &DoorCases()
{
    static const std::vector<door_case_s> cases = {
        {"CenterClosed", 407, 0, {{0, 32, 0}, {32, 64, 32}}},
        // Half open: the two halves have slid a quarter each way, keeping
        // the texture's middle columns at their inner edges.
        {"CenterHalfOpen", 407, 32, {{0, 16, 16}, {48, 64, 32}}},
        {"CenterOpen", 407, 64, {}},
        // LEFT slides towards the line's start, RIGHT towards its end.
        {"LeftHalfOpen", 408, 32, {{0, 32, 32}}},
        {"RightHalfOpen", 409, 32, {{32, 64, 0}}},
    };
    return cases;
}

krag_test::map_builder_c DoorMap(const door_case_s &c)
{
    krag_test::map_builder_c map = Room(true);
    const int door = map.LineThrough(AHEAD_X, AHEAD_Y);
    map.SetLineType(door, c.line_type);
    map.SetSide(door, 0, "-", "KCOLS", "-");
    map.SetSide(door, 1, "-", "KCOLS", "-");
    return map;
}

const char *const map_lines =
    "<LINES>\n"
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

std::string MapsWad()
{
    static krag_test::temp_dir_c dir;
    static const std::string path = [] {
        krag_test::wad_writer_c wad;
        size_t n = 0;
        for (const pegging_case_s &c : PeggingCases())
            PeggingMap(c).AddTo(wad, LumpName(n++));
        for (const door_case_s &c : DoorCases())
            DoorMap(c).AddTo(wad, LumpName(n++));
        wad.Add("QSLLINE", map_lines);
        krag_test::AddBandedTextures(wad, {rows_texture, cols_texture});
        const std::string file = dir.File("pegging.wad");
        EXPECT_TRUE(wad.WriteTo(file));
        return file;
    }();
    return path;
}

// Loads the world with the maps and starts one, in a window of its own.
bool StartMap(size_t index)
{
    if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        return false;
    krag_test::OpenRenderWindow(WIDTH, HEIGHT);
    EXPECT_TRUE(
        krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir(), {MapsWad()}));
    krag_test::StartViewLevel(LumpName(index));
    return true;
}

// The height seen at the middle of window row `y` (bottom first) on a
// wall `distance` ahead of an eye looking level.
float HeightAtRow(int y, float distance)
{
    return EYE + ((y + 0.5f) / (HEIGHT / 2.0f) - 1) * distance * Y_SLOPE;
}

class WorldPeggingTest : public testing::TestWithParam<size_t>
{
};

TEST_P(WorldPeggingTest, EachHeightShowsItsRow)
{
    const pegging_case_s &c = PeggingCases()[GetParam()];
    if (!StartMap(GetParam()))
        GTEST_SKIP() << "freedoom2.wad is not installed";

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
    krag_test::CloseRenderWindow();
}

std::string PeggingName(const testing::TestParamInfo<size_t> &info)
{
    return PeggingCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(pegging, WorldPeggingTest,
                         testing::Range(size_t(0), PeggingCases().size()), PeggingName);

class WorldSlidingDoorTest : public testing::TestWithParam<size_t>
{
};

TEST_P(WorldSlidingDoorTest, PartsStandWhereTheOpeningLeavesThem)
{
    const door_case_s &c = DoorCases()[GetParam()];
    if (!StartMap(PeggingCases().size() + GetParam()))
        GTEST_SKIP() << "freedoom2.wad is not installed";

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
    camera.Place(AHEAD_X - distance, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    Dump(frame, std::string("door_") + c.name);

    int wrong_count = 0, checked = 0;
    std::ostringstream wrong;
    for (int x = 0; x < WIDTH; x++)
    {
        // The line runs from (320, 192) southwards, from the view's left to
        // its right: place d along it is at (320, 192 − d).
        const float d = (x + 0.5f - WIDTH / 2.0f) / (WIDTH / 2.0f) * distance + 32;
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
    krag_test::CloseRenderWindow();
}

std::string DoorName(const testing::TestParamInfo<size_t> &info)
{
    return DoorCases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(door, WorldSlidingDoorTest, testing::Range(size_t(0), DoorCases().size()),
                         DoorName);

}  // namespace
