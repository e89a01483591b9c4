// The HUD as a player sees it: the program runs freedoom2's MAP01 in each
// layout (the full bar, the numbers over the view, the view alone) and on
// a split screen, the console's screenshot is taken, and the picture is
// checked against the test's own decoding of the IWAD's status bar: the
// bar area's mean difference from STBAR, and the numbers read from the
// pixels by matching every candidate value drawn with the IWAD's digits.
// The screenshots stay in hud_shots/ beside the test for a person to look
// at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/hud/iwad_pictures.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"
#include "tests/support/wad_writer.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

using hud_test::iwad_pictures_s;
using hud_test::picture_s;
using hud_test::rgba_s;

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";

// The 320 x 200 frame as the HUD script lays it out.
struct canvas_s
{
    std::vector<rgba_s> px = std::vector<rgba_s>(320 * 200);

    void Draw(const picture_s &p, int x, int y)
    {
        x -= p.ox, y -= p.oy;
        for (int j = 0; j < p.h; j++)
            for (int i = 0; i < p.w; i++)
            {
                const rgba_s &c = p.px[(size_t)j * p.w + i];
                int cx = x + i, cy = y + j;
                if (c.a && cx >= 0 && cx < 320 && cy >= 0 && cy < 200)
                    px[(size_t)cy * 320 + cx] = c;
            }
    }
    // A number right-aligned at x, as the big-digit font draws it.
    void DrawNumber(const iwad_pictures_s &iwad, int value, int x, int y)
    {
        std::string text = std::to_string(value);
        for (int i = (int)text.size() - 1; i >= 0; i--)
        {
            const picture_s &d = iwad.Digit(text[i] - '0');
            x -= d.w;
            Draw(d, x, y);
        }
    }
};

// The screenshot, and the pixels of a virtual rectangle.
struct shot_s : krag_test::screen_shot_s
{
    // Every pixel (column, row from the top) whose centre falls in the
    // virtual rectangle, with the virtual point it shows.
    template <typename F>
    void Each(float vx1, float vy1, float vx2, float vy2, F f) const
    {
        for (int row = 0; row < h; row++)
        {
            float up = h - row - 0.5f;
            float vy = (area_y - up) * 200 / area_h;
            if (vy < vy1 || vy >= vy2)
                continue;
            for (int x = 0; x < w; x++)
            {
                float vx = (x + 0.5f - area_x) * 320 / area_w;
                if (vx >= vx1 && vx < vx2)
                    f(x, row, (int)vx, (int)vy);
            }
        }
    }
};

int Diff(const unsigned char *a, const rgba_s &b)
{
    return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b);
}

// Where the script draws over the bar: the numbers, arms, face, keys and
// the ammunition table.
bool OverDrawn(int vx, int vy)
{
    static const int boxes[][4] = {
        {2, 170, 46, 188},   {48, 170, 104, 188}, {104, 168, 142, 192}, {142, 168, 178, 200},
        {178, 170, 236, 188}, {236, 170, 250, 200}, {266, 172, 320, 198},
    };
    for (const auto &b : boxes)
        if (vx >= b[0] && vx < b[2] && vy >= b[1] && vy < b[3])
            return true;
    return false;
}

// The mean difference per channel between the bar area and STBAR, where
// nothing is drawn over it.
double BarDifference(const shot_s &shot, const iwad_pictures_s &iwad)
{
    canvas_s bar;
    bar.Draw(iwad.pics.at("STBAR"), 0, 168);
    double sum = 0;
    long n = 0;
    shot.Each(0, 168, 320, 200, [&](int x, int row, int vx, int vy) {
        if (OverDrawn(vx, vy))
            return;
        sum += Diff(shot.At(x, row), bar.px[(size_t)vy * 320 + vx]);
        n++;
    });
    return n ? sum / n / 3 : 1e9;
}

