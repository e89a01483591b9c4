// The 2D layer on the recording seam: the drawing area of each screen
// shape, rounding of image sides, rejection before any texture is asked
// for, the opacity rule, tiles, tinting, text lines, boxes, lines and the
// scissor stack.
#include <gtest/gtest.h>

#include <cmath>

#include "src/engine/e_main.h"
#include "src/hud/hu_font.h"
#include "tests/hud/hud_harness.h"
#include "tests/support/fatal.h"

using namespace hud_test;

namespace
{
// The screen cases need nothing beyond the base fixture: each test sets its own screen size and
// calls HUD_FrameSetup again before it reads the area.
class HudArea : public recorded_test
{
};

TEST_F(HudArea, ScreenShapesGiveTheirPillarOrLetterBox)
{
    struct
    {
        int w, h;
        const char *aspect;
        int split;
        // y is the area's top edge measured upward from the window's bottom, so a letter box gives
        // (window height + area height) / 2. For the 0.1 case the shape is held to 0.2, the height
        // comes to 108 and y to (720 + 108) / 2 = 414.
        float pixel_aspect, x, y, width, height;
    } cases[] = {
        // a hair too wide for the window: letter-boxed
        {1024, 768, "1.333", 0, 0.99975f, 0, 767.92f, 1024, 767.84f},
        {1280, 720, "1.777", 0, 0.99956f, 159.8f, 720, 960.4f, 720},
        {1280, 720, "1.333", 0, 0.74981f, 0, 719.93f, 1280, 719.85f},
        // the monitor's shape is held to 0.2 .. 5
        {1280, 720, "0.1", 0, 0.1125f, 0, 414.0f, 1280, 108.0f},
        {1280, 720, "9.0", 0, 2.8125f, 469.34f, 720, 341.32f, 720},
        {1024, 768, "1.333", 1, 0.99975f, 0, 767.92f, 504, 767.84f},
        {1024, 768, "1.333", 2, 0.99975f, 512, 767.92f, 504, 767.84f},
    };
    for (const auto &c : cases)
    {
        SetScreen(c.w, c.h, true, c.aspect);
        // In the split cases each half of 1024 is 512 wide and its area takes 504 of it, starting
        // at 0 or 512, so 8 pixels stay free to the right of each.
        HUD_FrameSetup(c.split);
        hud_area_s a = HUD_GetArea();
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " aspect " << c.aspect << " split "
                                        << c.split);
        EXPECT_NEAR(pixel_aspect, c.pixel_aspect, 1e-4);
        EXPECT_NEAR(a.x, c.x, 0.1);
        EXPECT_NEAR(a.y, c.y, 0.1);
        EXPECT_NEAR(a.w, c.width, 0.1);
        EXPECT_NEAR(a.h, c.height, 0.1);
    }
}

// With no desktop size to divide by, the window's 1280 / 720 serves: 1.777 / 1.7778 is 0.99956,
// the same shape and the same 159.8 bar as in full screen.
TEST_F(HudArea, AWindowWithoutAKnownDesktopUsesItsOwnSize)
{
    SetScreen(1280, 720, false, "1.777");
    HUD_FrameSetup(0);
    EXPECT_NEAR(pixel_aspect, 0.99956f, 1e-4);
    EXPECT_NEAR(HUD_GetArea().x, 159.8f, 0.1);
}

// The coordinate system and the opacity are changed between two frame setups, and the second must
// start afresh. The cast stands at the area's middle, 170 units down in a system 200 high: one
// unit is 720 / 200 = 3.6 pixels, so y is 720 - 612 = 108 from the window's bottom.
TEST_F(HudArea, CastPositionAndAFreshStateEachFrame)
{
    SetScreen(1280, 720, true, "1.777");
    HUD_FrameSetup(0);
    HUD_SetCoordSys(640, 400);
    HUD_SetAlpha(0.3f);
    HUD_FrameSetup(0);
    EXPECT_EQ(HUD_GetAlpha(), 1.0f);
    float x, y, sx, sy;
    HUD_GetCastPosition(&x, &y, &sx, &sy);
    EXPECT_NEAR(x, 159.8f + 480.2f, 0.2);
    EXPECT_NEAR(y, 720 - 170 * 3.6f, 0.01);
    EXPECT_NEAR(sy, 3.6f, 1e-4);
    // The horizontal scale is divided by the pixel shape, so that a figure keeps its proportions
    // on pixels that are not square.
    EXPECT_NEAR(sx, 3.6f / 0.99956f, 1e-3);
}

