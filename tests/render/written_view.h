// What the tests that look at written maps share: a window and the world
// with the maps' PWAD mounted for each test, white walls, where a height
// on a wall straight ahead shows in the window, and views written into the
// directory KRAG_RENDER_DUMP names, when it is set.
#ifndef KRAG_TESTS_RENDER_WRITTEN_VIEW_H
#define KRAG_TESTS_RENDER_WRITTEN_VIEW_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/banded_texture.h"
#include "tests/support/map_fixture.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace written_test
{
constexpr int WIDTH = 320, HEIGHT = 240;
constexpr float EYE = krag_test::view_camera_c::EYE_HEIGHT;
// The view's half height at distance 1 (the renderer's default view).
constexpr float Y_SLOPE = 0.525f;

// A texture of palette entry 4 (pure white): lit, it shows the light's
// grey itself.
inline const krag_test::banded_texture_s white_texture = {"KWHITE", 64, 128, true, 128, {4}};

// White one-sided walls, and white steps (no middle) on the two-sided
// lines.
inline void WhiteWalls(krag_test::map_builder_c &map)
{
    for (int line = 0; line < map.NumLines(); line++)
        map.SetSide(line, 0, "-", "KWHITE", "-");
    for (int line : map.TwoSidedLines())
        for (int side = 0; side < 2; side++)
            map.SetSide(line, side, "KWHITE", "-", "KWHITE");
}

// The height seen at the middle of window row `y` (bottom first) on a
// wall `distance` ahead of an eye looking level.
inline float HeightAtRow(int y, float distance)
{
    return EYE + ((y + 0.5f) / (HEIGHT / 2.0f) - 1) * distance * Y_SLOPE;
}

// The window row at which that wall shows height z.
inline int RowOfHeight(float z, float distance)
{
    return int(((z - EYE) / (distance * Y_SLOPE) + 1) * HEIGHT / 2);
}

// The pixels that `accepts` takes in a band straight ahead: every fourth
// column within 40 of the middle, over the rows where a wall `distance`
// ahead shows heights z1 to z2. `checked` gets how many were looked at.
template <typename Accepts>
int CountInBand(const krag_test::view_frame_s &frame, float z1, float z2, float distance,
                Accepts accepts, int *checked)
{
    int count = 0;
    *checked = 0;
    for (int x = WIDTH / 2 - 40; x <= WIDTH / 2 + 40; x += 4)
        for (int y = RowOfHeight(z1, distance); y <= RowOfHeight(z2, distance); y++)
        {
            (*checked)++;
            count += accepts(frame.At(x, y));
        }
    return count;
}

inline void Dump(const krag_test::view_frame_s &frame, const std::string &name)
{
    if (const char *dir = std::getenv("KRAG_RENDER_DUMP"))
        frame.WritePng(std::string(dir) + "/" + name + ".png");
}

// Each test opens the window and mounts the IWAD with the PWAD of the
// written maps; skipped without freedoom2.wad. A test program has one set
// of maps: the PWAD is written once, by the first test.
class written_view_test_c : public testing::Test
{
protected:
    // The maps and whatever else the PWAD holds.
    virtual void WriteMaps(krag_test::wad_writer_c &wad) const = 0;

    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        static krag_test::temp_dir_c dir;
        static std::string path;
        if (path.empty())
        {
            krag_test::wad_writer_c wad;
            WriteMaps(wad);
            ASSERT_TRUE(wad.WriteTo(dir.File("maps.wad")));
            path = dir.File("maps.wad");
        }
        krag_test::OpenRenderWindow(WIDTH, HEIGHT);
        window_open = true;
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir(),
                                         {path}));
    }

    void TearDown() override
    {
        if (window_open)
            krag_test::CloseRenderWindow();
    }

    bool window_open = false;
};
}  // namespace written_test

#endif