// The value (0 .. 999) whose digits, right-aligned at (x, y) over the
// given background, best match the screenshot.
int ReadNumber(const shot_s &shot, const iwad_pictures_s &iwad, int x, int y,
               const shot_s *background, double *score)
{
    canvas_s base;
    base.Draw(iwad.pics.at("STBAR"), 0, 168);
    int best = -1;
    double best_score = 1e18;
    for (int value = 0; value <= 999; value++)
    {
        canvas_s c = base;
        for (auto &p : c.px)
            p.a = 0;
        c.DrawNumber(iwad, value, x, y);
        double sum = 0;
        shot.Each((float)x - 46, (float)y, (float)x, (float)y + 16, [&](int px, int row, int vx, int vy) {
            const rgba_s &glyph = c.px[(size_t)vy * 320 + vx];
            const unsigned char *got = shot.At(px, row);
            if (glyph.a)
                sum += Diff(got, glyph);
            else if (background)
            {
                const unsigned char *b = background->At(px, row);
                sum += std::abs(got[0] - b[0]) + std::abs(got[1] - b[1]) + std::abs(got[2] - b[2]);
            }
            else
                sum += Diff(got, base.px[(size_t)vy * 320 + vx]);
        });
        if (sum < best_score)
            best_score = sum, best = value;
    }
    *score = best_score;
    return best;
}

class hud_program : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        if (access(FREEDOOM2, R_OK) != 0)
            GTEST_SKIP() << "freedoom2.wad is not installed";
        ASSERT_EQ(access(PROGRAM, X_OK), 0) << "the program is not built";
        mkdir("hud_shots", 0755);
    }

    // Runs MAP01 with the layout, shoots it with the console and keeps the
    // picture as hud_shots/<name>.png.
    void Shoot(int layout, bool split, int width, int height, const std::string &name, shot_s *shot,
               const std::vector<std::string> &more_args = {})
    {
        // One home for the runs of a case: the level's GL nodes are built
        // once.
        FILE *cfg = fopen((home.Path() + "/KRAG2.cfg").c_str(), "w");
        ASSERT_NE(cfg, nullptr);
        fprintf(cfg, "screen_hud\t\t%d\n", layout);
        // Without the wipe into the level, its first frame is the one to
        // shoot, however slowly the frames come.
        fprintf(cfg, "wipe_method\t\t0\n");
        fclose(cfg);
        std::string shots = home.Path() + "/screenshots";
        std::string taken = shots + "/shot01.png";
        unlink(taken.c_str());
        // What the last run wrote must not be taken for this one's.
        unlink((home.Path() + "/debug.txt").c_str());

        std::vector<std::string> args = {"-iwad", FREEDOOM2, "-warp", "1"};
        if (split)
            args.push_back("-splitscreen");
        args.insert(args.end(), more_args.begin(), more_args.end());
        krag_test::program_run_c run(args, PROGRAM, home.Path(), width, height);
        ASSERT_TRUE(run.WaitForLoop(300)) << run.Errors();

        // The level is up once its title is announced; the console's
        // command runs after that, and the shot is taken from the next frame.
        auto logged = [&](const char *what) {
            return krag_test::ReadFileText(home.Path() + "/debug.txt").find(what) !=
                   std::string::npos;
        };
        krag_test::WaitUntil(1200, [&] { return logged("Entering ") || run.Ended(0); });
        ASSERT_TRUE(logged("Entering ")) << name << ": the level did not start\n" << run.Errors();

        std::string why;
        ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, "`screenshot\n", &why)) << why;
        // The file is complete once the console says it was captured.
        krag_test::WaitUntil(1200, [&] { return logged("Captured to file") || run.Ended(0); });
        ASSERT_TRUE(logged("Captured to file")) << name << ": no screenshot\n" << run.Errors();

        std::string kept = "hud_shots/" + name + ".png";
        std::string data = krag_test::ReadFileText(taken);
        FILE *out = fopen(kept.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
        ASSERT_TRUE(shot->Load(kept)) << kept;
        ASSERT_EQ(shot->w, width);
        ASSERT_EQ(shot->h, height);
    }

    // The full bar of one view: close to STBAR, 50 bullets and 100% health.
    void CheckBar(const shot_s &shot, const std::string &name)
    {
        double diff = BarDifference(shot, iwad);
        double s1, s2, s3;
        int ammo = ReadNumber(shot, iwad, 44, 171, nullptr, &s1);
        int health = ReadNumber(shot, iwad, 90, 171, nullptr, &s2);
        int armour = ReadNumber(shot, iwad, 221, 171, nullptr, &s3);
        printf("%s: bar differs from STBAR by %.1f per channel; read ammo %d, health %d, armour %d\n",
               name.c_str(), diff, ammo, health, armour);
        fflush(stdout);
        EXPECT_LT(diff, 12.0) << name;
        EXPECT_EQ(ammo, 50) << name;
        EXPECT_EQ(health, 100) << name;
        EXPECT_EQ(armour, 0) << name;
    }

    krag_test::temp_dir_c home;
    iwad_pictures_s iwad;
};

