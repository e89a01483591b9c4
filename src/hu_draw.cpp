// HUD drawing primitives in the virtual 320x200 frame.
#include "src/con_var.h"

// not built yet: the HUD drawing; only its console variables are defined here.
cvar_c r_aspect;
