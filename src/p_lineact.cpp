// Line activation.
#include "src/p_lineact.h"

// not built yet: crossing a line with a type does nothing.
bool P_CrossSpecialLine(line_s *, int, mobj_s *)
{
    return false;
}

// not built yet: shooting a line with a type does nothing.
void P_ShootSpecialLine(line_s *, int, mobj_s *)
{
}
