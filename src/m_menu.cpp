// The menus and option pages.
#include "src/con_var.h"

// not built yet: the menus; only its console variables are defined here.
cvar_c m_language;
