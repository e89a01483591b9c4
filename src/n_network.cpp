// The tic layer: building and running tics, interpolation between them.
#include "src/con_var.h"

// not built yet: the tic layer; only its console variables are defined here.
cvar_c m_busywait;
cvar_c r_lerp;
