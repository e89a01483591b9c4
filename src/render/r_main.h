// The renderer's settings and cvars, its start-up step and clock, the
// teleport fade request, the current sky and screen wipes.
#ifndef KRAG_R_MAIN_H
#define KRAG_R_MAIN_H

class cvar_c;

// Configuration settings read by the renderer.
extern int usegamma;
extern int telept_effect, telept_reverse, telept_flash;
extern int invuln_fx;
extern int vorn_fading;
extern int var_mipmapping, var_smoothing;
extern int use_dlights;
extern int detail_level;
extern bool var_dither;
extern int monitor_size;
extern int sprite_kludge;

// The renderer's cvars.
extern cvar_c r_fov, r_zoomfov;
extern cvar_c r_crosshair, r_crosscolor, r_crosssize, r_crossbright;
extern cvar_c r_nearclip, r_farclip;
extern cvar_c r_fadepower;
extern cvar_c r_precache_tex, r_precache_sprite, r_precache_model;
extern cvar_c r_colormaterial, r_colorlighting;
extern cvar_c r_dumbsky, r_dumbmulti, r_dumbcombine, r_dumbclamp;
extern cvar_c r_gl2_path;
extern cvar_c debug_fullbright, debug_hom;
extern cvar_c r_md5scale;

// The start-up step of the renderer.
void R_Init();

class image_c;

// The blob drawn under things, found at start-up.
extern const image_c *shadow_image;
void RGL_LoadLights();

// The renderer's clock in tics: I_GetTime unless a test installs its own
// (null restores it).
int R_GetTime();
void R_SetClock(int (*get_time)());

// A teleport fade was asked for, starting at that level time.
extern bool telept_active;
extern int telept_starttic;
// Called by the teleporter; `end` is not used.
void R_StartFading(int start, int end);

// The sky of the current level.
extern const image_c *sky_image;

// Screen wipes (r_wipe.cpp). Takes the frame just drawn, still in the back
// buffer, as the wipe's starting picture; `reverse` is kept but changes
// nothing.
void RGL_InitWipe(int reverse, int method);
// One step of the running wipe; true when it has finished.
bool RGL_DoWipe();
void RGL_StopWipe();

#endif
