// Movement and collision of map objects: every horizontal move goes through
// P_TryMove, which tests the new spot against things and lines and, when it
// fits, moves the object and triggers the lines it crossed. In true 3D
// things block only where they overlap vertically and can stand on each
// other.
#ifndef KRAG_P_MAP_H
#define KRAG_P_MAP_H

#include <vector>

#include "src/engine/m_math.h"

struct mobj_s;
struct line_s;
struct subsector_s;

// The state of the current position test; callers read its results right
// after a call.
struct try_move_info_s
{
    mobj_s *mover;
    int flags, extflags;
    float x, y, z;
    // Top, bottom, left, right.
    float bbox[4];
    subsector_s *sub;

    // Results: the gap found and the lowest floor under the box.
    float floorz, ceilnz, dropoffz;
    // What the mover would stand on, and what would rest on it.
    mobj_s *below, *above;
    // The first passable line crossed and how many were.
    line_s *line_which;
    int line_count;
};
extern try_move_info_s tm_I;

// The line that blocked the last move, or null.
extern line_s *blockline;
// The lines with a line type the last relative test touched.
extern std::vector<line_s *> spechit;
// The last move was blocked by a sky ceiling or a sky floor step.
extern bool mobj_hit_sky;
// Set by P_TryMove when the mover fits vertically at the new spot, with
// the floor found there: a floater may change height instead.
extern bool floatok;
extern float float_destz;

// Moves the mover to (x, y) at its z if it fits.
bool P_TryMove(mobj_s *mover, float x, float y);
// The test of P_TryMove without moving.
bool P_CheckRelPosition(mobj_s *mover, float x, float y);
// As far as possible toward (x, y), sliding along the first wall hit.
void P_SlideMove(mobj_s *mover, float x, float y);
// The mover fits at that point; nothing moves and nothing is triggered.
// A z of ONFLOORZ or ONCEILINGZ asks for any height in the gap.
bool P_CheckAbsPosition(mobj_s *mover, float x, float y, float z);
// Puts the mover there, killing the shootable things in the way; false
// when one of them may not be killed.
bool P_TeleportMove(mobj_s *mover, float x, float y, float z);
// A line blocks the straight path from `from` to the mover for the
// mover's height.
bool P_MapCheckBlockingLine(mobj_s *from, mobj_s *mover);
// The side of the line (0 front, 1 back) the point lies on.
int P_PointOnLineSide(float x, float y, const line_s *ld);

#endif
