// The renderer's cvars and settings, its clock and the teleport fade
// request.
#include "src/render/r_main.h"

#include "qsl/language.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/play/p_setup.h"
#include "src/render/r_view.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

cvar_c r_fov;
cvar_c r_zoomfov;
cvar_c r_crosshair;
cvar_c r_crosscolor;
cvar_c r_crosssize;
cvar_c r_crossbright;
cvar_c r_nearclip;
cvar_c r_farclip;
cvar_c r_fadepower;
cvar_c r_precache_tex;
cvar_c r_precache_sprite;
cvar_c r_precache_model;
cvar_c r_colormaterial;
cvar_c r_colorlighting;
cvar_c r_dumbsky;
cvar_c r_dumbmulti;
cvar_c r_dumbcombine;
cvar_c r_dumbclamp;
cvar_c r_gl2_path;
cvar_c debug_fullbright;
cvar_c debug_hom;
cvar_c r_md5scale;

int usegamma = 2;
int telept_effect = 0, telept_reverse = 0, telept_flash = 1;
int invuln_fx = 2;
int vorn_fading = 1;
int var_mipmapping = 0, var_smoothing = 0;
int use_dlights = 1;
int detail_level = 1;
bool var_dither = false;
int monitor_size = 0;
int sprite_kludge = 0;

static int (*render_clock)() = I_GetTime;

int R_GetTime()
{
    return render_clock();
}

void R_SetClock(int (*get_time)())
{
    render_clock = get_time ? get_time : I_GetTime;
}

bool telept_active = false;
int telept_starttic = 0;

void R_StartFading(int start, int)
{
    telept_active = true;
    telept_starttic = leveltime + start;
}

const image_c *shadow_image = nullptr;

void RGL_LoadLights()
{
    // Looked up now so that a missing one is reported at start-up.
    shadow_image = W_ImageLookup("SHADOW_STD", INS_Graphic, 0);
}

void R_Init()
{
    E_ProgressMessage(language["RefreshDaemon"]);
    framecount = 0;
    V_InitColour();
    RGL_LoadLights();
}

// The level's sky picture: set at level start and by a loaded game.
const image_c *sky_image = nullptr;
