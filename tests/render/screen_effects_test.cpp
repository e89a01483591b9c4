// The viewing player's screen effects: the frame values the rainbow effect
// sets from powers and their fading, the invulnerability overlays, the
// palette flash per effect palette, the colour-matrix choice and the fuzz
// drift.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "qsl/colmaps.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/system/i_video.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/render/r_effects.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/v_colour.h"
#include "tests/support/play_world.h"
#include "tests/support/render_view.h"

namespace
{
// Gives hand-made players to the effect code and checks the globals it sets, or the middle pixel
// after an overlay has drawn over a known colour. Here a player is tied to a colourmap of a chosen
// colour, which stands in the same object, so the object must stay in place while the player is in
// use. The effect settings, multipliers, palette and frame counter are globals that outlive a
// test, so tests set what they depend on and put changed settings back.
struct fx_player_s
{
    std::unique_ptr<player_s> p = std::make_unique<player_s>();
    colourmap_c colmap;

    explicit fx_player_s(int colour)
    {
        colmap.gl_colour = colour;
        p->effect_colourmap = &colmap;
    }
};

// The tests that change these settings call this at both ends, so the order in which they run does
// not matter.
void ResetEffectSettings()
{
    r_fadepower = 1;
    debug_fullbright = 0;
    invuln_fx = 2;
}

// One power with its time left and settings, then the globals expected from them. When fading,
// strength is the time left over 175. At 100 that is 0.571, so a channel the colourmap lacks falls
// to 1 - 0.571 = 0.4286 and the light is 255 x 0.571, cut to 145.
struct rainbow_case_s
{
    const char *name;
    int power;  // PW_ index, -1 none
    // 175 gives full strength. Below that, the effect fades or flashes.
    int effect_left;
    int fadepower;
    int fullbright;
    int invul_fx;
    float red, green, blue;
    int extralight;
    // True where ren_fx_colmap must point at the player's own colourmap, false where it must be
    // null.
    bool fx_colmap;
};

// Night vision with a green colourmap (0, 1, 0); goggles; invulnerability in
// its forms; fading and flashing.
const rainbow_case_s rainbow_cases[] = {
    { "night vision fading at 100", PW_NightVision, 100, 1, 0, 2, 0.4286f, 1, 0.4286f, 145, false },
    { "night vision full at 175 (the most it holds)", PW_NightVision, 175, 1, 0, 2, 0, 1, 0, 255, false },
    { "night vision flashing off at 100", PW_NightVision, 100, 0, 0, 2, 1, 1, 1, 0, false },
    { "night vision flashing on at 104", PW_NightVision, 104, 0, 0, 2, 0, 1, 0, 255, false },
    { "full bright shows no tint", PW_NightVision, 175, 1, 1, 2, 1, 1, 1, 255, false },
    { "goggles fading at 100", PW_Infrared, 100, 1, 0, 2, 1, 1, 1, 145, false },
    { "invulnerability through the colourmap", PW_Invulnerable, 175, 1, 0, 2, 1, 1, 1, 255, true },
    { "invulnerability overlaid", PW_Invulnerable, 175, 1, 0, 0, 0.9f, 0.9f, 0.9f, 255, false },
    { "invulnerability between flashes", PW_Invulnerable, 100, 1, 0, 2, 1, 1, 1, 0, false },
    { "no power", -1, 175, 1, 0, 2, 1, 1, 1, 0, false },
    { "nothing left", PW_NightVision, 0, 1, 0, 2, 1, 1, 1, 0, false },
};

TEST(screen_effects, RainbowSetsMultipliersLightAndColourmap)
{
    for (const rainbow_case_s &c : rainbow_cases)
    {
        SCOPED_TRACE(c.name);
        // The defaults come first because the row then overrides three of them.
        ResetEffectSettings();
        r_fadepower = c.fadepower;
        debug_fullbright = c.fullbright;
        invuln_fx = c.invul_fx;
        // Green keeps its multiplier at 1 while red and blue fall with the strength, so a tint is
        // easy to tell from plain dimming.
        fx_player_s fx(0x00FF00);
        fx.p->effect_left = c.effect_left;
        if (c.power >= 0)
            fx.p->powers[c.power] = 10;

        // Runs on a fresh player, but the globals still hold the previous row's values, so a value
        // the call failed to write would show up.
        RGL_RainbowEffect(fx.p.get());
        EXPECT_NEAR(ren_red_mul, c.red, 0.001);
        EXPECT_NEAR(ren_grn_mul, c.green, 0.001);
        EXPECT_NEAR(ren_blu_mul, c.blue, 0.001);
        EXPECT_EQ(ren_extralight, c.extralight);
        EXPECT_EQ(ren_fx_colmap, c.fx_colmap ? &fx.colmap : nullptr);
    }
    ResetEffectSettings();
}

TEST(screen_effects, WithoutAPlayerOnlyFullBrightRemains)
{
    ResetEffectSettings();
    // A stale value, to show that the call resets the multipliers even without a player.
    ren_red_mul = 0.5f;
    RGL_RainbowEffect(nullptr);
    EXPECT_EQ(ren_red_mul, 1.0f);
    EXPECT_EQ(ren_extralight, 0);
    debug_fullbright = 1;
    RGL_RainbowEffect(nullptr);
    EXPECT_EQ(ren_extralight, 255);

    // The weapon flash of a player without powers.
    debug_fullbright = 0;
    player_s p{};
    // The flash level is scaled up on its way to ren_extralight: 2 becomes 32.
    p.extralight = 2;
    RGL_RainbowEffect(&p);
    EXPECT_EQ(ren_extralight, 32);
    ResetEffectSettings();
}

TEST(screen_effects, ColourMatrixOnlyWithAnImagingDriver)
{
    // Names must match as whole words. The third row holds GL_ARB_imaging inside two longer names,
    // which a plain substring search would accept. An empty or null list counts as having neither
    // extension.
    const struct
    {
        const char *extensions;
        bool has;
    } rows[] = {
        { "GL_ARB_multitexture GL_ARB_imaging GL_EXT_bgra", true },
        { "GL_SGI_color_matrix", true },
        { "GL_ARB_imaging_extra GL_XGL_ARB_imaging", false },
        // What Mesa's software rasterizer offers: neither.
        { "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_texture_env_add", false },
        { "", false },
        { nullptr, false },
    };
    for (const auto &row : rows)
        EXPECT_EQ(RGL_HasColourMatrix(row.extensions), row.has)
            << (row.extensions ? row.extensions : "(none)");
}

TEST(screen_effects, FuzzDriftRepeatsEvery1024Frames)
{
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    for (int frame : { 0, 1, 85, 341, 700, 1023 })
    {
        framecount = frame;
        FUZZ_Update();
        const float a = fuzz_yoffset;
        framecount = frame + 1024;
        FUZZ_Update();
        // Exact equality is meant: frames 1024 apart must give the same offset, not merely a close
        // one, so the drift does not jump or lose precision as the counter grows.
        EXPECT_EQ(fuzz_yoffset, a) << frame;
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 4.0f);
    }
    ASSERT_NE(fuzz_image, nullptr);

