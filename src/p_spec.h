// Line and sector specials, moving planes, sliding doors, lights, ambient
// sounds and forces of the running level.
#ifndef KRAG_P_SPEC_H
#define KRAG_P_SPEC_H

struct player_s;
struct sector_s;

// Level start, before the things spawn: the specials of lines and sectors
// and the extra floors.
void P_SpawnSpecials1();
// Level start, after the things spawn; `autotag` from the map definition.
void P_SpawnSpecials2(int autotag);

// Level end: the active special records go.
void P_DestroyAllForces();
void P_DestroyAllLights();
void P_DestroyAllPlanes();
void P_DestroyAllSliders();
void P_DestroyAllAmbientSFX();

// Once a tic, after the ambient sounds: scrolling, sector damage, level
// specials and buttons.
void P_UpdateSpecials();

// The effects of the sector the player stands in (or of its extra floors).
void P_PlayerInSpecialSector(player_s *player, sector_s *sec);

#endif
