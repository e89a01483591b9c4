// Damage, death and pick-ups.
#include "src/p_inter.h"

#include "src/p_mobj.h"

// not built yet: damage; only the target's health drops, nothing dies.
void P_DamageMobj(mobj_s *target, mobj_s *, mobj_s *, float damage, const damage_c *, bool)
{
    target->health -= damage;
}

// not built yet: telefragging; nothing is killed.
void P_TelefragMobj(mobj_s *, mobj_s *, const damage_c *)
{
}

// not built yet: pick-ups; nothing is picked up.
void P_TouchSpecialThing(mobj_s *, mobj_s *)
{
}
