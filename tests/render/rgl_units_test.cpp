// Render units under Xvfb, judged by pixels and GL state: submission and
// sorted order, the alpha rules, the skip-RGB environment, polygon offset
// by pass, T clamping with the wrap restored, colour multipliers and the
// material path, flushing before overflow and the fatal checks.
#include <gtest/gtest.h>

#include <vector>

#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/fatal.h"

using krag_test::rgb_t;

namespace
{
// Draws small pictures through the render unit calls and checks the pixels, GL state and unit
// counters that result. A test opens a batch with RGL_StartUnits, adds quads through Quad, which
// pairs RGL_BeginUnit with RGL_EndUnit, and closes it with RGL_FinishUnits before reading anything
// back. The colour multipliers and the counters are globals, so SetUp resets them for the next
// test along with the colour and depth buffers. Texture objects made by the helper belong to the
// fixture, which deletes them when the test ends.
class rgl_units : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before any GL call is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        ren_red_mul = ren_grn_mul = ren_blu_mul = 1.0f;
        RGL_ClearUnitStats();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        // Deleting textures needs a current context, so this comes before the base TearDown. After
        // a skipped SetUp the list is empty and no GL call is made.
        for (GLuint tex : textures)
            glDeleteTextures(1, &tex);
        gl_window_test::TearDown();
    }

    // A texture of w x h RGBA pixels (rows bottom first), nearest filtered
    // and repeating.
    GLuint Texture(int w, int h, const std::vector<unsigned char> &rgba)
    {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL's initial minifying filter wants mipmaps. With just level 0 uploaded, the texture
        // would be incomplete and would not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(tex);
        return tex;
    }

    // A screen-aligned quad unit from (x1, y1) to (x2, y2) in pixels.
    static void Quad(float x1, float y1, float x2, float y2, const float rgba[4], GLuint env1 = 0,
                     GLuint tex1 = 0, int pass = 0, int blending = 0, float t_top = 1.0f)
    {
        // The unit is written in place: the returned pointer leads to four reserved vertices,
        // which are filled before RGL_EndUnit commits them.
        local_gl_vert_s *v = RGL_BeginUnit(GL_QUADS, 4, env1, tex1, ENV_NONE, 0, pass, blending);
        // The corners run counterclockwise from the lower left. S follows x from 0 to 1 and T
        // follows y from 0 to t_top, so a t_top of 2 shows a repeating texture twice up the quad.
        const float xs[4] = { x1, x2, x2, x1 }, ys[4] = { y1, y1, y2, y2 };
        const float ss[4] = { 0, 1, 1, 0 }, ts[4] = { 0, 0, t_top, t_top };
        for (int i = 0; i < 4; i++)
        {
            for (int c = 0; c < 4; c++)
                v[i].rgba[c] = rgba[c];
            v[i].pos = plib::vec3_c(xs[i], ys[i], 0);
            v[i].texc[0] = plib::vec2_c(ss[i], ts[i]);
            v[i].texc[1] = plib::vec2_c(ss[i], ts[i]);
            v[i].normal = plib::vec3_c(0, 0, 1);
            v[i].edge = GL_TRUE;
        }
        RGL_EndUnit(4);
    }

    std::vector<GLuint> textures;
};

const float RED_HALF[4] = { 1, 0, 0, 0.5f };
const float GREEN_HALF[4] = { 0, 1, 0, 0.5f };
const float RED[4] = { 1, 0, 0, 1 };
const float GREEN[4] = { 0, 1, 0, 1 };
const float WHITE[4] = { 1, 1, 1, 1 };

TEST_F(rgl_units, TranslucentUnitsDrawInSubmissionOrderUnlessSorted)
{
    // Red then green over it, blended: green dominates where they overlap.
    RGL_StartUnits(false);
    // The extra BL_NO_ZBUF makes the two blending values differ, which gives the sorted run below
    // something to order by.
    Quad(10, 10, 110, 110, RED_HALF, ENV_NONE, 0, 0, BL_ALPHA | BL_NO_ZBUF);
    Quad(10, 10, 110, 110, GREEN_HALF, ENV_NONE, 0, 0, BL_ALPHA);
    RGL_FinishUnits();
    rgb_t a_over_b = Pixel(50, 50);

    glClear(GL_COLOR_BUFFER_BIT);
    RGL_StartUnits(false);
    Quad(10, 10, 110, 110, GREEN_HALF, ENV_NONE, 0, 0, BL_ALPHA);
    Quad(10, 10, 110, 110, RED_HALF, ENV_NONE, 0, 0, BL_ALPHA | BL_NO_ZBUF);
    RGL_FinishUnits();
    rgb_t b_over_a = Pixel(50, 50);

    // The first quad leaves 0.5 of its colour on black and the second halves that to 0.25 while
    // adding 0.5 of its own. Red then green is therefore (64, 128, 0).
    EXPECT_TRUE(Near(a_over_b, { 64, 128, 0 })) << a_over_b;
    EXPECT_TRUE(Near(b_over_a, { 128, 64, 0 })) << b_over_a;

    // Sorted, the lower blending value draws first whatever the order given.
    glClear(GL_COLOR_BUFFER_BIT);
    // Red is submitted first again, yet the result must equal the run where green came first,
    // because plain BL_ALPHA is the lower value.
    RGL_StartUnits(true);
    Quad(10, 10, 110, 110, RED_HALF, ENV_NONE, 0, 0, BL_ALPHA | BL_NO_ZBUF);
    Quad(10, 10, 110, 110, GREEN_HALF, ENV_NONE, 0, 0, BL_ALPHA);
    RGL_FinishUnits();
    EXPECT_TRUE(Near(Pixel(50, 50), b_over_a)) << Pixel(50, 50);
}

