// Map objects: creation and removal of the objects in the global list.
#include "src/p_mobj.h"

#include <vector>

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
    int start = type->spawn_state ? type->spawn_state
                : type->meander_state ? type->meander_state
                                      : type->idle_state;
    if (start > 0)
        mo->state = mo->next_state = &states[start];
    mo->next = mobjlisthead;
    if (mobjlisthead)
        mobjlisthead->prev = mo;
    mobjlisthead = mo;
    return mo;
}

static void ChangeRef(mobj_s *&field, mobj_s *ref)
{
    if (field)
        field->refcount--;
    field = ref;
    if (ref)
        ref->refcount++;
}

void mobj_s::SetTarget(mobj_s *ref)
{
    ChangeRef(target, ref);
}

void mobj_s::SetSource(mobj_s *ref)
{
    ChangeRef(source, ref);
}

void mobj_s::SetSupportObj(mobj_s *ref)
{
    ChangeRef(supportobj, ref);
}

// Removed objects wait here until the whole list goes.
static std::vector<mobj_s *> removed_mobjs;

// not built yet: object removal; only unlinks the object from the list and keeps it until P_RemoveAllMobjs.
void P_RemoveMobj(mobj_s *mo)
{
    if (mo->isRemoved())
        return;
    if (mo->prev)
        mo->prev->next = mo->next;
    else
        mobjlisthead = mo->next;
    if (mo->next)
        mo->next->prev = mo->prev;
    mo->next = mo->prev = nullptr;
    mo->state = nullptr;
    removed_mobjs.push_back(mo);
}

// not built yet: object removal; only frees the global list and the removed objects.
void P_RemoveAllMobjs()
{
    while (mobjlisthead)
    {
        mobj_s *next = mobjlisthead->next;
        delete mobjlisthead;
        mobjlisthead = next;
    }
    for (mobj_s *mo : removed_mobjs)
        delete mo;
    removed_mobjs.clear();
}

iteminque_s *itemquehead = nullptr;

// not built yet: the item respawn queue; nothing ever joins it.
void P_RemoveItemsInQue()
{
    itemquehead = nullptr;
}
