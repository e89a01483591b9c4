// Aiming, hit-scan shots and radius attacks: each runs one path traversal
// (or one pass over the thing grid) with its state in a file-level record,
// so a callback must never start another trace of its own kind.
#include "src/play/p_shoot.h"

#include <algorithm>
#include <cmath>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_contact.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inter.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_sight.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/w_image.h"

namespace
{

// Aiming window of anything but a player: 100 up or down over 160 ahead.
constexpr float AIM_WINDOW = 100.0f / 160.0f;
// What a player's auto-aim tries to either side: 5.625 degrees.
constexpr angle_t AUTOAIM_TURN = 0x04000000;
// A target this far ahead of something without a target.
constexpr float THEORY_DISTANCE = 2000.0f;

// Written by AimTrace before the walk, narrowed and filled by AimTraverse, and read back by
// AimTrace when the walk is over.
struct aim_state_s
{
    mobj_s *source;
    float range;
    float start_z;
    angle_t angle;
    float slope;
    // Slopes are height gained per unit of distance ahead. Each step or lowered ceiling on the way
    // may only bring these two closer together.
    float topslope, bottomslope;
    bool force;
    mobj_s *target;
};

struct shoot_state_s
{
    mobj_s *source;
    float range;
    float start_z;
    angle_t angle;
    float slope;
    float damage;
    const damage_c *damtype;
    // May be null, and then the shot leaves no puff.
    const mobjtype_c *puff;
    // The height at which the shot last passed through an opening.
    float prev_z;
};

struct bomb_state_s
{
    float range;
    mobj_s *spot;
    mobj_s *source;
    float damage;
    const damage_c *damtype;
    bool push_only;
    bool true3d;
};

aim_state_s aim_I;
shoot_state_s shoot_I;
bomb_state_s bomb_I;

// Compares image pointers. A surface without an image is not sky.
bool IsSky(const surface_s *surf)
{
    return surf && surf->image && surf->image == skyflatimage;
}

// Returns true to let the trace go on and false to end it. It ends at a target, at a closed line,
// or once nothing can be seen between the slopes.
bool AimTraverse(intercept_s *in, void *)
{
    const float dist = in->frac * aim_I.range;
    // Keeps the divisions by dist below away from zero.
    if (dist < 0.01f)
        return true;

    if (line_s *ld = in->line)
    {
        if (!ld->side[1] || !ld->backsector || ld->gap_num == 0)
            return false;
        const sector_s *front = ld->frontsector, *back = ld->backsector;
        // Only a change of height can narrow the window. With start_z 40, a step up to 56 at
        // distance 160 raises bottomslope to at least (56 - 40) / 160 = 0.1.
        if (front->f_h != back->f_h)
        {
            const float slope = (std::max(front->f_h, back->f_h) - aim_I.start_z) / dist;
            aim_I.bottomslope = std::max(aim_I.bottomslope, slope);
        }
        if (front->c_h != back->c_h)
        {
            const float slope = (std::min(front->c_h, back->c_h) - aim_I.start_z) / dist;
            aim_I.topslope = std::min(aim_I.topslope, slope);
        }
        return aim_I.bottomslope < aim_I.topslope;
    }

    mobj_s *mo = in->thing;
    if (mo == aim_I.source || !(mo->flags & MF_SHOOTABLE) || (mo->hyperflags & HF_NO_AUTOAIM))
        return true;
    // Sides are bit masks, and one shared bit makes an ally, which the aim passes over unless
    // forced.
    if (!aim_I.force && aim_I.source && (mo->side & aim_I.source->side))
        return true;

    const float top = (mo->z + mo->height - aim_I.start_z) / dist;
    const float bottom = (mo->z - aim_I.start_z) / dist;
    if (top < aim_I.bottomslope || bottom > aim_I.topslope)
        return true;

    aim_I.target = mo;
    // The middle of the part inside the window, not of the whole thing. With start_z 32, a thing
    // at z 0 and 56 high at distance 160 spans -0.2 to 0.15, so an open window gives -0.025.
    aim_I.slope = (std::min(top, aim_I.topslope) + std::max(bottom, aim_I.bottomslope)) / 2;
    return false;
}

// Lines and things range units along the angle from the shooter.
void TraceFrom(const mobj_s *shooter, angle_t angle, float range,
               bool (*callback)(intercept_s *, void *))
{
    P_PathTraverse(shooter->x, shooter->y, shooter->x + range * M_Cos(angle),
                   shooter->y + range * M_Sin(angle), PT_ADDLINES | PT_ADDTHINGS, callback,
                   nullptr);
}

// Clears the record, sets the opening window, walks the line and hands back what AimTraverse left.
// When nothing is found the result is null and the slope is 0.
mobj_s *AimTrace(mobj_s *shooter, angle_t angle, float range, bool force, float *slope)
{
    aim_I = aim_state_s{};
    aim_I.source = shooter;
    aim_I.range = range;
    aim_I.start_z = P_ShotHeight(shooter);
    aim_I.angle = angle;
    aim_I.force = force;
    if (shooter->player)
    {
        // The view pitch shifts the window. A level view gives -0.625 to 0.625, the same as
        // AIM_WINDOW, and a view slope of 0.5 gives 0.175 to 1.425.
        const float h = M_Tan(shooter->vertangle) * 256.0f;
        aim_I.topslope = (h + 100.0f) / 160.0f;
        aim_I.bottomslope = (h - 100.0f) / 160.0f;
    }
    else
    {
        aim_I.topslope = AIM_WINDOW;
        aim_I.bottomslope = -AIM_WINDOW;
    }

    TraceFrom(shooter, angle, range, AimTraverse);
    if (slope)
        *slope = aim_I.slope;
    return aim_I.target;
}

// The surface a shot that came through at prev_z and reaches the line at
// z crosses first in the sector, with the height it meets and whether it
// comes down onto it; null when it crosses none.
const surface_s *CrossedPlane(const sector_s *sec, float prev_z, float z, float *height,
                              bool *from_above)
{
    // The comparisons are strict, so a shot that only touches a surface's height has not crossed
    // it.
    if (prev_z > sec->f_h && sec->f_h > z)
    {
        *height = sec->f_h;
        *from_above = true;
        return &sec->floor;
    }
    for (const extrafloor_s *ef = sec->bottom_ef; ef; ef = ef->higher)
    {
        if (prev_z < ef->bottom_h && ef->bottom_h < z)
        {
            *height = ef->bottom_h;
            *from_above = false;
            return ef->bottom;
        }
        if (prev_z > ef->top_h && ef->top_h > z)
        {
            *height = ef->top_h;
            *from_above = true;
            return ef->top;
        }
    }
    if (prev_z < sec->c_h && sec->c_h < z)
    {
        *height = sec->c_h;
        *from_above = false;
        return &sec->ceil;
    }
    // height and from_above are left unset here, so the caller may read them only after a non-null
    // result.
    return nullptr;
}

// Places the puff by its share of the whole trace and turns it to face back along the shot.
void PuffAtFraction(float frac, float z)
{
    if (!shoot_I.puff)
        return;
    P_SpawnPuff(trace.x + trace.dx * frac, trace.y + trace.dy * frac, z, shoot_I.puff,
                shoot_I.angle + ANG180);
}

// Returns true when the shot carries on past the thing and false when it ends there.
bool ShootThing(mobj_s *mo, float frac)
{
    if (mo == shoot_I.source)
        return true;
    const bool shootable = (mo->flags & MF_SHOOTABLE) != 0;
    if (!shootable && !(mo->extendedflags & EF_BLOCKSHOTS))
        return true;

    const float dist = std::max(frac * shoot_I.range, 0.1f);
    // The shot's slope must lie between the thing's bottom and top as seen from start_z, otherwise
    // it flies over or under.
    if (shoot_I.slope > (mo->z + mo->height - shoot_I.start_z) / dist ||
        shoot_I.slope < (mo->z - shoot_I.start_z) / dist)
        return true;

    // The hit point stays short of the thing, so that blood and puffs show
    // in front of it.
    const float hit = frac - 10.0f / shoot_I.range;
    // With a range of 1000 and frac 0.5, hit is 0.49, which is 10 units nearer. The height below
    // uses the same shortened fraction, so the point stays on the shot's path.
    const float x = trace.x + trace.dx * hit;
    const float y = trace.y + trace.dy * hit;
    const float z = shoot_I.start_z + shoot_I.slope * shoot_I.range * hit;

    if (shootable)
    {
        // A negative result lets the shot pass through, 0 ends it with a puff, and a positive one
        // ends it with blood, or with a puff if the thing has MF_NOBLOOD.
        const int result =
            P_BulletContact(shoot_I.source, mo, shoot_I.damage, shoot_I.damtype, x, y, z);
        if (result < 0)
            return true;
        if (result != 0 && !(mo->flags & MF_NOBLOOD))
        {
            if (mo->info->blood)
                P_SpawnBlood(x, y, z, shoot_I.damage, shoot_I.angle, mo->info->blood);
            return false;
        }
    }
    PuffAtFraction(hit, z);
    return false;
}

// Triggers the line, then looks for what stops the shot in this order: a floor or ceiling met
// before the line, then the line itself. True means it went through an opening.
bool ShootLine(line_s *ld, float frac)
{
    const int side = P_PointOnLineSide(trace.x, trace.y, ld);
    // This comes before the height tests, so the line is triggered whether the shot then passes or
    // stops. An attack with AF_NOTRIGGERLINES leaves it alone.
    if (ld->special)
    {
        const atkdef_c *attack = shoot_I.source ? shoot_I.source->currentattack : nullptr;
        if (!(attack && (attack->flags & AF_NOTRIGGERLINES)))
            P_ShootSpecialLine(ld, side, shoot_I.source);
    }

    const float z = shoot_I.start_z + shoot_I.slope * shoot_I.range * frac;
    // The sector on the side the shot comes from, which it has just flown through.
    const sector_s *sec = side ? ld->backsector : ld->frontsector;

    // A level shot crosses no flat surface, and a slope of 0 would also divide by zero below.
    if (sec && shoot_I.slope != 0)
    {
        float height;
        bool from_above;
        const surface_s *plane = CrossedPlane(sec, shoot_I.prev_z, z, &height, &from_above);
        if (plane)
        {
            if (!IsSky(plane))
            {
                // Solves the shot's height for the fraction. With start_z 32, slope -0.1 and range
                // 1000, a floor at 0 is met at 0.32. The puff sits 2 units off the surface, on the
                // side the shot came from.
                const float at = (height - shoot_I.start_z) / (shoot_I.slope * shoot_I.range);
                PuffAtFraction(at, from_above ? height + 2 : height - 2);
            }
            return false;
        }
    }

    if (ld->side[1] && ld->gap_num > 0 && !(ld->flags & MLF_ShootBlock))
    {
        SYS_ASSERT(ld->backsector);
        for (int i = 0; i < ld->gap_num; i++)
        {
            if (ld->gaps[i].f <= z && z <= ld->gaps[i].c)
            {
                // The next sector's surfaces must be tested from the height at which the shot
                // enters it, not from the shooter's. This relies on lines arriving nearest first.
                shoot_I.prev_z = z;
                return true;
            }
        }
    }

    // A shot into the band between two sky ceilings (or floors) flies off
    // into the sky.
    const sector_s *front = ld->frontsector, *back = ld->backsector;
    if (front && back)
    {
        if (IsSky(&front->ceil) && IsSky(&back->ceil) && z > std::min(front->c_h, back->c_h))
            return false;
        if (IsSky(&front->floor) && IsSky(&back->floor) && z < std::max(front->f_h, back->f_h))
            return false;
    }

    // The puff is drawn 6 units before the wall so that it shows in front of it.
    PuffAtFraction(frac - 6.0f / shoot_I.range, z);
    return false;
}

bool ShootTraverse(intercept_s *in, void *)
{
    if (in->thing)
        return ShootThing(in->thing, in->frac);
    return ShootLine(in->line, in->frac);
}

// Returns true in every case, since one thing being spared or hurt must not stop the pass over the
// others.
bool RadiusAttackThing(mobj_s *mo, void *)
{
    if (mo == bomb_I.spot || !(mo->flags & MF_SHOOTABLE))
        return true;
    if ((mo->hyperflags & HF_SIDEIMMUNE) && bomb_I.source && (mo->side & bomb_I.source->side))
        return true;
    if (mo->info->extendedflags & EF_EXPLODEIMMUNE)
        return true;

    const mobj_s *spot = bomb_I.spot;
    // The larger of the two axis distances, so the blast is square seen from above. Offsets of 100
    // and 60 with a radius of 20 give 80.
    float dist = std::max(std::fabs(mo->x - spot->x), std::fabs(mo->y - spot->y)) - mo->radius;
    if (bomb_I.true3d)
    {
        // Measured from the middle of the spot to the nearest end of the thing. Without true3d,
        // height plays no part in the distance.
        const float dz = std::fabs((mo->z + mo->height / 2) - (spot->z + spot->height / 2)) -
                         mo->height / 2;
        dist = std::max(dist, dz);
    }
    // A thing that overlaps the spot comes out negative, and without this it would take more than
    // the full damage.
    dist = std::max(dist, 0.0f);
    if (dist >= bomb_I.range)
        return true;
    // Walls shield from the blast. P_CheckSight also refuses a thing whose visibility is 0.
    if (!P_CheckSight(bomb_I.spot, mo))
        return true;

    // Falls off evenly to nothing at the edge. Damage 128 with range 128 does 96 at distance 32.
    const float amount = bomb_I.damage * (bomb_I.range - dist) / bomb_I.range;
    if (bomb_I.push_only)
        P_ThrustMobj(mo, bomb_I.spot, amount);
    else
        P_DamageMobj(mo, bomb_I.spot, bomb_I.source, amount, bomb_I.damtype, false);
    return true;
}

}  // namespace

