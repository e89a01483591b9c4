// Movement and collision of map objects.
#ifndef KRAG_P_MAP_H
#define KRAG_P_MAP_H

struct mobj_s;

// Puts the object at the spot, killing whatever stands there; false when
// it cannot go there.
bool P_TeleportMove(mobj_s *mo, float x, float y, float z);

#endif
