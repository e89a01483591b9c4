// Weapon sprites and the crosshair.
#include "src/render/r_weapon.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "qsl/states.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/render/r_colormap.h"
#include "src/render/r_effects.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "src/render/r_things.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"

// Turns the player's sprite slots into lit, textured quads and draws a pulsing crosshair.
// RGL_DrawWeaponSprites picks which slots and states to show and hands each to RGL_DrawPSprite,
// which finds the image, places it, gathers light through DLIT_PSprite and draws it in passes.
// RGL_DrawCrosshair works separately and keeps its pulse and its image between calls. Both drawing
// paths read the view window and the zoom flag, so the view must be set up first.
const int crosshair_colors[8] = { 0xCCCCCC, 0x0000FF, 0x00DD00, 0x00DDDD,
                                  0xFF0000, 0xFF00FF, 0xDDDD00, 0xFF9922 };

int xh_count = 0, xh_dir = 1;

namespace
{
// The number whose image is held in crosshair_image. Zero lies outside the drawable range 1 to 9,
// so it never matches a real choice.
int crosshair_which = 0;
const image_c *crosshair_image = nullptr;

// A negative ready_wp means that no weapon is up, and it must not be used as an index; callers
// test for the null result.
const playerweapon_t *ReadyWeapon(const player_s *p)
{
    return p->ready_wp >= 0 ? &p->weapons[p->ready_wp] : nullptr;
}
}  // namespace

const image_c *R2_GetOtherSprite(int sprite, int frame, bool *flip)
{
    *flip = false;
    if (sprite == 0)
        return nullptr;
    const spriteframe_c *sf = W_GetSpriteFrame(sprite, frame);
    if (!sf || !sf->images[0])
        return W_ImageForDummySprite();
    *flip = sf->flip[0] != 0;
    return sf->images[0];
}

void DLIT_PSprite(mobj_s *mo, void *data)
{
    // Callback for both light iterators. It reads lit_pos when called, so the position must be set
    // before iterating, and each light goes into col[0] alone.
    psprite_coord_data_t *pc = static_cast<psprite_coord_data_t *>(data);
    SYS_ASSERT(mo->dlight.shader);
    mo->dlight.shader->Sample(&pc->col[0], pc->lit_pos.x, pc->lit_pos.y, pc->lit_pos.z);
}

