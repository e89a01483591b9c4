// Aiming, line attacks and radius attacks.
#include "src/p_shoot.h"

#include "qsl/things.h"
#include "src/p_mobj.h"

// not built yet: aiming finds nothing.
mobj_s *P_AimLineAttack(mobj_s *, angle_t, float, float *slope)
{
    if (slope)
        *slope = 0;
    return nullptr;
}

// not built yet: shots hit nothing.
void P_LineAttack(mobj_s *, angle_t, float, float, float, const damage_c *, const mobjtype_c *)
{
}

// not built yet: explosions hurt nothing.
void P_RadiusAttack(mobj_s *, mobj_s *, float, float, const damage_c *, bool)
{
}

// not built yet: the aim point is the target's middle, or straight ahead.
void P_TargetTheory(mobj_s *source, mobj_s *target, float *x, float *y, float *z)
{
    if (target)
    {
        *x = target->x;
        *y = target->y;
        *z = target->z + target->height / 2;
        return;
    }
    const float start = source->z + source->height * source->info->shotheight;
    *x = source->x + 2000 * M_Cos(source->angle);
    *y = source->y + 2000 * M_Sin(source->angle);
    *z = start + M_Tan(source->vertangle) * 2000;
}
