// Drawing images in screen pixels under Xvfb, judged by the pixels: which
// pixels a quad at fractional positions covers, blending and the alpha
// test scaled by the alpha, text tints with and without whitening, the GL
// state left behind, and cached images drawn again after the mode changed
// away and back (a new mode is a new GL context).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qsl/colmaps.h"
#include "src/render/r_draw2d.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "src/render/v_colour.h"
#include "tests/render/image/image_harness.h"
#include "tests/render/gl_fixture.h"

using namespace image_test;
using krag_test::rgb_t;

namespace
{
void NoSleep(int)
{
}

class rgl_draw2d : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        var_smoothing = 0;
        var_mipmapping = 0;
        hq2x_scaling = 0;

        // A grey palette: index i is (i, i, i). A colourmap table that
        // makes every index 200 stands in for the font whitener.
        wad_writer_c wad(true);
        std::vector<column_t> holed(2, column_t{ { 0, std::string(2, '\xff') } });
        holed[1] = { { 0, std::string(1, '\xff') } };
        wad.Add("PLAYPAL", Playpal())
            .Add("WHITEMAP", std::string(256, '\xc8'))
            .Add("WHITE", Patch(8, 8, 0, 0, std::vector<column_t>(8, column_t{ { 0, std::string(8, '\xff') } })))
            .Add("DARK", Patch(8, 8, 0, 0, std::vector<column_t>(8, column_t{ { 0, std::string(8, '\x32') } })))
            .Add("HOLED", Patch(2, 2, 0, 0, holed));
        mounted.reset(new mounted_c({ wad }));

        snprintf(whitener.lump_name, sizeof(whitener.lump_name), "WHITEMAP");
        whitener.length = 1;
        saved_whiten_map = font_whiten_map;
        font_whiten_map = &whitener;

        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        font_whiten_map = saved_whiten_map;
        R_ResetModePlatform();
        W_DeleteAllImages();
        gl_window_test::TearDown();
    }

    static void Draw(const char *name, float x, float y, float w, float h, float alpha = 1.0f,
                     const colourmap_c *textcol = nullptr)
    {
        RGL_DrawImage(x, y, w, h, W_ImageLookup(name), 0, 0, 1, 1, textcol, alpha, nullptr);
    }

    std::unique_ptr<mounted_c> mounted;
    colourmap_c whitener;
    const colourmap_c *saved_whiten_map = nullptr;
};

TEST_F(rgl_draw2d, FractionalCornersCoverTheirPixels)
{
    struct
    {
        float x, w;
        int first, last;  // covered columns; last < first for none
    } rows[] = {
        { -0.5f, 1.0f, 0, 0 },     // x1 = -1, x2 = 1
        { 10.4f, 5.3f, 10, 15 },   // the far corner reaches 15.7 + 0.75
        { 20.5f, 2.0f, 21, 22 },   // a half rounds up
        { 30.2f, 0.1f, 30, 30 },
        { 40.6f, 0.1f, 41, 40 },   // both corners on 41: nothing
        { -3.0f, 2.0f, 0, -1 },    // wholly left of the screen
        { 50.0f, 3.24f, 50, 52 },  // 53.24 + 0.75 is still below 54
        { 60.0f, 3.25f, 60, 63 },
    };
    for (const auto &row : rows)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        Draw("WHITE", row.x, 100, row.w, 10);
        for (int x = std::max(0, row.first - 2); x <= row.last + 2; x++)
        {
            bool covered = x >= row.first && x <= row.last;
            EXPECT_EQ(Pixel(x, 105).r, covered ? 255 : 0) << "x " << row.x << " w " << row.w << " column " << x;
        }
    }

    // The same rule vertically.
    glClear(GL_COLOR_BUFFER_BIT);
    Draw("WHITE", 100, -0.5f, 10, 1);
    EXPECT_EQ(Pixel(105, 0).r, 255);
    EXPECT_EQ(Pixel(105, 1).r, 0);
}

TEST_F(rgl_draw2d, HalfAlphaBlendsAndScalesTheAlphaTest)
{
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw("WHITE", 0, 0, 64, 64, 1.0f);
    Draw("WHITE", 100, 0, 64, 64, 0.5f);
    EXPECT_TRUE(Near(Pixel(32, 32), { 255, 255, 255 })) << Pixel(32, 32);
    EXPECT_TRUE(Near(Pixel(132, 32), { 255, 128, 128 })) << Pixel(132, 32);

    // A masked picture smoothed into a soft edge: the alpha test's
    // reference follows the alpha, so as much of the edge survives at 0.5
    // (alpha x texel > 0.33) as at 1 (texel > 0.66).
    var_smoothing = 1;
    W_DeleteAllImages();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    Draw("HOLED", 0, 200, 128, 128, 1.0f);
    Draw("HOLED", 200, 200, 128, 128, 0.5f);
    int full = 0, half = 0;
    for (int y = 200; y < 328; y++)
        for (int x = 0; x < 128; x++)
        {
            full += Pixel(x, y).r > 0;
            half += Pixel(x + 200, y).r > 0;
        }
    EXPECT_GT(full, 128 * 128 / 2);
    EXPECT_LT(full, 128 * 128);
    EXPECT_NEAR(half, full, 128 * 2);

    // Nothing of it is left on.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLfloat ref = 1;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_EQ(ref, 0.0f);
}

TEST_F(rgl_draw2d, TextColoursTintAndWhitenFirst)
{
    colourmap_c orange;
    orange.font_colour = 0xFF8000;
    colourmap_c green_whiten;
    green_whiten.font_colour = 0x00FF00;
    green_whiten.special = COLSP_WHITEN;

    Draw("WHITE", 0, 0, 32, 32, 1.0f, &orange);
    Draw("DARK", 100, 0, 32, 32, 1.0f, &orange);
    Draw("DARK", 200, 0, 32, 32, 1.0f, &green_whiten);
    EXPECT_TRUE(Near(Pixel(16, 16), { 255, 128, 0 })) << Pixel(16, 16);
    EXPECT_TRUE(Near(Pixel(116, 16), { 50, 25, 0 })) << Pixel(116, 16);
    // Dark grey 50 is whitened to 200, then tinted green.
    EXPECT_TRUE(Near(Pixel(216, 16), { 0, 200, 0 })) << Pixel(216, 16);
}

TEST_F(rgl_draw2d, CachedImagesDrawAgainAfterTheModeChangesAwayAndBack)
{
    R_SetModePlatform({ I_SetScreenSize, NoSleep });
    const image_c *dark = W_ImageLookup("DARK");
    Draw("DARK", 10, 10, 16, 16);
    EXPECT_TRUE(Near(Pixel(15, 15), { 50, 50, 50 }));

    for (int width : { 800, 640 })
    {
        scrmode_c mode(width, width * 3 / 4, 32, false);
        ASSERT_TRUE(R_ChangeResolution(&mode));
        R_SoftInitResolution();
        EXPECT_EQ(SCREENWIDTH, width);
        // The old context's texture went with it.
        EXPECT_EQ(dark->cache.at(0)->tex_id, 0u);

        Draw("DARK", 10, 10, 16, 16);
        EXPECT_TRUE(Near(Pixel(15, 15), { 50, 50, 50 })) << width << " " << Pixel(15, 15);
        EXPECT_TRUE(glIsTexture(dark->cache.at(0)->tex_id));
    }
}
}
