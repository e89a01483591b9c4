// Input events, key bindings and the building of tic commands.
#include "src/con_var.h"

// not built yet: the input layer; only its console variables are defined here.
cvar_c in_running;
cvar_c in_stageturn;
cvar_c joy_dead;
cvar_c joy_peak;
cvar_c joy_tuning;
cvar_c mouse_filter;
cvar_c debug_joyaxis;
cvar_c debug_mouse;
