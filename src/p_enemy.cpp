// Monster behaviour: looking for targets, chasing and attacking.
#include "src/con_var.h"

// not built yet: the monster behaviour; only its console variables are defined here.
cvar_c g_aggression;
