// Line of sight between things, or from a thing to a point, through the
// GL BSP with a vertical window narrowed at each crossed line and, where
// extra floors are met, the sight gaps of every crossed sector.
#ifndef KRAG_P_SIGHT_H
#define KRAG_P_SIGHT_H

struct mobj_s;

bool P_CheckSight(mobj_s *src, mobj_s *dest);
bool P_CheckSightToPoint(mobj_s *src, float x, float y, float z);
// Vertical only, inside the viewer's own sector.
bool P_CheckSightApproxVert(mobj_s *src, mobj_s *dest);

#endif
