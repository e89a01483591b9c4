// The renderer's set-up and its settings.
#include "src/con_var.h"

// not built yet: the renderer; only its console variables are defined here.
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
