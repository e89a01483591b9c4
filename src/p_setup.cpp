// Level set-up: loading a map and its GL nodes and spawning its things.
#include "src/p_setup.h"

#include "src/con_var.h"

// not built yet: the level set-up; only its console variables, the level time, its
// settings and the placeholders below are here.
cvar_c m_goobers;

int leveltime = 0;
bool var_obituaries = true;

// not built yet: the play simulation's start-up steps.
void P_Init()
{
}

void P_MapInit()
{
}

void P_InitSwitchList()
{
}