TEST_F(rgl_units, SortingGroupsTexturesSoStateChangesAreFew)
{
    GLuint a = Texture(1, 1, { 255, 0, 0, 255 });
    GLuint b = Texture(1, 1, { 0, 0, 255, 255 });

    auto draw = [&](bool sort) {
        // Clearing here makes the counts cover one run, so the totals checked after both calls are
        // those of the sorted run.
        RGL_ClearUnitStats();
        RGL_StartUnits(sort);
        for (int i = 0; i < 40; i++)
            Quad(i * 10.0f, 0, i * 10.0f + 10, 10, WHITE, GL_MODULATE, (i % 2) ? a : b);
        RGL_FinishUnits();
        return RGL_UnitStats().state_changes;
    };
    long long unsorted = draw(false);
    long long sorted = draw(true);
    // Unsorted, every unit rebinds; sorted, two binds and one environment.
    EXPECT_EQ(unsorted, 41);
    EXPECT_EQ(sorted, 3);
    EXPECT_EQ(RGL_UnitStats().units, 40);
    // 40 quads of 4 vertices.
    EXPECT_EQ(RGL_UnitStats().verts, 160);
    EXPECT_EQ(RGL_UnitStats().flushes, 1);

    // Both draw the same picture.
    EXPECT_TRUE(Near(Pixel(5, 5), { 0, 0, 255 })) << Pixel(5, 5);
    // Tiles are 10 pixels wide: x = 15 falls in tile 1, an odd one with the red texture a, while x
    // = 5 falls in tile 0 with the blue b.
    EXPECT_TRUE(Near(Pixel(15, 5), { 255, 0, 0 })) << Pixel(15, 5);
}

TEST_F(rgl_units, LessPassesOnlyAlphaAboveTwoThirdsOfTheFirstVertex)
{
    // Texels of alpha 0.30 and 0.36, taken as they are (GL_REPLACE): with a
    // first vertex of alpha 0.5 the threshold is 0.33.
    GLuint tex = Texture(2, 1, { 255, 255, 255, 77, 255, 255, 255, 92 });
    RGL_StartUnits(false);
    // GL_REPLACE takes colour and alpha from the texel, so the vertex alpha of 0.5 matters just
    // for the threshold. The texel of 77 / 255 = 0.30 fails and that of 92 / 255 = 0.36 passes.
    // Without BL_ALPHA the passing texel is written as full white. Each texel covers 100 pixels of
    // the width.
    Quad(0, 0, 200, 100, RED_HALF, GL_REPLACE, tex, 0, BL_LESS);
    RGL_FinishUnits();
    EXPECT_TRUE(Near(Pixel(50, 50), { 0, 0, 0 })) << Pixel(50, 50);
    EXPECT_TRUE(Near(Pixel(150, 50), { 255, 255, 255 })) << Pixel(150, 50);

    // Masked passes anything above 0.
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint holes = Texture(2, 1, { 255, 255, 255, 0, 255, 255, 255, 3 });
    RGL_StartUnits(false);
    // The second texel's alpha of 3 / 255 = 0.012 is enough to pass, so the mask must not cut at
    // some higher value.
    Quad(0, 0, 200, 100, RED, GL_REPLACE, holes, 0, BL_MASKED);
    RGL_FinishUnits();
    EXPECT_TRUE(Near(Pixel(50, 50), { 0, 0, 0 })) << Pixel(50, 50);
    EXPECT_TRUE(Near(Pixel(150, 50), { 255, 255, 255 })) << Pixel(150, 50);
}

