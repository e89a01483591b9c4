// The video device: the OpenGL window, its modes and swap control.
#include "src/con_var.h"

// not built yet: the video device; only its console variables are defined here.
cvar_c in_grab;
cvar_c r_vsync;
