// Cheat codes and the level-change cheat.
#include "src/m_cheat.h"

// not built yet: the cheats; changing level does nothing.
void M_ChangeLevelCheat(const char *)
{
}

// not built yet: the cheat sequences.
void M_CheatInit()
{
}

// not built yet: cheat matching.
bool M_CheatResponder(event_t *)
{
    return false;
}
