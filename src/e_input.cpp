// Input events, key bindings and the building of tic commands.
#include "src/e_input.h"

#include "src/con_var.h"

// not built yet: the input layer; only its console variables, the binding match and a responder that records nothing are here.
cvar_c in_running;
cvar_c in_stageturn;
cvar_c joy_dead;
cvar_c joy_peak;
cvar_c joy_tuning;
cvar_c mouse_filter;
cvar_c debug_joyaxis;
cvar_c debug_mouse;

bool E_MatchesKey(int binding, int key)
{
    return key == (binding >> 16) || key == (binding & 0xFFFF);
}

bool INP_Responder(event_t *)
{
    return false;
}