class HudPrimitives : public recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the HUD is used without its world.
        if (IsSkipped())
            return;
        // At 640x480 the area is the window's width exactly (0 .. 640), so
        // one virtual unit of a 640-wide system is one pixel across.
        HUD_SetCoordSys(640, 480);
        // Clearing comes last, so that the tests count only their own requests.
        Rec() = recording_s();
    }
};

// The wanted right sides agree with adding 0.25 and then taking the nearest pixel: 20.2 gives
// 20.45 and 20, 20.3 gives 20.55 and 21. Left sides go to the nearest pixel without a bias.
TEST_F(HudPrimitives, SidesRoundNearAndFarWithTheirBias)
{
    test_image_s img(16, 16, 16, 16);
    struct
    {
        float left, right;
        int want_left, want_right;
    } cases[] = {
        {10.0f, 20.2f, 10, 20},   // a right side at .2 stays
        {10.0f, 20.3f, 10, 21},   // at .3 it takes the pixel
        {10.49f, 30, 10, 30},     // left and bottom sides: the nearest pixel
        {10.5f, 30, 11, 30},
        {-10.5f, -0.2f, -11, 0},  // negatives: halves away from zero, bias from -0.25
        {-10.4f, -0.3f, -10, 0},
        {-10.4f, 1.3f, -10, 2},
    };
    for (const auto &c : cases)
    {
        Rec() = recording_s();
        // The right side reaches the layer as left plus width and may differ from the table by a
        // float's rounding, so the cases keep clear of the exact .25 threshold.
        HUD_StretchImage(c.left, 100, c.right - c.left, 50, &img);
        auto quads = Rec().Of(OP_Quad);
        ASSERT_EQ(quads.size(), 1u) << c.left << " .. " << c.right;
        EXPECT_EQ(quads[0].corners[0].x, c.want_left) << c.left;
        EXPECT_EQ(quads[0].corners[1].x, c.want_right) << c.right;
    }
}

// An empty recording shows that neither a texture nor a quad was requested. The last two cases are
// values that have no pixel position as an int, so they must be turned away while still floats.
TEST_F(HudPrimitives, OffScreenAndEmptyImagesAskForNoTexture)
{
    test_image_s img(16, 16, 16, 16);
    struct
    {
        const char *what;
        float x, y, w, h;
    } cases[] = {
        {"left of the window", -40, 100, 30, 30},
        {"right of it", 650, 100, 30, 30},
        {"above it", 100, -60, 30, 30},
        {"below it", 100, 500, 30, 30},
        {"no width", 100, 100, 0, 30},
        {"no height", 100, 100, 30, 0},
        {"inside out", 100, 100, -30, 30},
        {"far beyond the window", 1e20f, 100, 30, 30},
        {"not a number", NAN, 100, 30, 30},
    };
    for (const auto &c : cases)
    {
        Rec() = recording_s();
        HUD_StretchImage(c.x, c.y, c.w, c.h, &img);
        HUD_TileImage(c.x, c.y, c.w, c.h, &img);
        EXPECT_TRUE(Rec().ops.empty()) << c.what;
    }
    // Touching the window's side still draws.
    HUD_StretchImage(-30, 100, 30.3f, 30, &img);
    // The right side lies at 0.3, which the far-side bias rounds to 1, so one column of pixels is
    // left in the window.
    EXPECT_EQ(Rec().Of(OP_Texture).size(), 1u);
}

