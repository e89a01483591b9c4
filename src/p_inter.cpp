// Damage, death and pick-ups.
#include "src/p_inter.h"

#include "qsl/fields.h"
#include "src/m_random.h"
#include "src/p_mobj.h"

float P_DrawDamage(const damage_c *damage)
{
    // Division by 255 as the single-precision multiplication it always was.
    constexpr float ONE_255TH = 0.003921569f;
    float value = damage->val;
    if (damage->error > 0)
        value += damage->error * P_RandomNegPos() * ONE_255TH;
    else if (damage->max > 0)
        value += (damage->max - damage->val) * P_Random() * ONE_255TH;
    return value < 0 ? 0 : value;
}

// not built yet: damage; only the target's health drops, nothing dies.
void P_DamageMobj(mobj_s *target, mobj_s *, mobj_s *, float damage, const damage_c *, bool)
{
    target->health -= damage;
}

// not built yet: killing only takes the health away.
void P_KillMobj(mobj_s *, mobj_s *target, const damage_c *, bool)
{
    target->health = 0;
}

// not built yet: telefragging; nothing is killed.
void P_TelefragMobj(mobj_s *, mobj_s *, const damage_c *)
{
}

// not built yet: pick-ups; nothing is picked up.
void P_TouchSpecialThing(mobj_s *, mobj_s *)
{
}
