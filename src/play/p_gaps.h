// Vertical gaps and extra floors: inserting extra floors into their
// sectors, flooding their region properties downward, and the open height
// ranges through which things pass a line, sight passes a sector, and in
// which a thing stands.
#ifndef KRAG_P_GAPS_H
#define KRAG_P_GAPS_H

#include "src/play/p_level.h"

// Bits of an extra floor's type word.
enum
{
    EXFL_Present = 0x1,
    EXFL_Thick = 0x2,
    EXFL_Liquid = 0x4,
    EXFL_SeeThrough = 0x10,
    EXFL_Water = 0x20,
    EXFL_Flooder = 0x40,
    EXFL_NoShade = 0x80,
    EXFL_SideUpper = 0x100,
    EXFL_SideLower = 0x200,
    EXFL_SideMidY = 0x800,
    EXFL_BoomTex = 0x1000
};

// The height a thing's z stands for when it means "on the floor" or
// "against the ceiling".
constexpr float ONFLOORZ = -2147483648.0f;
constexpr float ONCEILINGZ = 2147483648.0f;

// Adds the extra floor that `line`'s type defines to `sec`; a bad fit is
// a fatal map error.
void P_AddExtraFloor(sector_s *sec, line_s *line);
// Recomputes which region properties hold below each extra floor.
void P_FloodExtraFloors(sector_s *sec);
// The gaps of every line of the sector and its sight gaps.
void P_RecomputeGapsAroundSector(sector_s *sec);
void P_ComputeGaps(line_s *line);
// The gap of `sec` that a thing at height z occupies: its bottom and top
// go to *f and *c; returns the height used (z with the floor and ceiling
// markers resolved).
float P_ComputeThingGap(mobj_s *mo, sector_s *sec, float z, float *f, float *c);
// The index of the gap that best holds z1..z2, -1 for an empty list.
int P_FindThingGap(const vgap_t *gaps, int count, float z1, float z2);
// Walks a sector's solid and liquid extra floors together from the bottom
// up: the next one, or null once both lists are done. A solid one comes
// first only when its bottom is strictly lower.
const extrafloor_s *P_NextExtraFloorUp(const extrafloor_s **solid, const extrafloor_s **liquid);

// 0 when a solid range fits, 1 when it sticks into the ceiling, 2 into the
// floor, 3 into another extra floor.
int P_ExtraFloorFits(sector_s *sec, float z1, float z2);

#endif