void RGL_DrawPSprite(pspdef_t *psp, int which, player_s *p, region_properties_s *props,
                     const state_s *state)
{
    // The state comes as an argument instead of from psp, so a zoomed weapon can show another
    // state at the slot's position.
    if ((state->flags & STATEF_MODEL) || state->sprite == 0)
        return;

    bool flip;
    const image_c *image = R2_GetOtherSprite(state->sprite, state->frame, &flip);
    if (!image)
        return;

    mobj_s *mo = p->mo;
    sprite_passes_s q;
    float T = 1.0f;
    bool fuzzy = false;
    // Slot 2 skips the player's visibility, the effect colormap and the fuzz, so an invisible
    // player still sees the weapon's crosshair.
    if (which == 2)
        q.tex = W_ImageCache(image, false, nullptr);
    else
    {
        q.tex = W_ImageCache(image, false, ren_fx_colmap);
        T = mo->visibility;
        fuzzy = (mo->flags & MF_FUZZY) != 0;
    }
    // The two visibilities multiply: 0.5 for the player and 0.5 for the slot give 0.25.
    T *= psp->visibility;
    if (T <= 0)
        return;

    // The picture may fill only part of its texture. With 100 of 128 columns used, s runs from
    // 0.002 to 0.77925; the small inset keeps sampling off the side edges.
    float s1 = 0.002f, s2 = float(image->actual_w) / image->total_w - 0.002f;
    if (flip)
        std::swap(s1, s2);
    const float t2 = float(image->actual_h) / image->total_h;
    q.texc[0] = plib::vec2_c(s1, 0);
    q.texc[1] = plib::vec2_c(s1, t2);
    q.texc[2] = plib::vec2_c(s2, t2);
    q.texc[3] = plib::vec2_c(s2, 0);

    // The virtual 320 x 200 screen over the view window.
    const float W = image->actual_w * image->scale_x;
    const float E = view_expand_w;
    const float x0 = float(viewwindow_x), y0 = float(viewwindow_y);
    const float w = float(viewwindow_w), h = float(viewwindow_h);
    // Centres the image on a virtual screen 320 * E wide, then shifts it. With E = 1, W = 100 and
    // no shifts, u is 110; in a window 640 wide at x0 = 0 the sprite spans 220 to 420.
    const float u = (320.0f * E - W) * 0.5f + (psp->sx - image->offset_x * image->scale_x);
    const float left = x0 + u * w / (320.0f * E);
    const float right = x0 + (u + W) * w / (320.0f * E);
    // Heights count upwards from the window's bottom in 200ths of its height, so a larger sy
    // lowers the sprite. Scaling both edges by 2/3 for split screen shrinks it towards the bottom.
    float a = image->offset_y * image->scale_y - psp->sy;
    float b = a + image->actual_h * image->scale_y;
    if (splitscreen_mode)
    {
        a *= 2.0f / 3.0f;
        b *= 2.0f / 3.0f;
    }
    const float bottom = y0 - 1 + a * h * 0.005f;
    const float top = y0 - 1 + b * h * 0.005f;
    q.vert[0] = plib::vec3_c(left, bottom, 0);
    q.vert[1] = plib::vec3_c(left, top, 0);
    q.vert[2] = plib::vec3_c(right, top, 0);
    q.vert[3] = plib::vec3_c(right, bottom, 0);
    q.normal = plib::vec3_c(0, 0, 1);

    // A lowered or wide sprite can reach past the view window; the scissor cuts it there.
    glScissor(viewwindow_x, viewwindow_y, viewwindow_w, viewwindow_h);
    glEnable(GL_SCISSOR_TEST);

    RGL_StartSpriteQuad(&q, image, T, fuzzy);

    if (fuzzy)
    {
        // Set after RGL_StartSpriteQuad so that these values are the ones in force when the passes
        // are drawn.
        q.blending = BL_MASKED | BL_ALPHA;
        q.alpha = 1.0f;
        q.fuzz_tex = W_ImageCache(fuzz_image, false, nullptr);
        for (int i = 0; i < 4; i++)
        {
            // Taken from screen position, not from the image, so the pattern's scale doesn't
            // depend on the sprite: x = 320 on a 640 wide screen gives 0.5.
            q.fuzz_texc[i] = plib::vec2_c(q.vert[i].x / SCREENWIDTH, q.vert[i].y / SCREENHEIGHT);
            FUZZ_Adjust(&q.fuzz_texc[i], mo);
        }
    }
    else
    {
        // Lit like a point just ahead of the player at shot height.
        psprite_coord_data_t data;
        for (int i = 0; i < 4; i++)
        {
            data.vert[i] = q.vert[i];
            data.texc[i] = q.texc[i];
            data.col[i].Clear();
        }
        const float lz = mo->z + mo->height * mo->info->shotheight;
        data.lit_pos = plib::vec3_c(mo->x + 120 * viewcos, mo->y + 120 * viewsin, lz);
        colormap_shader_c *shader = R_GetColormapShader(props, state->bright);
        // The sector's light is sampled 120 units ahead. This must happen before lit_pos is moved
        // to 24 units ahead for the dynamic lights.
        shader->Sample(&data.col[0], data.lit_pos.x, data.lit_pos.y, data.lit_pos.z);

        if (use_dlights && ren_extralight < 250)
        {
            data.lit_pos = plib::vec3_c(mo->x + 24 * viewcos, mo->y + 24 * viewsin, lz);
            const float x = data.lit_pos.x, y = data.lit_pos.y;
            // The search box reaches 96 units either side of the lit point and spans the player's
            // height. For a player at x = 1000 facing along +x, the point is 1024 and the box runs
            // from 928 to 1120.
            P_DynamicLightIterator(x - 96, y - 96, mo->z, x + 96, y + 96, mo->z + mo->height,
                                   DLIT_PSprite, &data);
            P_SectorGlowIterator(mo->subsector->sector, x - 96, y - 96, mo->z, x + 96, y + 96,
                                 mo->z + mo->height, DLIT_PSprite, &data);
        }
        for (int i = 0; i < 4; i++)
            q.col[i] = data.col[0];
        // Detail levels 0, 1 and 2 allow 4, 6 and 8 passes.
        q.passes = 2 * detail_level + 4;
    }

    RGL_StartUnits(false);
    RGL_DrawSpritePasses(&q);
    RGL_FinishUnits();

    // Scissoring is global GL state; left on, it would clip whatever is drawn next outside this
    // window.
    glDisable(GL_SCISSOR_TEST);
}

