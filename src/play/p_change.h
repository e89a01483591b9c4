// Sector height changes: a moving floor or ceiling first asks whether the
// planes and extra floors stay in order, then moves and fits every thing
// touching the sector into the new gap (carried, pushed, crushed, gibbed).
#ifndef KRAG_P_CHANGE_H
#define KRAG_P_CHANGE_H

struct sector_s;
struct mobj_s;

// The plane may move by dh without passing the other plane or an extra floor.
bool P_CheckSolidSectorMove(sector_s *sec, bool is_ceiling, float dh);
// Moves the plane by dh and refits the things; true when a thing does not
// fit while the plane closes in. `crush` is the damage per crushing hit.
bool P_SolidSectorMove(sector_s *sec, bool is_ceiling, float dh, int crush, bool nocarry);
// Refits the things touching the object's sector after it changed height.
void P_ChangeThingSize(mobj_s *mo);

// The finished corpse a resurrecting monster finds one step ahead along
// its direction, or null; the corpse found stops sliding.
mobj_s *P_MapFindCorpse(mobj_s *raiser);

#endif
