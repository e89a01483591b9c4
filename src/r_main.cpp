// The renderer's set-up and its settings.
#include "src/r_main.h"

#include <GL/gl.h>

#include "src/con_var.h"
#include "src/i_system.h"
#include "src/i_video.h"
#include "src/r_modes.h"

// not built yet: the renderer; only its console variables, its settings, the
// screen read-back and the placeholders below are here.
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

// not built yet: listing the screen modes.
void R_DumpResList()
{
}

// not built yet: choosing a mode; the configured one is set as it is.
void R_InitialResolution()
{
    scrmode_c mode(SCREENWIDTH, SCREENHEIGHT, SCREENBITS, FULLSCREEN);
    if (!I_SetScreenSize(&mode))
        I_Error("Unable to set any resolution!\n");
}

// not built yet: the renderer's OpenGL state.
void RGL_Init()
{
}

// not built yet: the renderer's state for a new mode.
void R_SoftInitResolution()
{
}

// not built yet: the renderer's start-up.
void R_Init()
{
}

// not built yet: the progress screen.
void RGL_DrawProgress(int, int)
{
}

// not built yet: the palette.
void V_InitPalette()
{
}

// not built yet: the colour state of a frame.
void V_ColourNewFrame()
{
}

// not built yet: the palette effects.
void R_PaletteStuff()
{
}

// not built yet: the screen wipes; a wipe ends at once.
void RGL_InitWipe(int, int)
{
}

bool RGL_DoWipe()
{
    return true;
}

void RGL_StopWipe()
{
}

void RGL_ReadScreen(int x, int y, int w, int h, unsigned char *rgb)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL gives the bottom row first; the caller wants the top first.
    for (int row = 0; row < h; row++)
        glReadPixels(x, y + h - 1 - row, w, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb + (size_t)row * w * 3);
}

// not built yet: the sky and palette effects.
const image_c *sky_image = nullptr;

void V_SetPalette(int, float)
{
}
