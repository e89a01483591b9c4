// The option pages and the splash as a player meets them: the program runs
// freedoom1 under Xvfb; F5 opens the option pages, the disk icon is turned
// on and is found in KRAG2.cfg and on its row after a restart; -showsplash
// shows stars through the block letters at about 1.5 s, then the title.
// Screenshots stay in options_shots/ beside the test for a person to look
// at; each check is printed.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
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
const char *const FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";

struct grab_s
{
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;

    // Pixels in the rectangle (top-left origin, x2 and y2 excluded) that
    // are not black.
    int Lit(int x1, int y1, int x2, int y2) const
    {
        int n = 0;
        for (int y = y1; y < y2 && y < h; y++)
            for (int x = x1; x < x2 && x < w; x++)
            {
                const unsigned char *p = rgb.data() + ((size_t)y * w + x) * 3;
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    }
    int Lit() const { return Lit(0, 0, w, h); }
};

void Keep(const grab_s &g, const std::string &name)
{
    mkdir("options_shots", 0755);
    std::string path = "options_shots/" + name + ".png";
    EXPECT_TRUE(krag_test::SaveGrabPNG(path, g.rgb, g.w, g.h)) << path;
    printf("kept %s\n", path.c_str());
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class wi_program_options : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        if (access(FREEDOOM1, R_OK) != 0)
            GTEST_SKIP() << "freedoom1 is not installed";
    }

    // Waits for the title screen of a run: its window is titled and shows
    // a picture.
    static void WaitForTitle(krag_test::program_run_c &run, grab_s *g)
    {
        ASSERT_TRUE(run.WaitForLoop(300)) << run.Errors();
        std::string why;
        bool title = false;
        for (int i = 0; i < 300 && !title && !run.Ended(0); i++)
        {
            title = krag_test::GrabWindow(TITLE, &g->rgb, &g->w, &g->h, &why) &&
                    g->Lit() > g->w * g->h / 2;
            if (!title)
                Sleep(100);
        }
        ASSERT_TRUE(title) << "no title picture\n" << run.Errors();
    }

    // Presses the keys and waits a few frames for them to be drawn.
    static void Press(const std::vector<std::string> &keys)
    {
        std::string why;
        ASSERT_TRUE(krag_test::PressKeysInWindow(TITLE, keys, &why)) << why;
        Sleep(400);
    }

    static grab_s Grab()
    {
        grab_s g;
        std::string why;
        EXPECT_TRUE(krag_test::GrabWindow(TITLE, &g.rgb, &g.w, &g.h, &why)) << why;
        return g;
    }

    krag_test::temp_dir_c home;
};

// The value text of the screen page's "Show Disk Icon" row (row 8), in
// window pixels of a 640x480 window: the pixels bright in red and green,
// as the yellow value lettering is and the dimmed picture behind is not.
std::vector<bool> DiskIconValue(const grab_s &g)
{
    std::vector<bool> mask;
    for (int y = 236; y < 262; y++)
        for (int x = 326; x < 440; x++)
        {
            const unsigned char *p = g.rgb.data() + ((size_t)y * g.w + x) * 3;
            mask.push_back(p[0] > 140 && p[1] > 140);
        }
    return mask;
}

int Count(const std::vector<bool> &mask)
{
    int n = 0;
    for (bool b : mask)
        n += b;
    return n;
}

// Grabs until the disk icon row's value satisfies `ok` (a loaded machine
// may take a while to handle the keys and draw), at most ten seconds.
grab_s GrabWhen(const std::function<bool(const std::vector<bool> &)> &ok)
{
    grab_s g;
    std::string why;
    for (int i = 0; i < 100; i++)
    {
        if (krag_test::GrabWindow(TITLE, &g.rgb, &g.w, &g.h, &why) && g.w == 640 && g.h == 480 &&
            ok(DiskIconValue(g)))
            break;
        Sleep(100);
    }
    return g;
}

