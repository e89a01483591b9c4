// Guidance of what attacks launch: homing projectiles that turn toward
// their target, smoke trails, trackers kept in front of their target while
// their source sees it, the effect tracker that hurts and lifts its target,
// and the boss cubes flying to their spot. Thing actions of the table.
#include <cmath>
#include <cstdint>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_attack.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_shoot.h"
#include "src/play/p_sight.h"
#include "src/render/r_point.h"
#include "src/sound/s_sound.h"

namespace
{

// How far in front of its target a tracker sits, and how far behind it the
// effect tracker's burst goes off.
constexpr float TRACKER_GAP = 24.0f;
// The vertical correction of a homing step.
constexpr float HOMING_CLIMB = 0.125f;

// The tracker goes to just in front of its target while its source can
// see the target.
void FollowTarget(mobj_s *tracker)
{
    mobj_s *t = tracker->target;
    if (!t || !tracker->source || !P_CheckSight(tracker->source, t))
        return;
    P_ChangeThingPosition(tracker, t->x + TRACKER_GAP * M_Cos(t->angle),
                          t->y + TRACKER_GAP * M_Sin(t->angle), t->z);
}

void PlayOwnSound(mobj_s *mo, sfx_s *sound)
{
    if (sound)
        S_StartFX(sound, P_MobjGetSfxCategory(mo), mo, 0);
}

// Turns by at most `step` toward `exact`, never past it.
angle_t TurnToward(angle_t angle, angle_t exact, angle_t step)
{
    if (exact == angle)
        return angle;
    if (exact - angle <= ANG180)
    {
        angle += step;
        if (exact - angle > ANG180)
            angle = exact;
    }
    else
    {
        angle -= step;
        if (static_cast<int32_t>(exact - angle) >= 0)
            angle = exact;
    }
    return angle;
}

}  // namespace

void P_ActCreateSmokeTrail(mobj_s *mo)
{
    const atkdef_c *attack = mo->currentattack;
    if (!attack)
        return;
    const mobjtype_c *puff = attack->puff;
    if (!puff)
    {
        M_WarnErrorOnce("P_ActCreateSmokeTrail: attack %s has no PUFF object\n", attack->name.c_str());
        return;
    }
    mobj_s *smoke = P_MobjCreateObject(mo->x - mo->mom[0] / 2, mo->y - mo->mom[1] / 2, mo->z, puff);
    smoke->mom[2] = puff->float_speed;
    // Smoke is cosmetic: its first change comes after one to three tics.
    smoke->tics -= M_Random() & 3;
    if (smoke->tics < 1)
        smoke->tics = 1;
}

void P_ActHomingProjectile(mobj_s *mo)
{
    const atkdef_c *attack = mo->currentattack;
    if (!attack)
        return;
    if (attack->flags & AF_TRACESMOKE)
        P_ActCreateSmokeTrail(mo);

    if (mo->extendedflags & EF_FIRST_TRACE)
    {
        // The first step decides once whether the missile follows at all.
        mo->extendedflags &= ~EF_FIRST_TRACE;
        if (P_RandomTest(attack->notracechance))
        {
            mo->SetTarget(nullptr);
            return;
        }
    }

    mobj_s *t = mo->target;
    if (!t || t->health <= 0)
        return;

    mo->angle = TurnToward(mo->angle, R_PointToAngle(mo->x, mo->y, t->x, t->y),
                           attack->trace_angle);
    mo->mom[0] = mo->speed * M_Cos(mo->angle);
    mo->mom[1] = mo->speed * M_Sin(mo->angle);

    const float slope = P_ApproxSlope(t->x - mo->x, t->y - mo->y, t->z + t->height / 2 - mo->z);
    if (mo->mom[2] > slope * mo->speed)
        mo->mom[2] -= HOMING_CLIMB;
    else
        mo->mom[2] += HOMING_CLIMB;
}

void P_ActTrackerFollow(mobj_s *mo)
{
    FollowTarget(mo);
}

void P_ActTrackerActive(mobj_s *mo)
{
    PlayOwnSound(mo, mo->info->activesound);
    FollowTarget(mo);
}

void P_ActTrackerStart(mobj_s *mo)
{
    PlayOwnSound(mo, mo->info->sighting_sound);
    FollowTarget(mo);
}

void P_ActEffectTracker(mobj_s *mo)
{
    mobj_s *t = mo->target;
    const atkdef_c *attack = mo->currentattack;
    if (!t || !attack)
        return;
    if (attack->flags & AF_FACETARGET)
        P_ActFaceTarget(mo);
    if ((attack->flags & AF_NEEDSIGHT) && !P_CheckSight(mo, t))
        return;

    PlayOwnSound(mo, attack->sound);
    const angle_t a = mo->angle;

    const float damage = P_DrawDamage(&attack->damage);
    if (damage != 0)
        P_DamageMobj(t, mo, mo, damage, &attack->damage, false);

    t->mom[2] = t->info->mass ? 1000.0f / t->info->mass : 2000.0f;

    if (mobj_s *burst = mo->tracer)
    {
        P_ChangeThingPosition(burst, t->x - M_Cos(a) * TRACKER_GAP, t->y - M_Sin(a) * TRACKER_GAP,
                              t->z);
        const damage_c *blast = &burst->info->explode_damage;
        const float blast_damage = P_DrawDamage(blast);
        const float radius = mo->info->explode_radius ? mo->info->explode_radius : blast_damage;
        P_RadiusAttack(burst, mo, radius, blast_damage, blast, false);
    }
}

void P_ActHomeToSpot(mobj_s *mo)
{
    mobj_s *t = mo->target;
    if (!t)
    {
        P_MobjExplodeMissile(mo);
        return;
    }
    const float dx = t->x - mo->x, dy = t->y - mo->y, dz = t->z - mo->z;
    const float reach = t->radius + mo->radius + 2;
    if (std::fabs(dx) > reach || std::fabs(dy) > reach ||
        std::fabs(dz) > mo->height + t->height + 2)
    {
        P_SetMobjDirAndSpeed(mo, R_PointToAngle(0, 0, dx, dy), P_ApproxSlope(dx, dy, dz),
                             mo->speed);
        return;
    }
    P_MobjExplodeMissile(mo);
}