void RGL_DrawWeaponSprites(player_s *p)
{
    const playerweapon_t *ready = ReadyWeapon(p);
    if (viewiszoomed)
    {
        pspdef_t *psp = &p->psprites[0];
        // While zoomed, only slot 0 is drawn, with the weapon's zoom state in place of its own. A
        // weapon without one shows nothing.
        if (ready && psp->state && ready->info->zoom_state > 0)
            RGL_DrawPSprite(psp, 0, p, view_props, &states[ready->info->zoom_state]);
        return;
    }
    // Slots go in rising order, so later ones are drawn over earlier ones.
    for (int i = 0; i < NUMPSPRITES; i++)
    {
        pspdef_t *psp = &p->psprites[i];
        if (ready && psp->state)
            RGL_DrawPSprite(psp, i, p, view_props, psp->state);
    }
}

void RGL_DrawCrosshair(player_s *p)
{
    // The standard crosshair gives way when the ready weapon has its own in slot 2. These early
    // returns also leave the pulse where it stood.
    if (viewiszoomed || (ReadyWeapon(p) && p->psprites[2].state) || p->health <= 0)
        return;
    if (r_crosshair.d < 1 || r_crosshair.d > 9 || r_crosssize.f < 0.1f ||
        r_crossbright.f < 0.1f)
        return;

    // The lookup by name runs only when the setting changes or no image is held; setting 3 asks
    // for STDCROSS3.
    if (!crosshair_image || r_crosshair.d != crosshair_which)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "STDCROSS%d", r_crosshair.d);
        crosshair_image = W_ImageLookup(name, INS_Graphic, 0);
        crosshair_which = r_crosshair.d;
    }
    const GLuint tex = W_ImageCache(crosshair_image, true, nullptr);

    // Turning before stepping keeps the count within 0 to 31, a cycle of 62 calls. Brightness
    // swings between 1.0 and 0.69 of r_crossbright.
    if (xh_count == 31)
        xh_dir = -1;
    else if (xh_count == 0)
        xh_dir = +1;
    xh_count += xh_dir;
    const float k = r_crossbright.f * (1.0f - xh_count * 0.01f);

    // The mask keeps any setting inside the table, so 9 picks entry 1. Entries are 0xRRGGBB:
    // 0xFF9922 splits into 255, 153 and 34 before scaling by k.
    const int colour = crosshair_colors[r_crosscolor.d & 7];
    const float r = ((colour >> 16) & 0xFF) / 255.0f * k;
    const float g = ((colour >> 8) & 0xFF) / 255.0f * k;
    const float b = (colour & 0xFF) / 255.0f * k;

    // Half the side in pixels, since 0.0015625 is 1/640. Size 16 gives 16 on a 640 wide screen, a
    // square of 32 pixels, and twice that at 1280.
    const float v = std::round(r_crosssize.f * SCREENWIDTH * 0.0015625f);
    const float cx = float(viewwindow_x + viewwindow_w / 2);
    const float cy = float(viewwindow_y + viewwindow_h / 2);

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Additive blending: black texels leave the scene as it is, and a smaller k adds less light.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor3f(r, g, b);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, 0);
    glVertex2f(cx - v, cy - v);
    glTexCoord2f(0, 1);
    glVertex2f(cx - v, cy + v);
    glTexCoord2f(1, 1);
    glVertex2f(cx + v, cy + v);
    glTexCoord2f(1, 0);
    glVertex2f(cx + v, cy - v);
    glEnd();
    // Puts ordinary alpha blending back, because the additive function would otherwise carry over
    // into later drawing.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}
