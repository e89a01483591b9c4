// Line and sector specials of the running level.
#include "src/p_spec.h"

// not built yet: the level's specials at its start.
void P_SpawnSpecials1()
{
}

void P_SpawnSpecials2(int)
{
}

// not built yet: the active specials; there are none to destroy.
void P_DestroyAllForces()
{
}

void P_DestroyAllLights()
{
}

void P_DestroyAllPlanes()
{
}

void P_DestroyAllSliders()
{
}

void P_DestroyAllAmbientSFX()
{
}

// not built yet: the specials of the running level; nothing scrolls, hurts or times out.
void P_UpdateSpecials()
{
}

// not built yet: sector specials under players; no sector hurts or counts a secret.
void P_PlayerInSpecialSector(player_s *, sector_s *)
{
}
