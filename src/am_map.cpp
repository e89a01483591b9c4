// The automap.
#include "src/con_var.h"

// not built yet: the automap; only its console variables are defined here.
cvar_c am_smoothing;
cvar_c am_gridsize;
