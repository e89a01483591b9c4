// Line and sector specials, moving planes, sliding doors, lights, ambient
// sounds and forces of the running level.
#ifndef KRAG_P_SPEC_H
#define KRAG_P_SPEC_H

#include <vector>

struct player_s;
struct sector_s;
struct line_s;
struct side_s;

// Lines and sectors whose surfaces scroll every tic, each once.
extern std::vector<line_s *> active_line_anims;
extern std::vector<sector_s *> active_sector_anims;
void P_AddSpecialLine(line_s *ld);
void P_AddSpecialSector(sector_s *sec);

// The deathmatch level timer: on, and the tics left.
extern bool levelTimer;
extern int levelTimeCount;
// Level start: no scrolling yet, and the timer from "-avg" or "-timer".
void P_StartLevelSpecials();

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

// Height searches around a sector. `ref` is a reference point
// (heightref_e) of the surrounding kind.
float P_FindSurroundingHeight(int ref, const sector_s *sec);
// The floor plus the shortest lower texture of the sector's two-sided lines.
float P_FindRaiseToTexture(sector_s *sec);
// The darkest neighbour's light, at most `max`.
int P_FindMinSurroundingLight(sector_s *sec, int max);
// The first sector with the tag, or null.
sector_s *P_FindSectorFromTag(int tag);
// The sector across a two-sided line, or null; with `ignore_self` also
// null when the line has the same sector on both sides.
sector_s *P_GetNextSector(const line_s *line, const sector_s *sec, bool ignore_self);
// The side, the front or back sector, and whether the line is two-sided,
// of the n-th line of sector `secnum`; a sector or line out of range
// answers null (false).
side_s *P_GetSide(int secnum, int n, int side);
sector_s *P_GetSector(int secnum, int n, bool back);
bool P_TwoSided(int secnum, int n);
// Sets the sector's type number (negative becomes 0) and its definition.
void P_SectorChangeSpecial(sector_s *sec, int type);

// Once a tic, after the ambient sounds: the level timer, scrolling and
// buttons.
void P_UpdateSpecials();

// The effects of the sector the player stands in (or of its extra floors).
void P_PlayerInSpecialSector(player_s *player, sector_s *sec);

// How far the sliding door on the line has opened, 0 closed.
float P_SliderOpening(const line_s *ld);

#endif
