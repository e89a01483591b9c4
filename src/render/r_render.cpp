// One frame of the 3D view: the view set-up from the camera (field of view,
// eye, angles, clip angles), the walk, then the solid pass near to far and
// the translucent pass far to near.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_glsetup.h"
#include "src/engine/con_var.h"
#include "src/render/r_main.h"
#include "src/render/r_model.h"
#include "src/render/r_occlude.h"
#include "src/render/r_point.h"
#include "src/render/r_sky.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/r_weapon.h"

namespace
{
float ClampFov(float fov)
{
    return std::min(175.0f, std::max(5.0f, fov));
}

// An interpolated angle turns the short way from the last tic's, so it
// may lie a little below 0 or beyond a full turn.
angle_t WrapAngle(float angle)
{
    return static_cast<angle_t>(static_cast<int64_t>(angle));
}

void SetupView(int x, int y, int w, int h, mobj_s *camera, bool full_height, float expand_w)
{
    viewwindow_x = x;
    viewwindow_y = y;
    viewwindow_w = w;
    viewwindow_h = h;
    view_cam_mo = camera;

    float fov = ClampFov(r_fov.f);
    if (splitscreen_mode)
        fov = fov * 2.0f / 3.0f;
    view_x_slope = std::tan(fov * float(M_PI) / 360.0f);
    view_y_slope = full_height ? 0.625f : 0.525f;
    viewiszoomed = false;

    player_s *player = camera->player;
    if (player && player->zoom_fov > 0)
    {
        // A weapon's zoom is clamped like the view's own field of view, so
        // a zoom of a half turn or more cannot give an infinite slope.
        viewiszoomed = true;
        const float z = std::tan(ClampFov(float(player->zoom_fov)) * float(M_PI) / 360.0f);
        view_y_slope *= z / view_x_slope;
        view_x_slope = z;
    }

    view_expand_w = expand_w;
    view_x_slope *= expand_w;

    // The eye goes between the camera's last two tics like every other
    // thing, so the player's own walking, turning and looking are as
    // smooth as the world around them. A float holds an angle to 24 bits
    // only, so at the tic itself the camera's own angles are taken.
    const float f = N_GetInterpolater();
    const bool between_tics = f != 1.0f;
    float eye[3];
    camera->GetInterpolatedPosition(eye);
    viewx = eye[0];
    viewy = eye[1];
    viewz = eye[2];
    viewangle = between_tics ? WrapAngle(camera->GetInterpolatedAngle()) : camera->angle;

    if (player)
        viewz += f * player->viewz + (1.0f - f) * player->prev_viewz;
    else
        viewz += 0.9f * camera->height;

    viewsubsector = camera->subsector;
    viewvertangle =
        between_tics ? WrapAngle(camera->GetInterpolatedVertAngle()) : camera->vertangle;
    view_props = R_PointGetProps(viewsubsector, viewz);

    if (player)
    {
        viewvertangle += M_ATan(player->kick_offset);
        if (!level_flags.mlook)
            viewvertangle = 0;
        if (viewz > camera->ceilingz - 2)
            viewz = camera->ceilingz - 2;
        if (viewz < camera->floorz + 2)
            viewz = camera->floorz + 2;
    }

    viewsin = M_Sin(viewangle);
    viewcos = M_Cos(viewangle);
    const float s = M_Sin(viewvertangle), c = M_Cos(viewvertangle);
    viewforward = plib::vec3_c(c * viewcos, c * viewsin, s);
    viewup = plib::vec3_c(-s * viewcos, -s * viewsin, c);
    viewright = viewforward.Cross(viewup);

    float k = float(viewvertangle) * 360.0f / 4294967296.0f;
    if (k > 180.0f)
        k -= 360.0f;
    k = k * float(M_PI) / 180.0f;
    sprite_skew = std::tan(-k / 2.0f);

    const float d = std::cos(std::fabs(k)) - std::sin(std::fabs(k)) * view_y_slope;
    const angle_t a = d > 0.01f ? M_ATan(view_x_slope / d) : ANG180;
    if (d > 0.01f && a != ANG180)
    {
        clip_left = a;
        clip_right = angle_t(0) - a;
        clip_scope = a * 2;
    }
    else
    {
        clip_scope = ANG180;
        clip_left = ANG45;
        clip_right = ANG270 + ANG45;
    }

    framecount++;
    validcount++;
    rgl_weapon_r = rgl_weapon_g = rgl_weapon_b = 0;
}
}  // namespace

void R_Render(int x, int y, int w, int h, mobj_s *camera, bool full_height, float expand_w)
{
    SetupView(x, y, w, h, camera, full_height, expand_w);
    player_s *player = camera->player;

    FUZZ_Update();
    R2_ClearBSP();
    RGL_1DOcclusionClear();
    drawsubs.clear();

    RGL_RainbowEffect(player);
    RGL_SetupMatrices3D();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);

    RGL_BeginSky();
    RGL_WalkLevel();
    RGL_FinishSky();

    solid_mode = true;
    RGL_StartUnits(true);
    for (drawsub_c *dsub : drawsubs)
        RGL_DrawSubsector(dsub);
    RGL_FinishUnits();
    // The solid pass, most of the frame's pixels, goes to the driver now: a
    // driver that draws in threads of its own draws it while the rest of
    // the frame (things, weapon, HUD) is still being sent.
    glFlush();

    solid_mode = false;
    RGL_StartUnits(false);
    for (auto it = drawsubs.rbegin(); it != drawsubs.rend(); ++it)
        RGL_DrawSubsector(*it);
    RGL_FinishUnits();

    if (player)
    {
        solid_mode = false;
        RGL_StartUnits(false);
        RGL_DrawWeaponModel(player);
        RGL_FinishUnits();
    }

    glDisable(GL_DEPTH_TEST);
    RGL_SetupMatrices2D();

    if (player)
    {
        RGL_DrawWeaponSprites(player);
        RGL_ColourmapEffect(player);
        RGL_PaletteEffect(player);
        RGL_DrawCrosshair(player);
    }
}