TEST_F(rgl_units, SkipRGBKeepsTheVertexColourAndTakesTheTextureAlpha)
{
    GLuint blue_half = Texture(1, 1, { 0, 0, 255, 128 });
    RGL_StartUnits(false);
    // The red comes from the vertex and the alpha is 1 x 128 / 255, so half the red lands on
    // black: 128. The texture's blue must not show.
    Quad(0, 0, 100, 100, RED, ENV_SKIP_RGB, blue_half, 0, BL_ALPHA);
    // The same texture modulated, for contrast: red times blue is black.
    Quad(100, 0, 200, 100, RED, GL_MODULATE, blue_half, 0, BL_ALPHA);
    RGL_FinishUnits();
    EXPECT_TRUE(Near(Pixel(50, 50), { 128, 0, 0 })) << Pixel(50, 50);
    EXPECT_TRUE(Near(Pixel(150, 50), { 0, 0, 0 })) << Pixel(150, 50);

    // The custom environment is undone afterwards.
    GLint mode = 0;
    // GL_MODULATE and GL_TEXTURE are GL's initial values. A combine setting left behind would
    // change how later textured units look.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
}

TEST_F(rgl_units, AHigherPassBeatsACoplanarLowerOne)
{
    glEnable(GL_DEPTH_TEST);
    RGL_StartUnits(false);
    // Both quads lie at z = 0 and the pass 1 quad is submitted first, so green stays on top only
    // if its pass brings it nearer in depth than the red one drawn after it.
    Quad(0, 0, 100, 100, GREEN, ENV_NONE, 0, 1, 0);
    Quad(0, 0, 100, 100, RED, ENV_NONE, 0, 0, 0);
    RGL_FinishUnits();
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(Near(Pixel(50, 50), { 0, 255, 0 })) << Pixel(50, 50);

    // Starting from 1 makes a query that writes nothing fail the check. An offset left set would
    // shift the depth of whatever is drawn next.
    GLfloat units = 1;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, 0.0f);
}

