// The 2D layer on Mesa under Xvfb, read back from the frame buffer at
// 640 x 480 and 1280 x 720: STBAR at (0, 168) against the test's own
// decoding of the lump, the pillar-box bars a whole-area box paints,
// tinted and untinted text, and the console panel.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "src/engine/con_main.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "tests/hud/iwad_pictures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/play_world.h"

namespace
{
// Each test runs once per window size. SetUp loads a world and notes where the 320 x 200 virtual
// area lies in the window. The tests then clear the back buffer, draw through the HUD or console
// calls, and read pixels back to compare them with colours they work out themselves.
class HudPixels : public krag_test::gl_window_test, public testing::WithParamInterface<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        // A skip or a fatal failure leaves only the function it happens in, so the base class's
        // result has to be checked here before a world is loaded.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        V_InitColour();
        W = GetParam().first, H = GetParam().second;
        if (W != 640 || H != 480)
            OpenWindow(W, H);
        // The area depends on the window, so this comes after any reopening; read earlier, it
        // would describe the wrong size.
        HUD_FrameSetup(0);
        area = HUD_GetArea();
    }

    void Clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The window pixel (from the bottom left) at the centre of a virtual
    // point's pixel.
    krag_test::rgb_t AtVirtual(float vx, float vy)
    {
        // Virtual y runs down from the top while window y runs up from the bottom, so y is
        // subtracted from area.y, the area's top edge. With an area 480 high, vy = 100 lies 240
        // pixels below that edge.
        int x = (int)(area.x + vx * area.w / 320);
        int y = (int)(area.y - vy * area.h / 200);
        return Pixel(x, y);
    }

    int W = 640, H = 480;
    hud_area_s area = {};
};

TEST_P(HudPixels, TheStatusBarMatchesItsLump)
{
    hud_test::iwad_pictures_s iwad;
    const hud_test::picture_s &bar = iwad.pics.at("STBAR");
    Clear(0, 0, 0);
    HUD_DrawImage(0, 168, W_ImageLookup("STBAR"));

    std::vector<unsigned char> shown((size_t)W * H * 3);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, as the index (y * W + x) * 3 below expects for whatever
    // width is used.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, shown.data());

    double sum = 0;
    long n = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            // This is the inverse of AtVirtual, taken at the pixel's centre. The range is tested
            // on the floats, since a cast would turn -0.5 into 0 and let a pillar pixel in.
            float vx = (x + 0.5f - area.x) * 320 / area.w;
            float vy = (area.y - (y + 0.5f)) * 200 / area.h;
            if (vx < 0 || vx >= 320 || vy < 168 || vy >= 200)
                continue;
            // Drawing at (0, 168) places the picture's origin there, so its offsets are added back
            // to find the column and row in the lump.
            int bx = (int)vx + bar.ox, by = (int)vy - 168 + bar.oy;
            if (bx < 0 || by < 0 || bx >= bar.w || by >= bar.h)
                continue;
            const hud_test::rgba_s &want = bar.px[(size_t)by * bar.w + bx];
            const unsigned char *got = &shown[((size_t)y * W + x) * 3];
            sum += std::abs(got[0] - want.r) + std::abs(got[1] - want.g) + std::abs(got[2] - want.b);
            n++;
        }
    ASSERT_GT(n, 0);
    // The sum holds three channels a pixel, so the mean is on the 0 to 255 scale of one channel.
    double mean = sum / n / 3;
    printf("%dx%d: STBAR differs by %.2f per channel over %ld pixels\n", W, H, mean, n);
    EXPECT_LT(mean, 2.0);
    // Nothing above the bar.
    EXPECT_TRUE(krag_test::Near(AtVirtual(160, 160), {0, 0, 0}, 0));
}

TEST_P(HudPixels, AWholeAreaBoxPaintsThePillarsAndTextIsTinted)
{
    Clear(0, 0, 0);
    HUD_SolidBox(0, 0, 320, 200, 0x3060A0);
    // The columns probed next, 2 and its mirror W - 3, lie in the pillars only if these are wider
    // than that.
    ASSERT_GT(area.x, 4) << "the test display makes a pillar-boxed area";
    EXPECT_TRUE(krag_test::Near(Pixel(2, H / 2), {0x30, 0x60, 0xA0}, 1));
    EXPECT_TRUE(krag_test::Near(Pixel(W - 3, H / 2), {0x30, 0x60, 0xA0}, 1));

    // The same letter as it is (red) and tinted green.
    Clear(0, 0, 0);
    HUD_SetScale(4);
    HUD_DrawText(20, 20, "M");
    HUD_SetTextColor(0x00FF00);
    HUD_DrawText(120, 20, "M");
    // Colour and scale stay in force between calls, so both are put back to their defaults for
    // whatever draws next.
    HUD_SetTextColor();
    HUD_SetScale();

    font_c *font = HUD_GetFont();
    float size = font->NominalHeight() * 4;
    auto lit = [&](float left, int *red, int *green) {
        *red = *green = 0;
        // Half-unit steps take four samples per virtual unit, so the counts are of samples, not of
        // pixels. The letter's scaled height serves as the width of the search square too.
        for (float vy = 20; vy < 20 + size; vy += 0.5f)
            for (float vx = left; vx < left + size; vx += 0.5f)
            {
                krag_test::rgb_t c = AtVirtual(vx, vy);
                if (c.r > 60 && c.g < 40 && c.b < 40)
                    (*red)++;
                if (c.g > 60 && c.r < 40 && c.b < 40)
                    (*green)++;
            }
    };
    int red, green;
    lit(20, &red, &green);
    EXPECT_GT(red, 20);
    EXPECT_EQ(green, 0);
    lit(120, &red, &green);
    EXPECT_GT(green, 20);
    EXPECT_EQ(red, 0);
}

TEST_P(HudPixels, TheConsolePanelHangsFromTheTop)
{
    CON_InitConsole();
    CON_Start();
    CON_SetVisible(vs_visible);
    // The ticks let the panel come down before it is drawn.
    for (int i = 0; i < 12; i++)
        CON_Ticker();
    Clear(1, 1, 1);
    CON_Drawer();
    CON_SetVisible(vs_notvisible);

    int L = YMUL;
    // The panel covers about three fifths of the window, cut to whole text rows: at H = 480 that
    // is 288 pixels divided by L, less one row, plus three quarters of a row, less 2. The probes
    // below sit on either side of this edge, where the untouched clear colour is white.
    int depth = L * ((H * 3 / 5) / L - 1) + L * 3 / 4 - 2;
    EXPECT_TRUE(krag_test::Near(Pixel(W / 2, H - 3), {0, 0, 0}, 0)) << "the panel";
    EXPECT_TRUE(krag_test::Near(Pixel(W / 2, H - depth - 3), {255, 255, 255}, 0)) << "below it";
    // The prompt in its magenta.
    int y0 = H - depth + L / 4;
    // Only the first character cell of the bottom row is searched.
    int prompt = 0;
    for (int y = y0; y < y0 + FNSZ; y++)
        for (int x = 0; x < FNSZ; x++)
        {
            krag_test::rgb_t c = Pixel(x, y);
            prompt += c.r > 200 && c.g < 80 && c.b > 200;
        }
    EXPECT_GT(prompt, 3);
}

INSTANTIATE_TEST_SUITE_P(Screens, HudPixels,
                         testing::Values(std::make_pair(640, 480), std::make_pair(1280, 720)),
                         [](const testing::TestParamInfo<std::pair<int, int>> &info) {
                             // The size becomes the end of the test's name, as in 640x480; an x
                             // joins the numbers because a test name takes only letters, digits
                             // and underscores.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
}
