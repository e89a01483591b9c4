// Level set-up: loading a map and its GL nodes and spawning its things.
#include "src/con_var.h"

// not built yet: the level set-up; only its console variables are defined here.
cvar_c m_goobers;