TEST_F(rgl_units, ClampYClampsOnlyWhileItsUnitDraws)
{
    // Bottom row red, top row green; T runs to 2, so a repeating texture
    // shows four bands and a clamped one red below green.
    GLuint tex = Texture(1, 2, { 255, 0, 0, 255, 0, 255, 0, 255 });
    // Both settings of r_dumbclamp must give the same picture.
    for (int dumb : { 0, 1 })
    {
        r_dumbclamp = dumb;
        glClear(GL_COLOR_BUFFER_BIT);
        RGL_StartUnits(false);
        Quad(0, 0, 100, 400, WHITE, GL_MODULATE, tex, 0, BL_CLAMP_Y, 2.0f);
        // The same texture without the flag, drawn right after the clamped unit, shows whether the
        // clamp leaks into the next one.
        Quad(100, 0, 200, 400, WHITE, GL_MODULATE, tex, 0, 0, 2.0f);
        RGL_FinishUnits();

        EXPECT_TRUE(Near(Pixel(50, 50), { 255, 0, 0 })) << Pixel(50, 50);
        EXPECT_TRUE(Near(Pixel(50, 150), { 0, 255, 0 })) << Pixel(50, 150);
        // The quad is 400 pixels high for T from 0 to 2, so y = 250 is T = 1.25. Clamped, that
        // stays in the green top row; repeating, it wraps to 0.25 and shows red.
        EXPECT_TRUE(Near(Pixel(50, 250), { 0, 255, 0 })) << Pixel(50, 250);
        EXPECT_TRUE(Near(Pixel(150, 250), { 255, 0, 0 })) << Pixel(150, 250);

        glBindTexture(GL_TEXTURE_2D, tex);
        GLint wrap = 0;
        // The wrap mode is stored in the texture object, so the texture has to be bound again to
        // read it.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(rgl_units, NoStageZeroEnvironmentMeansNoTexture)
{
    GLuint tex = Texture(1, 1, { 0, 0, 255, 255 });
    RGL_StartUnits(false);
    // A texture is given but no environment. Had the blue been modulated with the green, the pixel
    // would be black.
    Quad(0, 0, 100, 100, GREEN, ENV_NONE, tex);
    RGL_FinishUnits();
    EXPECT_TRUE(Near(Pixel(50, 50), { 0, 255, 0 })) << Pixel(50, 50);
}

TEST_F(rgl_units, ColourMultipliersScaleVertexColours)
{
    ren_red_mul = 0.5f;
    ren_grn_mul = 0.25f;
    ren_blu_mul = 0.0f;
    RGL_StartUnits(false);
    Quad(0, 0, 100, 100, WHITE);
    RGL_FinishUnits();
    // White times the multipliers: 255 x 0.5 = 128, 255 x 0.25 = 64 and 0.
    EXPECT_TRUE(Near(Pixel(50, 50), { 128, 64, 0 })) << Pixel(50, 50);
}

TEST_F(rgl_units, WithoutColourMaterialTheColourIsTheMaterial)
{
    // Lighting on, no lights, full ambient: what lights a vertex is its
    // material, so only the material path shows the vertex colour.
    static const GLfloat ambient[4] = { 1, 1, 1, 1 };
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // With colour material off, GL does not copy the vertex colour into the material. GL's initial
    // ambient material of 0.2 would give a dark grey instead of orange.
    glDisable(GL_COLOR_MATERIAL);
    r_colormaterial = 0;
    r_colorlighting = 1;

    const float orange[4] = { 1, 0.5f, 0, 1 };
    RGL_StartUnits(false);
    Quad(0, 0, 100, 100, orange);
    RGL_FinishUnits();
    glDisable(GL_LIGHTING);
    EXPECT_TRUE(Near(Pixel(50, 50), { 255, 128, 0 })) << Pixel(50, 50);
}

TEST_F(rgl_units, AFullBatchFlushesBeforeTheNextUnit)
{
    RGL_StartUnits(true);
    // These quads must also fit the vertex buffer, 4 x MAX_L_UNIT vertices, or an earlier flush
    // would upset the count.
    for (int i = 0; i < MAX_L_UNIT; i++)
        Quad(0, 0, 1, 1, WHITE);
    EXPECT_EQ(RGL_UnitStats().flushes, 0);
    // Filling the batch does not flush it; asking for one more unit does.
    Quad(0, 0, 1, 1, WHITE);
    EXPECT_EQ(RGL_UnitStats().flushes, 1);
    // Units are counted when flushed, so the one just added is still missing here.
    EXPECT_EQ(RGL_UnitStats().units, MAX_L_UNIT);
    RGL_FinishUnits();
    EXPECT_EQ(RGL_UnitStats().flushes, 2);
    EXPECT_EQ(RGL_UnitStats().units, MAX_L_UNIT + 1);
}

TEST_F(rgl_units, AUnitThatWouldOverflowTheVerticesFlushesFirst)
{
    RGL_StartUnits(false);
    // 4000 vertices fit in one batch, but 4000 + 100 do not, so the next RGL_BeginUnit has to draw
    // these first.
    local_gl_vert_s *v = RGL_BeginUnit(GL_POINTS, 4000, ENV_NONE, 0, ENV_NONE, 0, 0, 0);
    for (int i = 0; i < 4000; i++)
    {
        v[i] = local_gl_vert_s();
        v[i].rgba[3] = 1;
    }
    RGL_EndUnit(4000);

    local_gl_vert_s *w = RGL_BeginUnit(GL_POINTS, 100, ENV_NONE, 0, ENV_NONE, 0, 0, 0);
    EXPECT_EQ(RGL_UnitStats().flushes, 1);
    EXPECT_EQ(RGL_UnitStats().verts, 4000);
    // The new unit starts the emptied buffer.
    EXPECT_EQ(w, v);
    w[0] = local_gl_vert_s();
    // Of the 100 reserved vertices one is committed, and the total grows by that one, to 4001.
    RGL_EndUnit(1);
    RGL_FinishUnits();
    EXPECT_EQ(RGL_UnitStats().verts, 4001);
}

TEST_F(rgl_units, MisuseIsFatal)
{
    RGL_StartUnits(false);
    KRAG_EXPECT_FATAL(RGL_BeginUnit(GL_QUADS, 5000, ENV_NONE, 0, ENV_NONE, 0, 0, 0),
                      "Assertion 'max_vert <= MAX_L_VERT' failed");
    KRAG_EXPECT_FATAL(RGL_BeginUnit(GL_QUADS, 0, ENV_NONE, 0, ENV_NONE, 0, 0, 0),
                      "Assertion 'max_vert > 0' failed");
    KRAG_EXPECT_FATAL(RGL_BeginUnit(GL_QUADS, 4, ENV_NONE, 0, ENV_NONE, 0, -1, 0),
                      "Assertion 'pass >= 0' failed");
    // One cull flag may be set, but both together are refused.
    KRAG_EXPECT_FATAL(RGL_BeginUnit(GL_QUADS, 4, ENV_NONE, 0, ENV_NONE, 0, 0, BL_CULL_BOTH),
                      "Assertion '(blending & BL_CULL_BOTH) != BL_CULL_BOTH' failed");
    KRAG_EXPECT_FATAL(
        {
            RGL_BeginUnit(GL_QUADS, 4, ENV_NONE, 0, ENV_NONE, 0, 0, 0);
            RGL_EndUnit(0);
        },
        "Assertion 'actual_vert > 0' failed");
    GLuint tex = Texture(1, 1, { 255, 255, 255, 255 });
    // The block covers both submitting and drawing, so the error may be raised in either step.
    KRAG_EXPECT_FATAL(
        {
            Quad(0, 0, 10, 10, WHITE, 0xED9E0002u, tex);
            RGL_FinishUnits();
        },
        "INTERNAL ERROR: no such custom env: ed9e0002\n");
}
}
