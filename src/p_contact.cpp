// Contacts of missiles, skull-flying bodies and touch-sensitive things.
#include "src/p_contact.h"

#include "qsl/things.h"
#include "src/p_mobj.h"

// not built yet: missile contacts; every missile hits without harm.
int P_MissileContact(mobj_s *, mobj_s *)
{
    return 0;
}

// not built yet: a charge that hits something only stops.
void P_SlammedIntoObject(mobj_s *flyer, mobj_s *)
{
    flyer->flags &= ~MF_SKULLFLY;
    flyer->mom[0] = flyer->mom[1] = flyer->mom[2] = 0;
}

// not built yet: touch-sensitive things do not react.
void P_TouchyContact(mobj_s *, mobj_s *)
{
}

// not built yet: usable things do not react to a use.
bool P_UseThing(mobj_s *, mobj_s *, float, float)
{
    return false;
}