// Where the alpha test has a reference it is 0.66 times the opacity: 0.5 gives 0.33. At 0.05 that
// would be 0.033, but the reference stays 0. A solid image at 0.99 still counts as opaque for the
// state, though its corners carry 0.99.
TEST_F(HudPrimitives, OpacityDecidesAlphaTestAndBlending)
{
    struct
    {
        float alpha;
        int opacity;
        bool test, blend;
        float ref;
    } cases[] = {
        {1.0f, OPAC_Solid, false, false, 0},
        {0.99f, OPAC_Solid, false, false, 0},
        {0.5f, OPAC_Solid, true, true, 0.33f},
        {1.0f, OPAC_Masked, true, false, 0.66f},
        {0.5f, OPAC_Masked, true, true, 0.33f},
        // faint: the default function passes anything not clear
        {0.05f, OPAC_Masked, true, true, 0},
        {1.0f, OPAC_Complex, true, true, 0},
        {0.5f, OPAC_Complex, true, true, 0},
    };
    for (const auto &c : cases)
    {
        test_image_s img(16, 16, 16, 16, c.opacity);
        Rec() = recording_s();
        HUD_SetAlpha(c.alpha);
        HUD_DrawImage(100, 100, &img);
        auto quads = Rec().Of(OP_Quad);
        ASSERT_EQ(quads.size(), 1u);
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " opacity " << c.opacity);
        EXPECT_TRUE(quads[0].texture);
        // The quad holds the state as it was when drawn, while Rec() itself holds the state as it
        // is now. The two are compared separately, because the second must be back at its
        // defaults.
        EXPECT_EQ(quads[0].alpha_test, c.test);
        EXPECT_EQ(quads[0].blend, c.blend);
        EXPECT_NEAR(quads[0].alpha_ref, c.ref, 1e-5);
        EXPECT_FLOAT_EQ(quads[0].corners[0].a, c.alpha);
        // Everything is put back for whoever draws next.
        EXPECT_FALSE(Rec().AnyCapOn());
        EXPECT_EQ(Rec().alpha_ref, 0);
    }
    HUD_SetAlpha(1.0f);
}

// Corners run bottom-left, bottom-right, top-right, top-left, with y growing upward in the window
// and downward in HUD units. The right side is 100 - 4 = 96 and the left 96 - 40 = 56; the bottom
// is at unit 98 and the top at 78.
TEST_F(HudPrimitives, ImagesTakeAlignmentOffsetsAndTheirTextureShare)
{
    test_image_s img(20, 10, 32, 16, OPAC_Solid, 4, 2);
    HUD_SetAlignment(1, 1);
    HUD_SetScale(2.0f);
    HUD_DrawImage(100, 100, &img);
    HUD_SetAlignment();
    HUD_SetScale();

    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    // 40 x 20 drawn, right-bottom aligned at (100, 100), offsets not scaled.
    EXPECT_EQ(quads[0].corners[0].x, 100 - 40 - 4);
    EXPECT_EQ(quads[0].corners[1].x, 100 - 4);
    hud_area_s a = HUD_GetArea();
    float scale_y = a.h / 480;
    EXPECT_NEAR(quads[0].corners[0].y, a.y - (100 - 2) * scale_y, 1.0);
    EXPECT_NEAR(quads[0].corners[2].y, a.y - (100 - 20 - 2) * scale_y, 1.0);
    EXPECT_FLOAT_EQ(quads[0].corners[0].s, 0);
    // The picture fills only 20 of the texture's 32 columns and 10 of its 16 rows, so both
    // coordinates end at 0.625, not at 1.
    EXPECT_FLOAT_EQ(quads[0].corners[2].s, 20.0f / 32);
    EXPECT_FLOAT_EQ(quads[0].corners[0].t, 0);
    EXPECT_FLOAT_EQ(quads[0].corners[2].t, 10.0f / 16);
}

// Offsets are in texture pixels and shift both ends alike: s runs from 8 / 64 to (8 + 128) / 64,
// two repeats, and the y offset is subtracted, from -4 / 64 to 60 / 64.
TEST_F(HudPrimitives, TilesRepeatFromTheirOffsets)
{
    test_image_s img(64, 64, 64, 64);
    HUD_TileImage(0, 0, 128, 64, &img, 8, 4);
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    const hud_corner_s *c = quads[0].corners;
    EXPECT_FLOAT_EQ(c[0].s, 8.0f / 64);
    EXPECT_FLOAT_EQ(c[1].s, 136.0f / 64);
    EXPECT_FLOAT_EQ(c[0].t, -4.0f / 64);
    EXPECT_FLOAT_EQ(c[2].t, 60.0f / 64);
    // A tile is the texture's whole size times the scales.
    Rec() = recording_s();
    test_image_s half(48, 48, 64, 64);
    half.scale_x = 0.5f;
    HUD_SetScale(2.0f);
    HUD_TileImage(0, 0, 128, 64, &half);
    HUD_SetScale();
    // One tile is 64 * 0.5 * 2 = 64 units wide, so 128 units hold two. Counting from the picture's
    // own 48 columns would give 2.67.
    EXPECT_FLOAT_EQ(Rec().Of(OP_Quad)[0].corners[1].s, 2.0f);
}

