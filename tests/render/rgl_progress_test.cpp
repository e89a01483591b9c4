// The start-up progress screen under Xvfb, read back from the shown
// buffer: the bars where their sections put them at two screen widths,
// their fills at 0, 50 and 100 percent, the node bar fading after building
// and gone 52 tics later; the trace of each screen; and the built-in
// pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "src/render/r_main.h"
#include "src/render/r_progress.h"
#include "src/system/i_system.h"
#include "tests/render/gl_fixture.h"

using krag_test::rgb_t;

namespace
{
int fake_now = 1000;
int FakeTime()
{
    return fake_now;
}

const rgb_t BLUE = { 102, 153, 255 };
const rgb_t RED = { 255, 51, 25 };
const rgb_t GREY = { 153, 153, 153 };
const rgb_t BLACK = { 0, 0, 0 };

class rgl_progress : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        R_SetClock(FakeTime);
        fake_now = 1000;
    }
    void TearDown() override
    {
        R_SetClock(nullptr);
        gl_window_test::TearDown();
    }

    // The bars' middle rows: the start-up bar's below the logo (30) and
    // caption (27 + 20); the node section starts 40 below the start-up
    // section's 50 rows of bar, and its bar sits below its pictures (36
    // and 19 + 20).
    static int MainBarY() { return SCREENHEIGHT - 20 - 30 - 47 - 35; }
    static int NodeBarY() { return MainBarY() - 50 - 40 - 36 - 39; }
    static int FillEnd(int perc) { return 24 + perc * (SCREENWIDTH - 88) / 100; }
};

TEST_F(rgl_progress, TheStartupBarFillsByItsPercentage)
{
    for (int width : { 640, 800 })
    {
        if (width != SCREENWIDTH)
            OpenWindow(width, width * 3 / 4);
        for (int perc : { 0, 50, 100 })
        {
            RGL_DrawProgress(perc, -1);
            krag_test::shown_frame_s shown = Shown();
            auto Shown = [&](int x, int y) { return shown.At(x, y); };
            int y = MainBarY();
            std::string where = std::to_string(width) + " wide at " + std::to_string(perc);

            EXPECT_TRUE(Near(Shown(21, y), GREY)) << where << " " << Shown(21, y);
            EXPECT_TRUE(Near(Shown(SCREENWIDTH - 61, y), GREY)) << where;
            EXPECT_TRUE(Near(Shown(SCREENWIDTH - 59, y), BLACK)) << where;
            EXPECT_TRUE(Near(Shown(23, y), BLACK)) << where;
            // A full bar ends at W - 64, inside the black edge.
            EXPECT_TRUE(Near(Shown(SCREENWIDTH - 63, y), BLACK)) << where;
            if (perc > 0)
            {
                EXPECT_TRUE(Near(Shown(25, y), BLUE)) << where << " " << Shown(25, y);
                EXPECT_TRUE(Near(Shown(FillEnd(perc) - 1, y), BLUE)) << where;
                EXPECT_TRUE(Near(Shown(FillEnd(perc) + 1, y), BLACK)) << where;
            }
            else
                EXPECT_TRUE(Near(Shown(25, y), BLACK)) << where;

            // No node bar, and the frame's top and bottom where they belong.
            EXPECT_TRUE(Near(Shown(100, NodeBarY()), BLACK)) << where;
            EXPECT_TRUE(Near(Shown(100, y + 14), GREY)) << where;
            EXPECT_TRUE(Near(Shown(100, y + 16), BLACK)) << where;
        }
    }
    EXPECT_EQ(FillEnd(100), SCREENWIDTH - 64);
}

