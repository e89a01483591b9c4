// Movement and collision of map objects.
#include "src/p_map.h"

#include "src/p_mobj.h"

// not built yet: moving objects; the object is only put at the spot and nothing there is killed.
bool P_TeleportMove(mobj_s *mo, float x, float y, float z)
{
    mo->x = x;
    mo->y = y;
    mo->z = z;
    return true;
}