// A colour is applied by multiplying the corners into a whitened copy of the glyph. Black is a
// real colour here and must not be taken for HUD_NO_COLOUR.
TEST_F(HudPrimitives, CharactersAreTintedThroughTheWhitenedTexture)
{
    test_image_s img(8, 8, 8, 8, OPAC_Masked);
    struct
    {
        unsigned colour;
        bool whitened;
        float r, g, b;
    } cases[] = {
        {HUD_NO_COLOUR, false, 1, 1, 1},
        {0xFF8000, true, 1, 128 / 255.0f, 0},
        {0x000000, true, 0, 0, 0},
    };
    // Were this map null, the check below could not tell a whitened glyph from a plain one.
    ASSERT_NE(font_whiten_map, nullptr);
    for (const auto &c : cases)
    {
        Rec() = recording_s();
        HUD_SetTextColor(c.colour);
        HUD_DrawChar(50, 50, &img);
        auto tex = Rec().Of(OP_Texture);
        auto quads = Rec().Of(OP_Quad);
        ASSERT_EQ(tex.size(), 1u);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(tex[0].colmap, c.whitened ? font_whiten_map : nullptr) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(quads[0].corners[0].r, c.r);
        EXPECT_FLOAT_EQ(quads[0].corners[0].g, c.g);
        EXPECT_FLOAT_EQ(quads[0].corners[0].b, c.b);
    }
    HUD_SetTextColor();
    // The raw image takes the same choice, else its palette remap.
    Rec() = recording_s();
    // Only the address matters: the recorder keeps the pointer and the test compares it.
    const colourmap_c *remap = reinterpret_cast<const colourmap_c *>(&img);
    HUD_RawImage(0, 0, 10, 10, &img, 0, 0, 1, 1, 1.0f, HUD_NO_COLOUR, remap);
    HUD_RawImage(0, 0, 10, 10, &img, 0, 0, 1, 1, 1.0f, 0x00FF00, remap);
    auto tex = Rec().Of(OP_Texture);
    ASSERT_EQ(tex.size(), 2u);
    EXPECT_EQ(tex[0].colmap, remap);
    EXPECT_EQ(tex[1].colmap, font_whiten_map);
}

TEST_F(HudPrimitives, TextLinesStepByNominalHeightAndEmptyLinesDrawNothing)
{
    HUD_SetCoordSys(320, 200);
    font_c *font = HUD_GetFont();
    ASSERT_NE(font, nullptr);
    float step = font->NominalHeight() + 2.0f;

    HUD_DrawText(100, 50, "A\n\nA");
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 2u);
    hud_area_s a = HUD_GetArea();
    // The empty line draws no quad but still takes its step, so the two letters stand two steps
    // apart.
    float pixels = 2 * step * a.h / 200;
    EXPECT_NEAR(quads[0].corners[2].y - quads[1].corners[2].y, pixels, 1.0);
    EXPECT_EQ(quads[0].corners[0].x, quads[1].corners[0].x);

    // Centred both ways: the block's middle and each line's middle.
    Rec() = recording_s();
    HUD_SetAlignment(0, 0);
    HUD_DrawText(160, 100, "AA");
    HUD_SetAlignment();
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 2u);
    float mid_x = (quads[0].corners[0].x + quads[1].corners[1].x) / 2;
    EXPECT_NEAR(mid_x, a.x + 160 * a.w / 320, 1.5);
    // The gap of 2 lies between lines only: two lines have one gap.
    EXPECT_EQ(HUD_StringHeight("a\nb"), 2 * font->NominalHeight() + 2);
}

