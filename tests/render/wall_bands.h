// What the tests of which part of a wall texture is drawn where share. The
// written maps' walls carry textures of numbered rows or columns (bands of
// pure colour), and each wall is looked at straight on, so every pixel row
// (or column) of the picture maps to one height (or one place along the
// line): the band seen there must be the one the rules put there, and
// where no texture belongs the band colours must not show. The room, the
// wall ahead and how it is set up, and the checks of its rows and columns.
#ifndef KRAG_TESTS_RENDER_WALL_BANDS_H
#define KRAG_TESTS_RENDER_WALL_BANDS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/written_view.h"
#include "tests/support/wad_reader.h"

namespace wall_bands
{
using namespace written_test;

// Pure colours of the base palette, far apart: red, green, blue, yellow,
// orange, pink, light blue, white.
inline const std::vector<int> band_colours = {176, 112, 200, 231, 215, 250, 196, 4};
constexpr int BAND = 16;

// 64 x 128: rows 0..15 red, 16..31 green and so on.
inline const krag_test::banded_texture_s rows_texture = {"KROWS", 64, 128, true, BAND,
                                                         band_colours};
// 64 x 128: columns 0..15 red, 16..31 green, 32..47 blue, 48..63 yellow.
inline const krag_test::banded_texture_s cols_texture = {"KCOLS", 64, 128, false, BAND,
                                                         band_colours};
// Pictures whose height or width is not a power of two, kept in a larger
// texture, which must still repeat at their own size: 64 x 96 in six bands
// of rows, 96 x 128 in six bands of columns.
inline const krag_test::banded_texture_s rows96_texture = {"KROWS96", 64, 96, true, BAND,
                                                           band_colours};
inline const krag_test::banded_texture_s cols96_texture = {"KCOLS96", 96, 128, false, BAND,
                                                           band_colours};

// What a pixel is checked for: a band, no band (NONE), or nothing at all
// (UNCHECKED, near an edge where filtering may mix two colours).
constexpr int NONE = -1, UNCHECKED = -2;

// The base palette of the IWAD, read from its file.
inline std::vector<krag_test::pixel_s> Palette()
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
inline int BandOf(const krag_test::pixel_s &p)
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
inline int BandAt(float texel, int size)
{
    const float t = texel - size * std::floor(texel / size);
    const float inside = t - BAND * std::floor(t / BAND);
    if (inside < 3 || inside > BAND - 3)
        return UNCHECKED;
    return int(t / BAND);
}

// What a failed view shows, for the report.
inline std::string Picture(const krag_test::view_frame_s &frame, const std::string &name)
{
    const std::string path = testing::TempDir() + name + ".png";
    frame.WritePng(path);
    return path;
}

// The maps of a program are MAP01 on, in the order its cases are written.
inline std::string LumpName(size_t index)
{
    char name[8];
    std::snprintf(name, sizeof(name), "MAP%02d", int(index + 1));
    return name;
}

// A room 320 units deep (x 0..320) and 256 wide with the player at
// (64, 160) facing the east wall, 256 units away; the wall's line straight
// ahead runs from (320, 192) to (320, 128). `east` adds a room of three
// cells beyond the wall (x 320..512), making the wall two-sided, and
// `control` a closed cell (x 576..640, y 192..256) for a control sector.
inline krag_test::map_builder_c Room(bool east, bool control = false)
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

// ----- rows: which row at which height -----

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
    // The near room's ceiling, and the height of the banded texture.
    int ceiling = 160;
    int texture_height = 128;
};

constexpr int UPPER_UNPEGGED = 0x08, LOWER_UNPEGGED = 0x10;
// The line type of a thick extra floor (the program's QSLLINE lump).
constexpr int THICK_LINE = 410;
constexpr int NO_ROOM = 1, NO_ROOM_CEIL = 0;

inline krag_test::map_builder_c PeggingMap(const pegging_case_s &c)
{
    const bool east = c.east_floor <= c.east_ceil;
    krag_test::map_builder_c map = Room(east, c.thick_block);
    map.SetSector(0, 0, c.ceiling);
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

// Starts the case's map, looks at the wall ahead from the player's place
// and expects every height to show its row; the view is named by `prefix`
// and the case.
inline void ExpectRows(const pegging_case_s &c, const std::string &map, const std::string &prefix)
{
    krag_test::StartViewLevel(map);

    krag_test::view_camera_c camera;
    camera.Place(64, AHEAD_Y, 0);
    const krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
    constexpr float distance = AHEAD_X - 64;
    const std::string name = prefix + c.name;
    Dump(frame, name);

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
                    expected = BandAt(r.row0_z - z, c.texture_height);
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
                              << Picture(frame, name);
}

// ----- columns: which column at which place along the line -----

// A part of the line ahead: from `d0` to `d1` along it (from its start)
// it shows texture columns from `u0` on (round the texture's width).
struct columns_s
{
    float d0, d1, u0;
};

// Expects the view of the line ahead, `distance` away (from the east room
// when `from_behind`), to show at each place the column band its parts
// put there, and no band where no part is.
inline void ExpectColumns(const krag_test::view_frame_s &frame, const std::vector<columns_s> &parts,
                          int texture_width, bool from_behind, float distance,
                          const std::string &name)
{
    int wrong_count = 0, checked = 0;
    std::ostringstream wrong;
    for (int x = 0; x < WIDTH; x++)
    {
        // The line runs from (320, 192) southwards, from the view's left to
        // its right (right to left from behind): place d along it is at
        // (320, 192 − d).
        const float right = (x + 0.5f - WIDTH / 2.0f) / (WIDTH / 2.0f) * distance;
        const float d = from_behind ? 32 - right : 32 + right;
        if (d < 2 || d > 62)
            continue;
        int expected = NONE;
        for (const columns_s &p : parts)
        {
            if (d > p.d0 - 2 && d < p.d1 + 2)
                expected = UNCHECKED;
            if (d > p.d0 + 2 && d < p.d1 - 2)
                expected = BandAt(p.u0 + (d - p.d0), texture_width);
        }
        if (expected == UNCHECKED)
            continue;
        // Rows from about 17 to 39 units above the eye: within the wall,
        // or a door, which hangs from the ceiling down to 32.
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
    EXPECT_EQ(wrong_count, 0) << name << ":" << wrong.str() << " picture in "
                              << Picture(frame, name);
}
}  // namespace wall_bands

#endif
