// Screen wipes driven by the renderer's clock: a pure red old screen over
// a pure blue new one, and how much of the old one still shows after 0,
// 10, 20 and 41 tics, effect by effect; the 6-tic step cap, the end after
// 40 tics, the melt's columns. With KRAG_RENDER_DUMP naming a directory,
// each effect's frame at tic 10 is written there as a PNG for a person to
// look at (else into the test's temporary directory).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "src/system/i_video.h"
#include "src/render/r_main.h"
#include "src/render/r_wipe.h"
#include "tests/support/render_view.h"

namespace
{
constexpr int WIDTH = 320, HEIGHT = 200;

int fake_now = 0;
int FakeClock()
{
    return fake_now;
}

struct region_s
{
    int x1, y1, x2, y2;  // window pixels, y up
};

class wipe : public testing::Test
{
protected:
    void SetUp() override
    {
        krag_test::OpenRenderWindow(WIDTH, HEIGHT);
        R_SetClock(FakeClock);
    }
    void TearDown() override
    {
        RGL_StopWipe();
        R_SetClock(nullptr);
        krag_test::CloseRenderWindow();
    }

    void Start(int effect)
    {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RGL_InitWipe(0, effect);
        fake_now = 1000;
    }

    // One frame of the new (blue) screen with the wipe over it, at the
    // given clock time; whether the wipe said it was over.
    bool Step(int now)
    {
        fake_now = now;
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const bool done = RGL_DoWipe();
        glFinish();
        frame.w = WIDTH;
        frame.h = HEIGHT;
        frame.rgb.resize(size_t(WIDTH) * HEIGHT * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        return done;
    }

    // How much of the old screen shows in the region: its red, 0 to 1.
    double Old(const region_s &r = { 0, 0, WIDTH, HEIGHT }) const
    {
        double sum = 0;
        for (int y = r.y1; y < r.y2; y++)
            for (int x = r.x1; x < r.x2; x++)
                sum += frame.At(x, y).r;
        return sum / (255.0 * (r.x2 - r.x1) * (r.y2 - r.y1));
    }

    void Dump(const std::string &name) const
    {
        const char *dir = std::getenv("KRAG_RENDER_DUMP");
        const std::string path =
            (dir && dir[0] ? std::string(dir) + "/" : testing::TempDir()) + name + ".png";
        EXPECT_TRUE(frame.WritePng(path));
        std::printf("Wrote %s\n", path.c_str());
    }

    krag_test::view_frame_s frame;
};

struct effect_case_s
{
    const char *name;
    int effect;
    // How much of the old screen shows after 10 and 20 tics (-1: only
    // that it is between none and all), within the tolerance.
    double at10, at20, tolerance;
};

const effect_case_s effect_cases[] = {
    { "melt", WIPE_Melt, -1, -1, 0 },
    { "crossfade", WIPE_Crossfade, 0.5, 0, 0.01 },
    { "pixelfade", WIPE_Pixelfade, 0.5, 0.004, 0.02 },
    { "crossfade4", WIPE_Crossfade2, 0.5, 0, 0.01 },
    { "top", WIPE_Top, 0.5, 0, 0.01 },
    { "bottom", WIPE_Bottom, 0.5, 0, 0.01 },
    { "left", WIPE_Left, 0.5, 0, 0.01 },
    { "right", WIPE_Right, 0.5, 0, 0.01 },
    { "spooky", WIPE_Spooky, -1, 0, 0.01 },
    { "doors", WIPE_Doors, -1, 0, 0.01 },
    { "unknown_is_crossfade", 11, 0.5, 0, 0.01 },
};

void PrintTo(const effect_case_s &c, std::ostream *os)
{
    *os << c.name;
}

class wipe_effect : public wipe, public testing::WithParamInterface<effect_case_s>
{
};

TEST_P(wipe_effect, OldScreenVanishesOnTime)
{
    const effect_case_s &c = GetParam();
    Start(c.effect);

    EXPECT_FALSE(Step(1000));
    EXPECT_NEAR(Old(), 1.0, 0.005) << "all of the old screen at first";

    EXPECT_FALSE(Step(1005));
    EXPECT_FALSE(Step(1010));
    const double at10 = Old();
    Dump(std::string("wipe_") + c.name + "_tic10");
    if (c.at10 >= 0)
        EXPECT_NEAR(at10, c.at10, c.tolerance);
    else
    {
        EXPECT_GT(at10, 0.1);
        EXPECT_LT(at10, 0.95);
    }

    EXPECT_FALSE(Step(1015));
    EXPECT_FALSE(Step(1020));
    const double at20 = Old();
    if (c.at20 >= 0)
    {
        EXPECT_NEAR(at20, c.at20, c.tolerance);
    }
    EXPECT_LE(at20, at10);

    for (int t = 1026; t <= 1038; t += 6)
        EXPECT_FALSE(Step(t));
    EXPECT_FALSE(Step(1040)) << "40 tics is not yet over";
    EXPECT_TRUE(Step(1041));
    EXPECT_NEAR(Old(), 0, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Effects, wipe_effect, testing::ValuesIn(effect_cases),
                         [](const testing::TestParamInfo<effect_case_s> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(wipe, SlidesLeaveTheWayTheyAreNamed)
{
    const struct
    {
        int effect;
        region_s old_half, new_half;
    } rows[] = {
        { WIPE_Top, { 0, HEIGHT / 2, WIDTH, HEIGHT }, { 0, 0, WIDTH, HEIGHT / 2 } },
        { WIPE_Bottom, { 0, 0, WIDTH, HEIGHT / 2 }, { 0, HEIGHT / 2, WIDTH, HEIGHT } },
        { WIPE_Left, { 0, 0, WIDTH / 2, HEIGHT }, { WIDTH / 2, 0, WIDTH, HEIGHT } },
        { WIPE_Right, { WIDTH / 2, 0, WIDTH, HEIGHT }, { 0, 0, WIDTH / 2, HEIGHT } },
    };
    for (const auto &row : rows)
    {
        Start(row.effect);
        Step(1000);
        Step(1005);
        Step(1010);
        EXPECT_NEAR(Old(row.old_half), 1, 0.01) << row.effect;
        EXPECT_NEAR(Old(row.new_half), 0, 0.01) << row.effect;
        RGL_StopWipe();
    }
}

TEST_F(wipe, AStepIsAtMostSixTics)
{
    Start(WIPE_Crossfade);
    Step(1000);
    Step(1010);  // ten tics late: counted as six
    EXPECT_NEAR(Old(), 1 - 6 * 0.05, 0.01);
    // A clock running backwards moves nothing.
    Step(1005);
    EXPECT_NEAR(Old(), 1 - 6 * 0.05, 0.01);
}

TEST_F(wipe, NoEffectEndsAtOnce)
{
    Start(WIPE_None);
    EXPECT_TRUE(Step(1000));
    EXPECT_NEAR(Old(), 0, 0.001);
    // Nor is a stopped wipe drawn.
    Start(WIPE_Crossfade);
    RGL_StopWipe();
    EXPECT_TRUE(Step(1000));
}

TEST(wipe_melt, ColumnsFallByTheRules)
{
    std::vector<int> offsets = { -3, 0, 5, 20, 15, 16 };
    R_AdvanceMelt(offsets.data(), int(offsets.size()), 1);
    EXPECT_EQ(offsets, (std::vector<int>{ -2, 1, 11, 28, 31, 24 }));
    R_AdvanceMelt(offsets.data(), int(offsets.size()), 2);
    EXPECT_EQ(offsets, (std::vector<int>{ 0, 7, 31, 44, 47, 40 }));
}

TEST_F(wipe, MeltStartsWithNeighbouringColumnsCloseAbove)
{
    Start(WIPE_Melt);
    const int *offs = R_MeltOffsets();
    for (int i = 0; i < MELT_COLUMNS; i++)
    {
        EXPECT_LE(offs[i], 0) << i;
        EXPECT_GE(offs[i], -15) << i;
        if (i > 0)
        {
            EXPECT_LE(std::abs(offs[i] - offs[i - 1]), 1) << i;
        }
    }
}
}  // namespace
