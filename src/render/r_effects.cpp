// The player's screen effects and the fuzz of partly invisible sprites.
#include "src/render/r_effects.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

// Turns the player's powers and light flashes into values for the renderer and into overlays on
// the finished view, and drifts the fuzz texture. RGL_PowerEffectStrength decides from effect_left
// whether a power shows on this tic and how strongly, and the three effect functions rely on it.
// RGL_RainbowEffect must run before the world is drawn, the two overlay functions after it. For
// invulnerability, invuln_fx picks the method: 2 draws through ren_fx_colmap, lower values invert
// the view with a blended quad, and 1 also greys it where the driver can.
int ren_extralight = 0;
const colourmap_c *ren_fx_colmap = nullptr;

const image_c *fuzz_image = nullptr;
float fuzz_yoffset = 0;

namespace
{
// Bit 3 of the tics left: the 8-tic flashing of an ending power.
bool FlashOn(const player_s *player)
{
    // Tics 15 to 8 are on and 7 to 0 off, so the flashing ends in the off phase.
    return (player->effect_left & 8) != 0;
}

bool Invulnerable(const player_s *player)
{
    return player->powers[PW_Invulnerable] > 0;
}

// Draws the current colour over the rectangle (GL window pixels).
void FillRect(float x, float y, float w, float h)
{
    glBegin(GL_QUADS);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glVertex2f(x + w, y);
    glVertex2f(x, y);
    glEnd();
}

// Greys the view through the colour matrix: each colour becomes the mean
// of its three channels.
void GreyViewThroughColourMatrix()
{
    glFlush();
    // Each output channel is 0.33 * (r + g + b), so white comes out as 0.99; alpha passes
    // unchanged.
    const GLfloat grey[16] = { 0.33f, 0.33f, 0.33f, 0, 0.33f, 0.33f, 0.33f, 0,
                               0.33f, 0.33f, 0.33f, 0, 0,     0,     0,     1 };
    glMatrixMode(GL_COLOR);
    glLoadMatrixf(grey);
    glPixelZoom(1, 1);
    // The view is copied onto itself; the pixels pass through the colour matrix on the way.
    glRasterPos2i(viewwindow_x, viewwindow_y);
    glCopyPixels(viewwindow_x, viewwindow_y, viewwindow_w, viewwindow_h, GL_COLOR);
    // The colour matrix would otherwise alter every later pixel transfer, and later matrix calls
    // expect the modelview mode.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

bool DriverHasColourMatrix()
{
    // -1 means not asked yet. The driver is asked once, on first use, when a GL context must be
    // current.
    static int known = -1;
    if (known < 0)
        known = RGL_HasColourMatrix((const char *)glGetString(GL_EXTENSIONS)) ? 1 : 0;
    return known == 1;
}
}  // namespace

bool RGL_HasColourMatrix(const char *extensions)
{
    if (!extensions)
        return false;
    // Whole words only: one extension's name may begin another's.
    for (const char *want : { "GL_ARB_imaging", "GL_SGI_color_matrix" })
    {
        const size_t len = std::strlen(want);
        for (const char *p = std::strstr(extensions, want); p; p = std::strstr(p + 1, want))
        {
            const bool starts = p == extensions || p[-1] == ' ';
            const bool ends = p[len] == 0 || p[len] == ' ';
            if (starts && ends)
                return true;
        }
    }
    return false;
}

bool RGL_PowerEffectStrength(const player_s *player, float *strength)
{
    if (player->effect_left > 174)
    {
        *strength = 1.0f;
        return true;
    }
    // Fading divides by 175, so it carries on smoothly from full strength: 174 tics left give
    // 0.994. At 0 tics the strength is 0 and the effect is off.
    if (r_fadepower.d)
    {
        *strength = player->effect_left * (1.0f / 175.0f);
        return *strength > 0;
    }
    *strength = 1.0f;
    return FlashOn(player);
}

void RGL_RainbowEffect(player_s *player)
{
    // Reset on every call, so that an ended power leaves nothing behind, even when there is no
    // player.
    ren_red_mul = ren_grn_mul = ren_blu_mul = 1.0f;
    ren_fx_colmap = nullptr;
    if (debug_fullbright.d)
        ren_extralight = 255;
    else
        ren_extralight = player ? player->extralight * 16 : 0;
    if (!player)
        return;

    float s;
    if (!RGL_PowerEffectStrength(player, &s))
        return;

    // The lit phase of invulnerability overrides the other powers. In the dark phase control goes
    // on to night vision and infrared below.
    if (Invulnerable(player) && FlashOn(player))
    {
        if (invuln_fx == 2)
            ren_fx_colmap = player->effect_colourmap;
        else
            ren_red_mul = ren_grn_mul = ren_blu_mul = 0.9f;
        ren_extralight = 255;
        return;
    }
    if (debug_fullbright.d)
        return;

    if (player->powers[PW_NightVision] > 0 && player->effect_colourmap)
    {
        float r, g, b;
        V_GetColmapRGB(player->effect_colourmap, &r, &g, &b);
        // Blends from 1 (no change) towards the colourmap's colour: a red of 0.4 at strength 0.5
        // gives a multiplier of 0.7.
        ren_red_mul = (r - 1.0f) * s + 1.0f;
        ren_grn_mul = (g - 1.0f) * s + 1.0f;
        ren_blu_mul = (b - 1.0f) * s + 1.0f;
        ren_extralight = int(s * 255.0f);
    }
    else if (player->powers[PW_Infrared] > 0)
        ren_extralight = int(s * 255.0f);
}

void RGL_ColourmapEffect(player_s *player)
{
    float s;
    if (!RGL_PowerEffectStrength(player, &s) || !Invulnerable(player) ||
        !player->effect_colourmap || !FlashOn(player) || invuln_fx > 1)
        return;

    glColor4f(1, 1, 1, 0);
    // The result is white * (1 - screen), which inverts the view: 0.2 becomes 0.8.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    FillRect(float(viewwindow_x), float(viewwindow_y), float(viewwindow_w),
             float(viewwindow_h));
    glDisable(GL_BLEND);
    // RGL_PaletteEffect only switches blending on and counts on this function being in place.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void RGL_PaletteEffect(player_s *player)
{
    float s;
    bool flash = true;
    if (RGL_PowerEffectStrength(player, &s))
    {
        if (Invulnerable(player) && player->effect_colourmap)
        {
            if (FlashOn(player))
            {
                if (invuln_fx == 1 && DriverHasColourMatrix())
                    GreyViewThroughColourMatrix();
                // Leaves before the fill, so no tint or flash covers the inverted view.
                return;
            }
            if (player->powers[PW_NightVision] > 0)
            {
                float r, g, b;
                V_GetColmapRGB(player->effect_colourmap, &r, &g, &b);
                glColor4f(r, g, b, s * 0.2f);
                flash = false;
            }
        }
        else if (player->powers[PW_NightVision] > 0 && player->effect_colourmap)
        {
            float r, g, b;
            V_GetColmapRGB(player->effect_colourmap, &r, &g, &b);
            glColor4f(r, g, b, s * 0.2f);
            flash = false;
        }
    }

    if (flash)
    {
        unsigned char rgb[3];
        V_IndexColourToRGB(pal_black, rgb);
        // The flash is read from what pal_black currently looks like; pure black means none, and
        // leaving then also avoids a division by zero.
        const int m = std::max({ rgb[0], rgb[1], rgb[2] });
        if (m == 0)
            return;
        // Splits the colour into a bright tint and an alpha: (100, 0, 0) becomes full red at alpha
        // 0.39. The cap of 200 limits alpha to 0.78, so the view still shows through.
        const float a = float(std::min(m, 200));
        glColor4f(rgb[0] / a, rgb[1] / a, rgb[2] / a, a / 255.0f);
    }

    glEnable(GL_BLEND);
    // Covers the whole screen, not just the view window.
    FillRect(0, 0, float(SCREENWIDTH), float(SCREENHEIGHT));
    glDisable(GL_BLEND);
}

void FUZZ_Update()
{
    if (!fuzz_image)
    {
        fuzz_image = W_ImageLookup("FUZZ_MAP", INS_Texture, ILF_Null | ILF_Exact);
        if (!fuzz_image)
            I_Error("Cannot find essential image: FUZZ_MAP\n");
    }
    // Moves 3/256 of the texture a frame. The wrap at 1024 is exactly 4 repeats, so it causes no
    // jump.
    fuzz_yoffset = float((framecount * 3) & 1023) / 256.0f;
}

void FUZZ_Adjust(plib::vec2_c *tc, const mobj_s *mo)
{
    // The texture shifts by one repeat per 520 map units. Only the fraction is kept, with its
    // sign: x = 780 adds 0.5 and x = -780 subtracts it.
    tc->x += std::fmod(mo->x / 520.0f, 1.0f);
    tc->y += fuzz_yoffset + std::fmod(mo->y / 520.0f, 1.0f);
}