    mobj_s mo{};
    // The expected values fit one texture repeat every 520 map units: -780 / 520 = -1.5 leaves
    // -0.5, and 1300 / 520 = 2.5 leaves 0.5.
    mo.x = -780;  // fmod keeps the sign: -0.5
    mo.y = 1300;  // 0.5
    // At frame 0 the drift adds nothing, so the result is the starting (1, 1) plus the position's
    // share: (0.5, 1.5).
    framecount = 0;
    FUZZ_Update();
    plib::vec2_c tc(1, 1);
    FUZZ_Adjust(&tc, &mo);
    EXPECT_NEAR(tc.x, 0.5f, 1e-5);
    EXPECT_NEAR(tc.y, 1.5f, 1e-5);
}

// Fills the screen with a colour, runs an overlay and reads the middle.
krag_test::pixel_s OverlayOver(const krag_test::pixel_s &under, void (*overlay)(player_s *),
                               player_s *p)
{
    glClearColor(under.r / 255.0f, under.g / 255.0f, under.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // No view is rendered here, so the view window is set by hand to the whole screen, which puts
    // the middle pixel inside it.
    viewwindow_x = viewwindow_y = 0;
    viewwindow_w = SCREENWIDTH;
    viewwindow_h = SCREENHEIGHT;
    RGL_SetupMatrices2D();
    overlay(p);
    glFinish();
    unsigned char rgb[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The frame has not been swapped, so the picture is still in the back buffer.
    glReadBuffer(GL_BACK);
    glReadPixels(SCREENWIDTH / 2, SCREENHEIGHT / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return { rgb[0], rgb[1], rgb[2] };
}

TEST(screen_effects, InvulnerabilityInvertsOnlyInTheOverlayForms)
{
    krag_test::OpenRenderWindow(64, 48);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    ResetEffectSettings();
    // With a white colourmap the inversion is complete: (40, 100, 220) becomes (215, 155, 35).
    fx_player_s fx(0xFFFFFF);
    fx.p->powers[PW_Invulnerable] = 10;
    fx.p->effect_left = 175;
    const krag_test::pixel_s under = { 40, 100, 220 };

    for (int form : { 0, 1 })
    {
        invuln_fx = form;
        const krag_test::pixel_s got = OverlayOver(under, RGL_ColourmapEffect, fx.p.get());
        EXPECT_NEAR(got.r, 255 - under.r, 1) << form;
        EXPECT_NEAR(got.g, 255 - under.g, 1) << form;
        EXPECT_NEAR(got.b, 255 - under.b, 1) << form;
    }
    // In form 2 the effect goes through ren_fx_colmap, as the rainbow table shows, so the overlay
    // must leave the screen alone.
    invuln_fx = 2;
    EXPECT_EQ(OverlayOver(under, RGL_ColourmapEffect, fx.p.get()), under);
    // Between two flashes nothing is inverted.
    invuln_fx = 0;
    // The same time left at which the rainbow table has invulnerability between flashes.
    fx.p->effect_left = 100;
    EXPECT_EQ(OverlayOver(under, RGL_ColourmapEffect, fx.p.get()), under);
    ResetEffectSettings();
    krag_test::CloseRenderWindow();
}

TEST(screen_effects, PaletteFlashTakesEachEffectPalettesBlack)
{
    krag_test::OpenRenderWindow(64, 48);
    ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
    ResetEffectSettings();
    // A player without powers, so what is drawn comes from the palette alone.
    player_s p{};
    const krag_test::pixel_s black = { 0, 0, 0 };
    int flashes = 0;
    for (int palette = 0; palette < 14; palette++)
    {
        cur_palette = palette;
        unsigned char rgb[3];
        V_IndexColourToRGB(pal_black, rgb);
        // Colour / a at alpha a / 255 over black: the entry itself, each
        // channel held to a = min(max channel, 200).
        const int a = std::min<int>(std::max({ rgb[0], rgb[1], rgb[2] }), 200);
        // An entry of (255, 0, 0) has a = 200 and is held to (200, 0, 0), while (100, 50, 0) has a
        // = 100 and comes out unchanged.
        const krag_test::pixel_s want = { std::min<int>(rgb[0], a), std::min<int>(rgb[1], a),
                                          std::min<int>(rgb[2], a) };
        const krag_test::pixel_s got = OverlayOver(black, RGL_PaletteEffect, &p);
        EXPECT_NEAR(got.r, want.r, 1) << palette;
        EXPECT_NEAR(got.g, want.g, 1) << palette;
        EXPECT_NEAR(got.b, want.b, 1) << palette;
        // Palettes whose black entry is really black expect no flash. Counting the others keeps
        // the loop from passing on black screens alone.
        if (want != black)
            flashes++;
    }
    EXPECT_GE(flashes, 10);
    cur_palette = 0;

    // Night vision tints instead of flashing: green at 0.2 of full.
    fx_player_s fx(0x00FF00);
    fx.p->powers[PW_NightVision] = 10;
    fx.p->effect_left = 175;
    const krag_test::pixel_s tint = OverlayOver(black, RGL_PaletteEffect, fx.p.get());
    EXPECT_EQ(tint.r, 0);
    // 0.2 x 255 = 51, at the full strength that 175 gives.
    EXPECT_NEAR(tint.g, 51, 1);
    EXPECT_EQ(tint.b, 0);
    krag_test::CloseRenderWindow();
}
}  // namespace
