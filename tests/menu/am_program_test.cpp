// The automap and a cheat word as a player sees them: the program runs
// freedoom2's MAP01 under Xvfb, the god word puts its message up, Tab
// opens the map and the grid key adds the grid's colour; each picture is
// the program's own screenshot (F1), asked for after the keys, so no fixed
// wait stands in for the frames: red walls fill the view's area,
// the white arrow stands at its middle. The pictures stay in am_shots/
// beside the test for a person to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/menu/menu_shots.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";
const int WIDTH = 640, HEIGHT = 480;

bool Red(const unsigned char *p)
{
    return p[0] > 150 && p[1] < 60 && p[2] < 60;
}
bool White(const unsigned char *p)
{
    return p[0] > 150 && p[1] > 150 && p[2] > 150;
}
// The grid's dark blue.
bool Grid(const unsigned char *p)
{
    return p[2] > 80 && p[0] < 60 && p[1] < 60 && p[2] > p[0] + 40;
}

// The pixels of a virtual rectangle (the 320 by 200 frame) that pass the test.
int Count(const menu_test::screen_shot_s &shot, float x1, float y1, float x2, float y2,
          bool (*test)(const unsigned char *))
{
    int n = 0;
    shot.Each(x1, y1, x2, y2, [&](int x, int row, float, float) { n += test(shot.At(x, row)); });
    return n;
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

    // Types the keys, then takes the program's screenshot (F1) until it
    // shows what the keys do (`shows`); the last is kept as
    // am_shots/<name>.png.
    void Shoot(krag_test::program_run_c &run, const std::string &keys, const std::string &name,
               menu_test::screen_shot_s *shot,
               const std::function<bool(const menu_test::screen_shot_s &)> &shows = nullptr)
    {
        std::string why;
        if (!keys.empty())
        {
            ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, keys, &why)) << why;
        }
        why = krag_test::ShootUntil(run, TITLE, &shots, "am_shots/" + name + ".png", shot,
                                    [&] { return !shows || shows(*shot); });
        ASSERT_EQ(why, "") << name << "\n" << run.Errors();
        ASSERT_EQ(shot->w, WIDTH);
        ASSERT_EQ(shot->h, HEIGHT);
    }

    int shots = 0;
};

TEST_F(am_program, TheGodWordsMessageThenTabShowsTheMapWithItsWallsArrowAndGrid)
{
    krag_test::temp_dir_c home;
    // Without the wipe into the level, the first frame after the keys is
    // the one to shoot, however slowly the frames come.
    FILE *cfg = fopen(home.File("KRAG2.cfg").c_str(), "w");
    ASSERT_NE(cfg, nullptr);
    fprintf(cfg, "wipe_method\t\t0\n");
    fclose(cfg);
    krag_test::program_run_c run({"-iwad", FREEDOOM2, "-warp", "1"}, PROGRAM, home.Path(), WIDTH,
                                 HEIGHT);
    ASSERT_TRUE(run.WaitForLoop(300)) << run.Errors();
    ASSERT_FALSE(run.WaitForDebugLine("Entering ", 300).empty())
        << "the level did not start\n" << run.Errors();

    menu_test::screen_shot_s view, god, map, grid;
    ASSERT_NO_FATAL_FAILURE(Shoot(run, "", "view", &view));
    // The god word's message appears on the message line at the top.
    const int message_before = Count(view, 0, 0, 320, 10, Red);
    ASSERT_NO_FATAL_FAILURE(Shoot(run, "zqvkt", "god", &god, [&](const menu_test::screen_shot_s &s) {
        return Count(s, 0, 0, 320, 10, Red) > message_before + 50;
    }));
    const int message_after = Count(god, 0, 0, 320, 10, Red);
    printf("god word: %d message pixels before and %d after\n", message_before, message_after);
    EXPECT_GT(message_after, message_before + 50);

    ASSERT_NO_FATAL_FAILURE(Shoot(run, "\t", "automap", &map, [](const menu_test::screen_shot_s &s) {
        return Count(s, 0, 12, 320, 168, Red) > 1000;
    }));
    const int grid_before = Count(map, 0, 0, 320, 168, Grid);
    ASSERT_NO_FATAL_FAILURE(Shoot(run, "g", "automap_grid", &grid, [&](const menu_test::screen_shot_s &s) {
        return Count(s, 0, 0, 320, 168, Grid) > grid_before + 1000;
    }));

    // The 3D view's area above the status bar below the message line, and
    // the arrow's spot at its middle.
    int red_view = Count(view, 0, 12, 320, 168, Red), red_map = Count(map, 0, 12, 320, 168, Red);
    int arrow = Count(map, 150, 74, 170, 94, White);
    int grid_after = Count(grid, 0, 0, 320, 168, Grid);
    printf("automap: %d wall pixels (the view had %d), %d arrow pixels at the middle, "
           "grid pixels %d before and %d after the grid key\n",
           red_map, red_view, arrow, grid_before, grid_after);
    fflush(stdout);
    EXPECT_GT(red_map, 1000);
    // Along an axis, at the opening zoom, the arrow is a few pixels long.
    EXPECT_GT(arrow, 5);
    EXPECT_GT(grid_after, grid_before + 1000);

    std::string why;
    ASSERT_TRUE(krag_test::CloseWindow(TITLE, &why)) << why;
    ASSERT_TRUE(run.Ended(60));
}
}  // namespace
