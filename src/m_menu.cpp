// The menus and option pages.
#include "src/m_menu.h"

#include "src/con_var.h"

// not built yet: the menus; only the language variable and a quit prompt that does nothing are here.
cvar_c m_language;

void M_QuitKRAG(int)
{
}