// Each layout is a run of its own, so that the runs go in parallel.
TEST_F(hud_program, TheFullBarAt640x480AndThePillarBoxesBesideIt)
{
    shot_s full;
    ASSERT_NO_FATAL_FAILURE(Shoot(0, false, 640, 480, "bar_640x480", &full));
    full.SetArea(0);
    CheckBar(full, "bar_640x480");

    // The pillar boxes beside the 4:3 area are drawn too, not left black.
    long lit = 0;
    for (int row = 0; row < 480; row++)
        for (int x = 0; x < (int)full.area_x - 1; x++)
            lit += full.At(x, row)[0] + full.At(x, row)[1] + full.At(x, row)[2] > 30;
    printf("bar_640x480: %ld lit pixels left of the %.1f-pixel pillar\n", lit, full.area_x);
    fflush(stdout);
    EXPECT_GT(lit, 0);
}

TEST_F(hud_program, TheFullBarAt1280x720)
{
    shot_s wide;
    ASSERT_NO_FATAL_FAILURE(Shoot(0, false, 1280, 720, "bar_1280x720", &wide));
    wide.SetArea(0);
    CheckBar(wide, "bar_1280x720");
}

// The numbers over the view are read against the view alone.
TEST_F(hud_program, TheViewAloneAndTheNumbersOverIt)
{
    shot_s alone, over;
    ASSERT_NO_FATAL_FAILURE(Shoot(2, false, 640, 480, "view_alone", &alone));
    alone.SetArea(0);
    double alone_diff = BarDifference(alone, iwad);
    printf("view_alone: bottom rows differ from STBAR by %.1f per channel\n", alone_diff);
    fflush(stdout);
    EXPECT_GT(alone_diff, 20.0) << "no status bar over the view";

    ASSERT_NO_FATAL_FAILURE(Shoot(1, false, 640, 480, "numbers_over_view", &over));
    over.SetArea(0);
    double s1, s2;
    int health = ReadNumber(over, iwad, 52, 182, &alone, &s1);
    int ammo = ReadNumber(over, iwad, 312, 182, &alone, &s2);
    printf("numbers_over_view: read health %d (score %.1f), ammo %d (score %.1f)\n", health, s1,
           ammo, s2);
    fflush(stdout);
    EXPECT_EQ(health, 100);
    EXPECT_EQ(ammo, 50);
}

TEST_F(hud_program, ASplitScreenHasTheFullBarInEachHalf)
{
    shot_s split;
    ASSERT_NO_FATAL_FAILURE(Shoot(0, true, 640, 480, "split", &split));
    for (int half = 1; half <= 2; half++)
    {
        split.SetArea(half);
        CheckBar(split, "split half " + std::to_string(half));
    }
}

// A data file's ONYXHUDS lump comes after our scripts and replaces their
// draw_all; one that does not compile stops the program at start-up.
TEST_F(hud_program, APwadsHudLumpReplacesTheHud)
{
    std::string pwad = home.File("green.wad");
    ASSERT_TRUE(krag_test::wad_writer_c()
                    .Add("ONYXHUDS", "function draw_all() =\n{\n"
                                     "    hud.solid_box(0, 0, 320, 200, '0 255 0')\n}\n")
                    .WriteTo(pwad));
    shot_s shot;
    ASSERT_NO_FATAL_FAILURE(Shoot(0, false, 640, 480, "pwad_hud", &shot, {"-file", pwad}));
    EXPECT_NE(krag_test::ReadFileText(home.Path() + "/debug.txt").find("Compiling ONYXHUDS lump"),
              std::string::npos);
    for (int x : {5, 320, 634})
    {
        const unsigned char *c = shot.At(x, 240);
        EXPECT_TRUE(c[0] < 10 && c[1] > 245 && c[2] < 10) << x << ": " << (int)c[0] << " " << (int)c[1]
                                                          << " " << (int)c[2];
    }

    std::string broken = home.File("broken.wad");
    ASSERT_TRUE(krag_test::wad_writer_c().Add("ONYXHUDS", "function draw_all( =\n").WriteTo(broken));
    krag_test::program_run_c run({"-iwad", FREEDOOM2, "-file", broken}, PROGRAM, home.Path());
    ASSERT_TRUE(run.Ended(300));
    EXPECT_EQ(run.ExitCode(), 255);
    EXPECT_NE(run.Errors().find("Errors compiling ONYXHUDS lump."), std::string::npos) << run.Errors();
}
}