TEST_F(rgl_progress, TheNodeBarShowsWhileBuildingThenFades)
{
    RGL_DrawProgress(40, 80);
    krag_test::shown_frame_s f = Shown();
    EXPECT_TRUE(Near(f.At(FillEnd(80) - 1, NodeBarY()), RED)) << f.At(FillEnd(80) - 1, NodeBarY());
    EXPECT_TRUE(Near(f.At(FillEnd(80) + 1, NodeBarY()), BLACK));
    EXPECT_TRUE(Near(f.At(FillEnd(40) - 1, MainBarY()), BLUE));

    // Building has ended: full, at the opacity the time since allows.
    fake_now += 26;
    RGL_DrawProgress(50, -1);
    f = Shown();
    // Half opacity: the fill over the half-dark inside over the half-grey
    // frame over black.
    rgb_t half = f.At(FillEnd(100) - 1, NodeBarY());
    EXPECT_TRUE(Near(half, { 147, 45, 32 }, 3)) << half;
    rgb_t frame = f.At(21, NodeBarY());
    EXPECT_TRUE(Near(frame, { 76, 76, 76 }, 4)) << frame;

    fake_now += 26;
    RGL_DrawProgress(50, -1);
    f = Shown();
    EXPECT_TRUE(Near(f.At(FillEnd(100) - 1, NodeBarY()), BLACK));
    EXPECT_TRUE(Near(f.At(21, NodeBarY()), BLACK));

    // Once faded it stays away, and a new build brings it back.
    RGL_DrawProgress(60, -1);
    EXPECT_TRUE(Near(Shown().At(21, NodeBarY()), BLACK));
    RGL_DrawProgress(60, 0);
    f = Shown();
    EXPECT_TRUE(Near(f.At(21, NodeBarY()), GREY));
    EXPECT_TRUE(Near(f.At(25, NodeBarY()), BLACK));
}

TEST_F(rgl_progress, ThePicturesSitAboveTheirBars)
{
    RGL_DrawProgress(10, 10);
    krag_test::shown_frame_s f = Shown();
    // Somewhere in each picture's rectangle the lettering is bright.
    auto bright_in = [&](int x1, int y1, int w, int h) {
        for (int y = y1; y < y1 + h; y++)
            for (int x = x1; x < x1 + w; x++)
                if (f.At(x, y).r > 150)
                    return true;
        return false;
    };
    int top = SCREENHEIGHT - 20;
    EXPECT_TRUE(bright_in(20, top - 30, 124, 30));
    EXPECT_TRUE(bright_in(20, top - 30 - 47, 216, 27));
    int node_top = MainBarY() - 15 - 40;
    EXPECT_TRUE(bright_in(20, node_top - 36, 100, 36));
    EXPECT_TRUE(bright_in(20, node_top - 36 - 39, 264, 19));
    // Nothing is drawn left of the margin.
    EXPECT_FALSE(bright_in(0, 0, 19, SCREENHEIGHT));
}

// Each drawn screen is traced in the debug file; a player's terminal, which
// shows what the console shows, gets none of it.
TEST_F(rgl_progress, EachScreenIsTracedInTheDebugFileAlone)
{
    FILE *saved = debugfile;
    debugfile = tmpfile();
    ASSERT_TRUE(debugfile);
    testing::internal::CaptureStdout();
    RGL_DrawProgress(40, 80);
    RGL_DrawProgress(41, -1);
    std::string shown = testing::internal::GetCapturedStdout();

    std::string traced(256, '\0');
    rewind(debugfile);
    traced.resize(fread(&traced[0], 1, traced.size(), debugfile));
    fclose(debugfile);
    debugfile = saved;
    EXPECT_EQ(traced, "Drawing progress 40 80\nDrawing progress 41 -1\n");
    EXPECT_EQ(shown, "");
}

TEST(rgl_logos, EveryPictureUnpacksToItsSizeAndIsNoBlankBox)
{
    struct
    {
        const unsigned char *(*get)(int *, int *);
        int w, h;
    } rows[] = {
        { RGL_LogoImage, 124, 30 },
        { RGL_InitImage, 216, 27 },
        { RGL_NodixImage, 100, 36 },
        { RGL_BuildImage, 264, 19 },
    };
    for (const auto &row : rows)
    {
        int w = 0, h = 0;
        const unsigned char *pixels = row.get(&w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, row.w);
        EXPECT_EQ(h, row.h);
        EXPECT_EQ(row.get(&w, &h), pixels) << "unpacked once";

        std::set<int> values;
        int dark = 0, bright = 0;
        for (int i = 0; i < w * h; i++)
        {
            values.insert(pixels[i]);
            dark += pixels[i] < 16;
            bright += pixels[i] > 180;
        }
        // Lettering on black with smooth edges and shading.
        EXPECT_GT(dark, w * h / 3) << row.w;
        EXPECT_GT(bright, w * h / 50) << row.w;
        EXPECT_GT(values.size(), 16u) << row.w;
    }
}
}
