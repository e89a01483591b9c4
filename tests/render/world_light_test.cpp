// Sector lighting and light falloff: the distance equation and the flat
// rule, the light level a region's shader applies, the fade texture read
// back from GL and rebuilt for another lighting model, and the light
// images' falloff curve.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "qsl/colmaps.h"
#include "qsl/games.h"
#include "qsl/levels.h"
#include "src/engine/g_game.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_shader.h"
#include "tests/support/render_view.h"

namespace
{
TEST(LightingEquation, StepsByLevelAndDistance)
{
    struct row_s
    {
        int level;
        float dist;
        int step;
    };
    const row_s rows[] = {
        { 63, 1, 0 },     // far below the brightest step: the floor of the level
        { 0, 1e6f, 31 },  // darkest at any distance
        { 40, 160, 11 },  // 59 - 40 - 1280 / 160
        { 40, 0, 0 },     // distance below 1 counts as 1
        { 20, 1e6f, 31 }, // the floor of a dark level is 16, but 39 caps at 31
        { 30, 1280, 28 }, // 59 - 30 - 1
    };
    for (const row_s &r : rows)
        EXPECT_EQ(R_VornLightingEquation(r.level, r.dist), r.step)
            << "level " << r.level << " at " << r.dist;
}

TEST(LightingEquation, FlatRule)
{
    const int levels[] = { 0, 65, 66, 72, 128, 255 };
    const int steps[] = { 31, 31, 31, 30, 21, 0 };
    for (size_t i = 0; i < sizeof(levels) / sizeof(levels[0]); i++)
        EXPECT_EQ(R_FlatLightingStep(levels[i]), steps[i]) << levels[i];
}

TEST(LightCurve, FallsFromFullToNothingAtTheRadius)
{
    EXPECT_EQ(R_LightCurveLevel(0), 255);
    for (int i = 1; i < 31; i++)
        EXPECT_LE(R_LightCurveLevel(i), R_LightCurveLevel(i - 1));
    EXPECT_EQ(R_LightCurveLevel(30), int(255.0 * std::exp(-5.44 * (30 / 31.0f) * (30 / 31.0f))));

    const light_image_c lim("TESTLITE", nullptr);
    EXPECT_EQ(lim.CurveAt(0, 100, 0xFF8000), 0xFF8000);
    // Half way along the first step: the two entries mixed by 8-bit weight.
    const int half = lim.CurveAt(100.0f / 64.0f, 100, 0xFFFFFF) & 0xFF;
    EXPECT_EQ(half, (255 * 128 + R_LightCurveLevel(1) * 128) >> 8);
    EXPECT_GT(lim.CurveAt(80.0f, 100, 0xFFFFFF), 0);
    EXPECT_EQ(lim.CurveAt(100.0f * 30.99f / 32.0f, 100, 0xFFFFFF), 0);
    EXPECT_EQ(lim.CurveAt(500, 100, 0xFFFFFF), 0);
    // A slot of no radius lights nothing, even at its very centre.
    EXPECT_EQ(lim.CurveAt(0, 0, 0xFFFFFF), 0);
    EXPECT_EQ(lim.CurveAt(10, 0, 0xFFFFFF), 0);
}

// The shaders need GL for their fade textures.
class ColormapShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        krag_test::OpenRenderWindow(64, 48);
        currmap = nullptr;
        ren_extralight = 0;
    }
    void TearDown() override
    {
        currmap = nullptr;
        ren_extralight = 0;
        krag_test::CloseRenderWindow();
    }

    // The fade texture's texels, RGBA, row by row.
    static std::vector<unsigned char> FadeTexels(const colormap_shader_c *shader)
    {
        std::vector<unsigned char> texels(256 * 64 * 4);
        glBindTexture(GL_TEXTURE_2D, shader->fade_tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
};

TEST_F(ColormapShaderTest, LightLevelAddsTheExtraLightUnlessTheMapRefusesFlashes)
{
    region_properties_s props = {};
    props.lightlevel = 250;
    ren_extralight = 16;
    EXPECT_EQ(R_GetColormapShader(&props)->light_lev, 255);
    EXPECT_EQ(R_GetColormapShader(&props, -100)->light_lev, 166);
    props.lightlevel = 10;
    EXPECT_EQ(R_GetColormapShader(&props, -100)->light_lev, 0);

    colourmap_c no_flash;
    no_flash.gl_colour = 0x808080;
    no_flash.special = COLSP_NO_FLASH;
    props.colourmap = &no_flash;
    props.lightlevel = 250;
    EXPECT_EQ(R_GetColormapShader(&props)->light_lev, 250);
    ren_extralight = 251;
    EXPECT_EQ(R_GetColormapShader(&props)->light_lev, 255);
    delete no_flash.shader;
}

TEST_F(ColormapShaderTest, FadeTextureHoldsTheStepOfEachLevelAndDistance)
{
    region_properties_s props = {};
    props.lightlevel = 160;
    const colormap_shader_c *shader = R_GetColormapShader(&props);
    ASSERT_NE(shader->fade_tex, 0u);
    const std::vector<unsigned char> texels = FadeTexels(shader);
    for (int i : { 0, 16, 40, 63 })
        for (int x : { 0, 1, 31, 128, 255 })
        {
            const int k = R_VornLightingEquation(i, float(x) * 1600.0f / 255.0f);
            const unsigned char *t = &texels[(i * 256 + x) * 4];
            EXPECT_EQ(t[0], 255 - 8 * k) << "row " << i << " column " << x;
            EXPECT_EQ(t[1], t[0]);
            EXPECT_EQ(t[3], 255);
        }
    // The standard light's own colours: 255, 247, ... down to 1.
    EXPECT_EQ(shader->colours[0], 0xFFFFFF);
    EXPECT_EQ(shader->colours[31] & 0xFF, 1);
}

TEST_F(ColormapShaderTest, AnotherLightingModelRebuildsTheFadeTexture)
{
    region_properties_s props = {};
    props.lightlevel = 160;
    colormap_shader_c *shader = R_GetColormapShader(&props);
    EXPECT_EQ(shader->lt_model, LMODEL_Vorn);

    gamedef_c game;
    game.lighting = LMODEL_Flat;
    mapdef_c map;
    map.episode = &game;
    currmap = &map;
    shader = R_GetColormapShader(&props);
    EXPECT_EQ(shader->lt_model, LMODEL_Flat);
    const std::vector<unsigned char> texels = FadeTexels(shader);
    // Flat rows do not change along the distance.
    for (int i : { 10, 40, 63 })
    {
        const int k = i <= 16 ? 31 : 42 - (2 * i) / 3;
        EXPECT_EQ(texels[(i * 256 + 0) * 4], 255 - 8 * k) << i;
        EXPECT_EQ(texels[(i * 256 + 255) * 4], 255 - 8 * k) << i;
    }
}

TEST_F(ColormapShaderTest, AColouredLightDarkensToBlack)
{
    colourmap_c tint;
    tint.gl_colour = 0xFF8040;
    region_properties_s props = {};
    props.colourmap = &tint;
    props.lightlevel = 255;
    const colormap_shader_c *shader = R_GetColormapShader(&props);
    EXPECT_EQ(shader->colours[0], 0xFF8040);
    EXPECT_EQ(shader->colours[31], 0);
    EXPECT_EQ(shader->colours[16], ((255 * 15 / 31) << 16) | ((128 * 15 / 31) << 8) | (64 * 15 / 31));
    delete tint.shader;
}
}  // namespace
