// The automap and a cheat word as a player sees them: the program runs
// freedoom2's MAP01 under Xvfb, the god word puts its message up, Tab
// opens the map and the window is read back:
// red walls fill the view's area, the white arrow stands at its middle,
// and the grid key adds the grid's colour. The pictures stay in am_shots/
// beside the test for a person to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_grab.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";
// The tests' virtual display (see the Xvfb support).
const int DESKTOP_W = 1280, DESKTOP_H = 1024;
const int WIDTH = 640, HEIGHT = 480;

// A picture of the window, top row first, 3 bytes a pixel.
struct shot_s
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    // Pixels of the virtual rectangle (320 by 200 frame) that pass the test.
    template <typename F>
    int Count(float vx1, float vy1, float vx2, float vy2, F test) const
    {
        // The HUD's 4:3 frame in a window on the tests' desktop.
        double pixel_aspect = 1.333 * DESKTOP_H / DESKTOP_W;
        double area_w = (0.8333 / pixel_aspect) * (1.6 * h), area_x = (w - area_w) * 0.5;
        int count = 0;
        for (int y = (int)(vy1 * h / 200); y < (int)(vy2 * h / 200); y++)
            for (int x = (int)(area_x + vx1 * area_w / 320); x < (int)(area_x + vx2 * area_w / 320); x++)
            {
                const unsigned char *p = &rgb[((size_t)y * w + x) * 3];
                count += test(p[0], p[1], p[2]);
            }
        return count;
    }
};

bool Red(int r, int g, int b)
{
    return r > 150 && g < 60 && b < 60;
}
bool White(int r, int g, int b)
{
    return r > 150 && g > 150 && b > 150;
}
// The grid's dark blue.
bool Grid(int r, int g, int b)
{
    return b > 80 && r < 60 && g < 60 && b > r + 40;
}

class am_program : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        if (access(FREEDOOM2, R_OK) != 0)
            GTEST_SKIP() << "freedoom2.wad is not installed";
        ASSERT_EQ(access(PROGRAM, X_OK), 0) << "the program is not built";
        mkdir("am_shots", 0755);
    }

    // Waits for a line in the debug file; false when the program ended.
    bool WaitFor(krag_test::program_run_c &run, const std::string &text)
    {
        for (int i = 0; i < 1200 && !run.Ended(0); i++)
        {
            if (krag_test::ReadFileText(run.home + "/debug.txt").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Types the keys, lets a few frames pass, grabs the window and keeps
    // the picture as am_shots/<name>.png.
    void Shoot(const std::string &keys, const std::string &name, shot_s *shot)
    {
        std::string why;
        ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, keys, &why)) << why;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(krag_test::GrabWindow(TITLE, &shot->rgb, &shot->w, &shot->h, &why)) << why;
        ASSERT_EQ(shot->w, WIDTH);
        ASSERT_EQ(shot->h, HEIGHT);
        EXPECT_TRUE(krag_test::SaveGrabPNG("am_shots/" + name + ".png", shot->rgb, shot->w, shot->h));
    }
};

TEST_F(am_program, TheGodWordsMessageThenTabShowsTheMapWithItsWallsArrowAndGrid)
{
    krag_test::temp_dir_c home;
    krag_test::program_run_c run({"-iwad", FREEDOOM2, "-warp", "1"}, PROGRAM, home.Path(), WIDTH,
                                 HEIGHT);
    ASSERT_TRUE(run.WaitForLoop(300)) << run.Errors();
    ASSERT_TRUE(WaitFor(run, "Entering ")) << "the level did not start\n" << run.Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    shot_s view, god, map, grid;
    Shoot("", "view", &view);
    // The god word's message appears on the message line at the top.
    Shoot("zqvkt", "god", &god);
    int message_before = view.Count(0, 0, 320, 10, Red), message_after = god.Count(0, 0, 320, 10, Red);
    printf("god word: %d message pixels before and %d after\n", message_before, message_after);
    EXPECT_GT(message_after, message_before + 50);

    Shoot("\t", "automap", &map);
    Shoot("g", "automap_grid", &grid);

    // The 3D view's area above the status bar below the message line, and
    // the arrow's spot at its middle.
    int red_view = view.Count(0, 12, 320, 168, Red), red_map = map.Count(0, 12, 320, 168, Red);
    int arrow = map.Count(150, 74, 170, 94, White);
    int grid_before = map.Count(0, 0, 320, 168, Grid), grid_after = grid.Count(0, 0, 320, 168, Grid);
    printf("automap: %d wall pixels (the view had %d), %d arrow pixels at the middle, "
           "grid pixels %d before and %d after the grid key\n",
           red_map, red_view, arrow, grid_before, grid_after);
    fflush(stdout);
    EXPECT_GT(red_map, 1000);
    EXPECT_GT(arrow, 10);
    EXPECT_GT(grid_after, grid_before + 1000);

    std::string why;
    ASSERT_TRUE(krag_test::CloseWindow(TITLE, &why)) << why;
    ASSERT_TRUE(run.Ended(60));
}
}  // namespace
