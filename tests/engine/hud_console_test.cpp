// The console panel and the frame-rate box on the recording seam: panel
// height and slide, the grid font's cells, the input line, rules, and the
// box in the top-right corner.
#include <gtest/gtest.h>

#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "tests/hud/hud_harness.h"

using namespace hud_test;

extern cvar_c debug_fps;

namespace
{
class HudConsole : public recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        if (IsSkipped())
            return;
        CON_InitConsole();
        CON_Start();
        CON_SetVisible(vs_visible);
        for (int i = 0; i < 12; i++)
            CON_Ticker();
        Rec() = recording_s();
    }
    void TearDown() override
    {
        CON_SetVisible(vs_notvisible);
        debug_fps = 0;
        recorded_test::TearDown();
    }
};

TEST_F(HudConsole, ThePanelHangsFromTheTopWithTheInputLineAtItsBottom)
{
    CON_Printf("hello\n");
    CON_Drawer();
    auto quads = Rec().Of(OP_Quad);
    ASSERT_GE(quads.size(), 2u);
    // 640 wide: 13-pixel glyphs, 9 across, 15-pixel lines; the panel is
    // 15 x (288 / 15 - 1) + 11 - 2 = 279 pixels deep.
    EXPECT_EQ(FNSZ, 13);
    EXPECT_EQ(XMUL, 9);
    EXPECT_EQ(YMUL, 15);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, 480 - 279);
    EXPECT_FLOAT_EQ(quads[0].corners[2].y, 480);
    EXPECT_FLOAT_EQ(quads[0].corners[2].x, 640);

    // '>' (62) is cell (14, 3) of the grid, counted from the top-left.
    const op_s &prompt = quads[1];
    EXPECT_TRUE(prompt.texture && prompt.blend && prompt.alpha_test);
    EXPECT_FLOAT_EQ(prompt.corners[0].x, 0);
    EXPECT_FLOAT_EQ(prompt.corners[0].y, 201 + 3);
    EXPECT_FLOAT_EQ(prompt.corners[2].x, 13);
    EXPECT_FLOAT_EQ(prompt.corners[0].s, 14 / 16.0f);
    EXPECT_FLOAT_EQ(prompt.corners[2].s, 15 / 16.0f);
    EXPECT_FLOAT_EQ(prompt.corners[0].t, 12 / 16.0f);
    EXPECT_FLOAT_EQ(prompt.corners[2].t, 13 / 16.0f);
    EXPECT_FLOAT_EQ(prompt.corners[0].g, 0x18 / 255.0f);

    // The newest line sits a line and a half above the input line.
    bool found = false;
    for (const op_s &q : quads)
        if (q.corners[0].y == 204 + 15 + 7 && q.corners[0].x == 0)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_FALSE(Rec().AnyCapOn());
}

TEST_F(HudConsole, RulesAreOnePixelHighAndAClosedConsoleDrawsNothing)
{
    CON_MessageColor(0x00FF00);
    CON_Printf("%s\n", std::string(50, '-').c_str());
    CON_Drawer();
    bool rule = false;
    for (const op_s &q : Rec().Of(OP_Quad))
        if (!q.texture && q.corners[2].y - q.corners[0].y == 1 && q.corners[2].x == 639)
            rule = q.corners[0].g == 1.0f;
    EXPECT_TRUE(rule);

    CON_SetVisible(vs_notvisible);
    for (int i = 0; i < 12; i++)
        CON_Ticker();
    Rec() = recording_s();
    CON_Drawer();
    EXPECT_TRUE(Rec().ops.empty());
}

TEST_F(HudConsole, TheFrameRateBoxSitsInTheTopRightCorner)
{
    CON_ShowFPS();
    EXPECT_TRUE(Rec().ops.empty());
    debug_fps = 2;
    CON_ShowFPS();
    auto quads = Rec().Of(OP_Quad);
    ASSERT_GE(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 640 - 16 * 9);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, 480 - 3 * 15);
    EXPECT_FLOAT_EQ(quads[0].corners[0].a, 0.5f);
    EXPECT_TRUE(quads[0].blend);
    // "  fps: ..." starts with two spaces: its first cell is a space.
    EXPECT_FLOAT_EQ(quads[1].corners[0].x, 640 - 16 * 9 + 9);
    EXPECT_FLOAT_EQ(quads[1].corners[0].y, 480 - 15 - 7);
}
}