TEST_F(HudPrimitives, BoxesCoverTheirCornersAndTheWholeWindowBox)
{
    HUD_SetCoordSys(320, 200);
    SetScreen(1280, 720, true, "1.777");
    HUD_FrameSetup(0);
    Rec() = recording_s();

    HUD_SolidBox(0, 0, 320, 200, 0x102030);
    // This box stays inside the area and is neither widened nor rounded: its left side is 159.8 +
    // 10 * 960.4 / 320, about 189.8.
    HUD_SolidBox(10, 20, 110, 70, 0xFFFFFF);
    auto quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 2u);
    // The box over the whole area paints the pillar-box bars too.
    EXPECT_EQ(quads[0].corners[0].x, 0);
    EXPECT_EQ(quads[0].corners[0].y, 0);
    EXPECT_EQ(quads[0].corners[2].x, 1280);
    EXPECT_EQ(quads[0].corners[2].y, 720);
    EXPECT_FALSE(quads[0].blend);
    hud_area_s a = HUD_GetArea();
    EXPECT_FLOAT_EQ(quads[1].corners[0].x, a.x + 10 * a.w / 320);
    EXPECT_FLOAT_EQ(quads[1].corners[2].y, a.y - 20 * a.h / 200);
    EXPECT_FLOAT_EQ(quads[1].corners[0].y, a.y - 70 * a.h / 200);

    // Translucent boxes blend; a thin box is four strips two pixels wide.
    Rec() = recording_s();
    HUD_SetAlpha(0.5f);
    HUD_ThinBox(10, 20, 110, 70, 0xFF0000);
    HUD_SetAlpha();
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 4u);
    for (const op_s &q : quads)
        EXPECT_TRUE(q.blend);
    EXPECT_FLOAT_EQ(quads[0].corners[1].x - quads[0].corners[0].x, 2);
    EXPECT_FALSE(Rec().AnyCapOn());

    // Gradient corners: top-left, bottom-left, top-right, bottom-right.
    Rec() = recording_s();
    // The colour order differs from the corner order: colours 0, 1, 2, 3 belong to corners 3, 0,
    // 2, 1.
    const unsigned cols[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    HUD_GradientBox(10, 20, 110, 70, cols);
    quads = Rec().Of(OP_Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].corners[0].g, 1);  // bottom-left
    EXPECT_EQ(quads[0].corners[1].b + quads[0].corners[1].r, 2);  // bottom-right white
    EXPECT_EQ(quads[0].corners[2].b, 1);  // top-right
    EXPECT_EQ(quads[0].corners[3].r, 1);  // top-left
}

// Position and shift are cut to whole pixels separately: 10.7 and 3.6 give 10 + 3 = 13, where
// their sum would give 14. The area is a hair under 480 high, so the vertical shift of 2 units
// comes to 1 pixel.
TEST_F(HudPrimitives, LinesShiftInWholePixelsAndPutTheStateBack)
{
    HUD_SolidLine(10.7f, 20.2f, 100, 200, 0x00FF00, true, true, 3.6f, 2.0f);
    auto lines = Rec().Of(OP_Line);
    ASSERT_EQ(lines.size(), 1u);
    hud_area_s a = HUD_GetArea();
    EXPECT_EQ(lines[0].corners[0].x, 10 + 3);
    EXPECT_EQ(lines[0].corners[0].y, (int)(a.y - 20.2f * a.h / 480) + (int)(2.0f * a.h / 480));
    EXPECT_FLOAT_EQ(lines[0].line_width, 1.5f);
    EXPECT_TRUE(lines[0].smooth);
    EXPECT_TRUE(lines[0].blend);
    EXPECT_FALSE(Rec().AnyCapOn());
    EXPECT_EQ(Rec().line_width, 1.0f);
}

TEST_F(HudPrimitives, ScissorBoxesNestAndAMissedBoxIsEmpty)
{
    // With no box pushed everything passes, even a region far outside the window.
    EXPECT_TRUE(HUD_ScissorTest(-1000, -1000, -900, -900));

    HUD_PushScissor(100, 100, 300, 200);
    HUD_PushScissor(200, 150, 400, 400);
    HUD_PushScissor(500, 0, 600, 50);
    auto boxes = Rec().Of(OP_Scissor);
    ASSERT_EQ(boxes.size(), 3u);
    hud_area_s a = HUD_GetArea();
    // Scissor boxes are given by their lower-left corner with y upward, so the box's origin comes
    // from the larger HUD y, 200, and its height is top minus bottom.
    int top = (int)std::lround(a.y - 100 * a.h / 480);
    int bottom = (int)std::lround(a.y - 200 * a.h / 480);
    int bottom2 = (int)std::lround(a.y - 200 * a.h / 480);
    EXPECT_EQ(boxes[0].box[0], 100);
    EXPECT_EQ(boxes[0].box[1], bottom);
    EXPECT_EQ(boxes[0].box[2], 200);
    EXPECT_EQ(boxes[0].box[3], top - bottom);
    EXPECT_TRUE(boxes[0].scissor);
    // The second is cut to the first.
    EXPECT_EQ(boxes[1].box[0], 200);
    EXPECT_EQ(boxes[1].box[1], bottom2);
    EXPECT_EQ(boxes[1].box[2], 100);
    // The third misses the second: nothing passes, nothing overlaps it.
    EXPECT_TRUE(boxes[2].box[2] == 0 || boxes[2].box[3] == 0);
    EXPECT_FALSE(HUD_ScissorTest(0, 0, 640, 480));
    // A view under it draws nothing.
    HUD_RenderWorld(0, 0, 640, 480, reinterpret_cast<mobj_s *>(&a));
    // Three pushes, then the view's own push and the pop that sends the box beneath it again, make
    // five.
    EXPECT_EQ(Rec().Of(OP_Scissor).size(), 5u);
    EXPECT_TRUE(Rec().Of(OP_World).empty());

    HUD_PopScissor();
    EXPECT_TRUE(HUD_ScissorTest(250, 160, 260, 170));
    EXPECT_TRUE(HUD_ScissorTest(400, 170, 300, 160));  // touching, corners swapped
    EXPECT_FALSE(HUD_ScissorTest(450, 160, 460, 170));
    HUD_PopScissor();
    boxes = Rec().Of(OP_Scissor);
    // Each of the two pops sends the uncovered box again, which adds two to the five.
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[5].box[0], 200);  // the second again
    EXPECT_EQ(boxes[6].box[0], 100);  // the first again
    HUD_PopScissor();
    EXPECT_FALSE(Rec().caps[HGL_Scissor]);
}

