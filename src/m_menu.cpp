// The menus and option pages.
#include "src/m_menu.h"

#include "src/con_var.h"

// not built yet: the menus; only the language variable, a quit prompt that does nothing and a responder that takes nothing are here.
cvar_c m_language;

bool menuactive = false;

bool M_Responder(event_t *)
{
    return false;
}

void M_QuitKRAG(int)
{
}
