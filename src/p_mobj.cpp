// Map objects: creation and removal of the objects in the global list.
#include "src/p_mobj.h"

#include "qsl/states.h"
#include "qsl/things.h"

mobj_s *mobjlisthead = nullptr;

// not built yet: object creation; only links a zeroed record with its type, spot and spawn state into the list.
mobj_s *P_MobjCreateObject(float x, float y, float z, const mobjtype_c *type)
{
    mobj_s *mo = new mobj_s();
    mo->x = x;
    mo->y = y;
    mo->z = z;
    mo->info = type;
    mo->radius = type->radius;
    mo->height = type->height;
    if (type->spawn_state > 0)
    {
        mo->state = &states[type->spawn_state];
        mo->tics = mo->state->tics;
    }
    mo->next = mobjlisthead;
    if (mobjlisthead)
        mobjlisthead->prev = mo;
    mobjlisthead = mo;
    return mo;
}

// not built yet: object removal; only frees the global list.
void P_RemoveAllMobjs()
{
    while (mobjlisthead)
    {
        mobj_s *next = mobjlisthead->next;
        delete mobjlisthead;
        mobjlisthead = next;
    }
}
