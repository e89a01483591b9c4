// Looking at a loaded level.
#include "tests/support/view_kit.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "qsl/levels.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "src/engine/m_math.h"
#include "src/play/p_gaps.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/engine/m_argv.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_modes.h"
#include "src/render/r_texgl.h"
#include "src/render/r_point.h"
#include "src/render/w_image.h"
#include "tests/support/play_world.h"

namespace krag_test
{
bool OpenViewWindow(int width, int height, const char *title, std::string *why)
{
    CON_ResetAllVars(true);
    if (SDL_Init(0) != 0)
    {
        *why = SDL_GetError();
        return false;
    }
    I_StartupGraphics();
    scrmode_c mode(width, height, 32, false);
    if (!I_SetScreenSize(&mode))
    {
        *why = std::string("no windowed mode of that size: ") + SDL_GetError();
        return false;
    }
    // The globals take the size only once the mode has been set, and before the renderer's own
    // set-up below.
    SCREENWIDTH = width;
    SCREENHEIGHT = height;
    SCREENBITS = 32;
    FULLSCREEN = false;
    I_PutTitle(title);
    RGL_Init();
    R_SoftInitResolution();
    // The built-in images, the sky flat's among them, which start-up makes
    // before any level names them.
    W_InitImages();
    level_flags.mlook = true;
    return true;
}

void CloseViewWindow()
{
    // The textures go with the context, as at a change of mode.
    W_DeleteAllImages();
    I_ShutdownGraphics();
}

void StartViewLevel(const std::string &map)
{
    StartLevel(map);
    // This has to follow StartLevel, since the sky's name is read from the current map.
    sky_image = W_ImageLookup(currmap->sky, INS_Texture, 0);
}

// Body and player point at each other, as code reaching one through the other expects. The weapon
// slot stays at -1 until HoldWeapon makes it 0.
view_camera_c::view_camera_c() : mo(new mobj_s()), player(new player_s())
{
    mo->player = player;
    player->mo = mo;
    player->viewz = player->prev_viewz = EYE_HEIGHT;
    mo->height = 56;
    mo->radius = 16;
    mo->visibility = mo->vis_target = 1;
    player->ready_wp = -1;
    player->health = 100;
}

// The camera made both objects itself and frees them itself; things made by PlaceModelThings are
// not its own.
view_camera_c::~view_camera_c()
{
    delete player;
    delete mo;
}

// Floor, ceiling and properties are taken from the sector found at the point, so a level must be
// loaded. The body keeps pointers into that level, so place the camera again after another level
// starts.
void view_camera_c::Place(float x, float y, angle_t yaw, float pitch_degrees)
{
    subsector_s *sub = R_PointInSubsector(x, y);
    mo->x = x;
    mo->y = y;
    mo->z = sub->sector->f_h;
    mo->subsector = sub;
    mo->floorz = sub->sector->f_h;
    mo->ceilingz = sub->sector->c_h;
    mo->props = &sub->sector->props;
    mo->angle = yaw;
    // A downward pitch is wrapped into the upper part of the circle before it is scaled to 32
    // bits, because converting a negative double to an unsigned type is undefined. For example,
    // -45 becomes 315 degrees, 0.875 of a turn, or 0xE0000000.
    const double turns = (pitch_degrees < 0 ? pitch_degrees + 360.0 : pitch_degrees) / 360.0;
    mo->vertangle = angle_t(turns * 4294967296.0);
    mo->UpdateLastTicRender();
}

// Everything is looked up and checked before anything changes, so a false result leaves the camera
// as it was. A ready state of 0 counts as having none.
bool view_camera_c::HoldWeapon(const char *weapon)
{
    weapondef_c *info = weapondefs.Lookup(weapon);
    mobjtype_c *type = mobjtypes.LookupPlayer(1);
    if (!info || !type || info->ready_state <= 0)
        return false;
    mo->info = type;
    // Its own light is what the weapon model is lit by.
    mo->state = &states[type->spawn_state ? type->spawn_state : type->idle_state];
    player->weapons[0] = playerweapon_t();
    player->weapons[0].info = info;
    player->weapons[0].owned = true;
    player->weapons[0].model_skin = info->model_skin;
    player->weapon_last_frame = -1;
    player->ready_wp = 0;
    // Clears what an earlier weapon left in every sprite slot; only the first is filled again.
    for (pspdef_t &psp : player->psprites)
        psp = pspdef_t();
    pspdef_t &psp = player->psprites[0];
    psp.state = &states[info->ready_state];
    psp.tics = psp.state->tics;
    psp.visibility = psp.vis_target = 1;
    return true;
}

std::vector<mobj_s *> PlaceModelThings(const view_camera_c &camera, int copies)
{
    std::vector<const mobjtype_c *> types;
    for (int i = 0; i < mobjtypes.GetSize(); i++)
    {
        const mobjtype_c *type = mobjtypes[i];
        const int first = type->spawn_state ? type->spawn_state : type->idle_state;
        // Types without a positive number are left out, as are those with neither a spawn nor an
        // idle state, since index 0 means no state.
        if (type->number > 0 && first > 0 && (states[first].flags & STATEF_MODEL))
            types.push_back(type);
    }
    std::sort(types.begin(), types.end(),
              [](const mobjtype_c *a, const mobjtype_c *b) { return a->number < b->number; });

    std::vector<mobj_s *> placed;
    const angle_t yaw = camera.mo->angle;
    const float c = M_Cos(yaw), s = M_Sin(yaw);
    for (int copy = 0; copy < copies; copy++)
        for (size_t k = 0; k < types.size(); k++)
        {
            const float ahead = 128 + 48 * copy;
            // Centres the row on the line of sight: three types stand at -48, 0 and 48, two at -24
            // and 24.
            const float side = 48 * (float(k) - 0.5f * float(types.size() - 1));
            // The vector (c, s) points ahead and (s, -c) to the right. At yaw 0 the first row is
            // 128 units along x, and a positive `side` moves a thing towards lower y.
            mobj_s *mo = P_MobjCreateObject(camera.mo->x + ahead * c + side * s,
                                            camera.mo->y + ahead * s - side * c, ONFLOORZ,
                                            types[k]);
            mo->angle = yaw + ANG180;
            mo->visibility = mo->vis_target = 1;
            placed.push_back(mo);
        }
    return placed;
}

// The text returned belongs to the weapon's definition, so use it only while the definitions stay
// loaded.
const char *FirstModelWeapon()
{
    for (int i = 0; i < weapondefs.GetSize(); i++)
    {
        const weapondef_c *w = weapondefs[i];
        if (w->ready_state > 0 && (states[w->ready_state].flags & STATEF_MODEL))
            return w->name.c_str();
    }
    return nullptr;
}

}  // namespace krag_test