TEST_F(wi_program_options, ADiskIconChangeMadeWithF5StaysAfterARestart)
{
    // From the top of the main options page: Down to "Screen Options"
    // (rows 1, 3, 5, 6: blank rows are skipped), Enter, then Down to "Show
    // Disk Icon" (rows 2 to 6, then 8).
    const std::vector<std::string> to_screen_page = { "F5", "Down", "Down", "Down", "Down",
                                                      "Return" };
    const std::vector<std::string> to_disk_row = { "Down", "Down", "Down", "Down", "Down", "Down" };
    auto shown = [](const std::vector<bool> &mask) { return Count(mask) > 5; };

    std::vector<bool> before, after, restarted;
    {
        krag_test::program_run_c run({ "-iwad", FREEDOOM1 }, PROGRAM, home.Path(), 640, 480);
        grab_s g;
        WaitForTitle(run, &g);
        Press({ "F5" });
        Keep(Grab(), "options_main");
        Press({ "Escape", "Escape" });
        Press(to_screen_page);
        Press(to_disk_row);
        grab_s off = GrabWhen(shown);
        Keep(off, "options_screen_disk_icon_off");
        before = DiskIconValue(off);
        Press({ "Return" });
        grab_s on = GrabWhen([&](const std::vector<bool> &mask) {
            return shown(mask) && mask != before;
        });
        Keep(on, "options_screen_disk_icon_on");
        after = DiskIconValue(on);
        // Out of the pages and the menu: closing it writes the configuration.
        Press({ "Escape", "Escape", "Escape" });
        bool written = false;
        for (int i = 0; i < 100 && !written; i++)
        {
            written = krag_test::ReadFileText(home.Path() + "/KRAG2.cfg").find("/m_diskicon") !=
                      std::string::npos;
            if (!written)
                Sleep(100);
        }
        std::string why;
        krag_test::CloseWindow(TITLE, &why);
        ASSERT_TRUE(run.Ended(30)) << run.Errors();
    }
    std::string cfg = krag_test::ReadFileText(home.Path() + "/KRAG2.cfg");
    bool saved = cfg.find("/m_diskicon\t\"1\"") != std::string::npos;
    printf("KRAG2.cfg %s the disk icon on\n", saved ? "has" : "lacks");
    EXPECT_TRUE(saved) << cfg;

    {
        krag_test::program_run_c run({ "-iwad", FREEDOOM1 }, PROGRAM, home.Path(), 640, 480);
        grab_s g;
        WaitForTitle(run, &g);
        Press(to_screen_page);
        Press(to_disk_row);
        grab_s again = GrabWhen([&](const std::vector<bool> &mask) { return mask == after; });
        Keep(again, "options_screen_after_restart");
        restarted = DiskIconValue(again);
        std::string why;
        krag_test::CloseWindow(TITLE, &why);
        EXPECT_TRUE(run.Ended(30));
    }

    printf("disk icon row: %d value pixels when off, %d when on, %d after the restart\n",
           Count(before), Count(after), Count(restarted));
    EXPECT_GT(Count(before), 5);
    EXPECT_GT(Count(after), 5);
    EXPECT_NE(before, after) << "the row's value changed";
    EXPECT_EQ(after, restarted) << "the row shows the value after the restart";
}

TEST_F(wi_program_options, TheSplashShowsStarsThroughItsLettersThenTheTitle)
{
    krag_test::program_run_c run({ "-iwad", FREEDOOM1, "-showsplash" }, PROGRAM, home.Path(), 640,
                                 480);

    // The window has no title until the splash is over; the splash is
    // black for its first 0.4 s.
    grab_s g;
    std::string why;
    bool lit = false;
    for (int i = 0; i < 600 && !lit && !run.Ended(0); i++)
    {
        lit = krag_test::GrabClassWindow("krag2", &g.rgb, &g.w, &g.h, &why) && g.Lit() > 0;
        if (!lit)
            Sleep(20);
    }
    ASSERT_TRUE(lit) << "the splash never showed\n" << run.Errors();

    // The splash lasts 2.7 s of the program's clock, and a loaded machine
    // may draw few of its frames: frames are taken until one shows the
    // stars through the letters and the logo, or until the splash is over
    // (the window has its title: a frame grabbed then may be a later
    // picture, so it is not counted), and the best frame is checked.
    // The stencil's top band (52 of 200 units) and its gap columns between
    // the letters are black; the letter rows show stars; the logo glows in
    // the bottom band.
    int top_band = 0, letter_rows = 0, gap = 0, logo = 0;
    grab_s best;
    grab_s titled;
    for (int i = 0; i < 2400 && !run.Ended(0); i++)
    {
        if (!krag_test::GrabClassWindow("krag2", &g.rgb, &g.w, &g.h, &why) ||
            krag_test::GrabWindow(TITLE, &titled.rgb, &titled.w, &titled.h, &why))
            break;
        int rows = g.Lit(0, 52 * 480 / 200, 640, 136 * 480 / 200);
        int glow = g.Lit(640 / 6, 480 - 480 / 6 - 15, 640 * 5 / 6, 480 - 480 / 6 + 15);
        if (rows + glow > letter_rows + logo)
        {
            best = g;
            letter_rows = rows;
            logo = glow;
            top_band = g.Lit(0, 0, 640, 52 * 480 / 200);
            gap = g.Lit(81 * 640 / 320, 52 * 480 / 200, 87 * 640 / 320, 136 * 480 / 200);
        }
        if (letter_rows > 500 && logo > 200)
            break;
        Sleep(50);
    }
    ASSERT_EQ(best.w, 640);
    ASSERT_EQ(best.h, 480);
    Keep(best, "splash_stars");
    printf("splash: top band %d lit, letter rows %d lit, gap %d lit, logo %d lit\n", top_band,
           letter_rows, gap, logo);
    EXPECT_EQ(top_band, 0);
    EXPECT_EQ(gap, 0);
    EXPECT_GT(letter_rows, 500);
    EXPECT_GT(logo, 200);

    // Then the start-up runs and the title shows.
    ASSERT_TRUE(run.WaitForLoop(300)) << run.Errors();
    bool title = false;
    for (int i = 0; i < 300 && !title && !run.Ended(0); i++)
    {
        title = krag_test::GrabWindow(TITLE, &g.rgb, &g.w, &g.h, &why) &&
                g.Lit() > g.w * g.h / 2;
        if (!title)
            Sleep(100);
    }
    ASSERT_TRUE(title) << "no title picture\n" << run.Errors();
    Keep(g, "splash_then_title");
    printf("the title shows after the splash\n");
    krag_test::CloseWindow(TITLE, &why);
    EXPECT_TRUE(run.Ended(30));
}
}
