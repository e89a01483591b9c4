// The video device: the OpenGL window, its modes and swap control.
#include "src/i_video.h"

#include "src/con_var.h"

// not built yet: the video device; only the screen size and its console variables are here.
int SCREENWIDTH = 640;
int SCREENHEIGHT = 480;

cvar_c in_grab;
cvar_c r_vsync;