// Aiming and shooting both start here, so a slope found by one fits the other.
float P_ShotHeight(const mobj_s *mo)
{
    if (!mo->info)
        return mo->z + 8 + mo->height * 0.5f;
    return mo->z + mo->height * mo->info->shotheight;
}

mobj_s *P_AimLineAttack(mobj_s *shooter, angle_t angle, float range, float *slope)
{
    return AimTrace(shooter, angle, range, false, slope);
}

mobj_s *DoMapTargetAutoAim(mobj_s *shooter, angle_t angle, float range, bool force)
{
    // Holds back only players. Other shooters aim whatever the setting.
    if (shooter->player && !force && level_flags.autoaim == 0)
        return nullptr;

    mobj_s *target = AimTrace(shooter, angle, range, force, nullptr);
    if (!target)
        return nullptr;

    if (shooter->player && level_flags.autoaim == 2)
    {
        const float slope = P_ApproxSlope(target->x - shooter->x, target->y - shooter->y,
                                          target->z - shooter->z);
        // The clamp keeps the view within 45 degrees up or down.
        shooter->vertangle = M_ATan(std::clamp(slope, -1.0f, 1.0f));
    }
    return target;
}

mobj_s *P_MapTargetAutoAim(mobj_s *shooter, angle_t angle, float range, bool force)
{
    // An unforced player with auto-aim off skips this, and the two side tries below then return
    // null as well.
    if (!shooter->player || force || level_flags.autoaim != 0)
    {
        if (mobj_s *target = DoMapTargetAutoAim(shooter, angle, range, force))
            return target;
    }
    // On odd tics the turn is negative by unsigned wraparound, so adding it and then subtracting
    // it tries both sides in swapped order.
    const angle_t turn = (leveltime & 1) ? 0u - AUTOAIM_TURN : AUTOAIM_TURN;
    if (mobj_s *target = DoMapTargetAutoAim(shooter, angle + turn, range, force))
        return target;
    return DoMapTargetAutoAim(shooter, angle - turn, range, force);
}