TEST_F(HudPrimitives, ExpandedScissorsSpanTheWindowAndEmptyViewsDrawNothing)
{
    SetScreen(1280, 720, true, "1.777");
    // The setup also puts back the 320 x 200 system, in which the boxes below are given.
    HUD_FrameSetup(0);
    Rec() = recording_s();
    // The last argument asks for widening: a box across the full 320 units then reaches from 0 to
    // 1280, and without it keeps to the area, 160 .. 1120.
    HUD_PushScissor(0, 0, 320, 168, true);
    HUD_PushScissor(0, 0, 320, 100, false);
    auto boxes = Rec().Of(OP_Scissor);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].box[0], 0);
    EXPECT_EQ(boxes[0].box[2], 1280);
    EXPECT_EQ(boxes[1].box[0], 160);
    EXPECT_EQ(boxes[1].box[2], 960);
    HUD_PopScissor();
    HUD_PopScissor();

    // The view over the bar is widened to the window, in its own box.
    Rec() = recording_s();
    mobj_s *camera = reinterpret_cast<mobj_s *>(&boxes);
    HUD_RenderWorld(0, 0, 320, 168, camera);
    auto views = Rec().Of(OP_World);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].box[0], 0);
    EXPECT_EQ(views[0].box[2], 1280);
    // 168 units are 604.8 pixels, rounded to 605, and the view hangs from the window's top.
    EXPECT_EQ(views[0].box[1], 720 - 605);
    EXPECT_EQ(views[0].box[3], 605);
    EXPECT_FALSE(views[0].full_height);
    EXPECT_NEAR(views[0].expand, 1280 / 960.4f, 1e-3);
    EXPECT_EQ(views[0].camera, camera);
    EXPECT_FALSE(Rec().caps[HGL_Scissor]);
    // In a split half it stays in its half.
    splitscreen_mode = true;
    HUD_FrameSetup(2);
    Rec() = recording_s();
    HUD_RenderWorld(0, 0, 320, 200, camera);
    // The flag is global and TearDown does not reset it, so it goes back before an ASSERT can
    // leave the test early.
    splitscreen_mode = false;
    views = Rec().Of(OP_World);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].full_height);
    EXPECT_NEAR(views[0].box[0], 159.8f + 480.2f, 1);
    EXPECT_NEAR(views[0].expand, 1.0f, 0.01f);

    // Zero and negative sizes reach neither the scissor nor the renderer.
    Rec() = recording_s();
    // The arguments are two corners, not a corner and a size: this one has no width, the next a
    // height of -5.
    HUD_RenderWorld(10, 10, 10, 100, camera);
    HUD_RenderWorld(10, 10, 100, 5, camera);
    EXPECT_TRUE(Rec().ops.empty());
}

// Ten pushes fit and the eleventh fails. The second check needs an empty stack, so it relies on
// the pushes of the first not staying in this process.
TEST_F(HudPrimitives, TheStackHoldsTenBoxes)
{
    KRAG_EXPECT_FATAL(
        {
            for (int i = 0; i < 11; i++)
                HUD_PushScissor(0, 0, 100, 100);
        },
        "Assertion 'sci_stack_top < MAX_SCISSOR_STACK' failed");
    KRAG_EXPECT_FATAL(HUD_PopScissor(), "Assertion 'sci_stack_top > 0' failed");
}
}