void P_TargetTheory(mobj_s *shooter, mobj_s *target, float *x, float *y, float *z)
{
    if (target)
    {
        *x = target->x;
        *y = target->y;
        *z = target->z + target->height / 2;
        return;
    }
    *x = shooter->x + THEORY_DISTANCE * M_Cos(shooter->angle);
    *y = shooter->y + THEORY_DISTANCE * M_Sin(shooter->angle);
    *z = P_ShotHeight(shooter) + M_Tan(shooter->vertangle) * THEORY_DISTANCE;
}

// The range must not be 0, because the callbacks divide by it.
void P_LineAttack(mobj_s *shooter, angle_t angle, float range, float slope, float damage,
                  const damage_c *damtype, const mobjtype_c *puff)
{
    shoot_I = shoot_state_s{};
    shoot_I.source = shooter;
    shoot_I.range = range;
    shoot_I.start_z = P_ShotHeight(shooter);
    shoot_I.angle = angle;
    shoot_I.slope = slope;
    shoot_I.damage = damage;
    shoot_I.damtype = damtype;
    shoot_I.puff = puff;
    // Left at 0, the first line would report surfaces between height 0 and the shot as crossed.
    shoot_I.prev_z = shoot_I.start_z;

    TraceFrom(shooter, angle, range, ShootTraverse);
}

void P_RadiusAttack(mobj_s *spot, mobj_s *source, float radius, float damage,
                    const damage_c *damtype, bool push_only)
{
    // A drawn radius of nothing (no explode radius and no damage) reaches
    // nothing; it must not end the game.
    if (radius <= 0)
        return;

    bomb_I = bomb_state_s{};
    bomb_I.range = radius;
    bomb_I.spot = spot;
    bomb_I.source = source;
    bomb_I.damage = damage;
    bomb_I.damtype = damtype;
    bomb_I.push_only = push_only;
    bomb_I.true3d = level_flags.true3dgameplay;

    // The box only gathers candidates, and RadiusAttackThing makes the exact distance test.
    P_BlockThingsIterator(spot->x - radius, spot->y - radius, spot->x + radius,
                          spot->y + radius, RadiusAttackThing, nullptr);
}
