// The per-tic thinker of map objects: momentum with its limits and
// friction, stepping and collision, falling and landing, floating,
// bouncing, missiles meeting walls, floors, ceilings and the sky, the fuse,
// the state clock and the respawning of dead monsters.
#include <cmath>

#include "qsl/attacks.h"
#include "qsl/sectors.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_contact.h"
#include "src/play/p_gaps.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inter.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_mobj_local.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

namespace
{

// The limit holds for each axis by itself, and XYMovement scales both components by the same
// factor, so the heading is kept: (400, 100) becomes (200, 50).
constexpr float MAX_MOMENTUM = 200;
// Below this both ways a player without movement input stops.
constexpr float STOP_SPEED = 0.07f;
// The most states RunStateClock passes through in one tic, so that a ring of states lasting 0 tics
// cannot hang the game.
constexpr int MAX_STATE_CHANGES = 8;
constexpr int RESPAWN_REACTION = 17;
// The power slot of the jetpack.
constexpr int PW_JETPACK = 6;

// Internal checks that mean the object list or an object is corrupt.
[[noreturn]] void Corrupt(const char *check, const char *function, int line)
{
    // The function name arrives as text from the caller, so a helper can report P_MobjThinker
    // although the check sits elsewhere. The file is always this one.
    I_Error("Assertion '%s' failed in %s (%s:%d).\n", check, function, __FILE__, line);
}

// The body the player moves (not a voodoo doll or an old avatar).
player_s *BodyPlayer(const mobj_s *mo)
{
    // A null result also covers an object that has a player but is not that player's current body.
    return (mo->player && mo->player->mo == mo) ? mo->player : nullptr;
}

// Tests mo->player and not the body, so a second object tied to the same player passes too.
// Callers that mean the body check BodyPlayer first.
bool HasJetpack(const mobj_s *mo) { return mo->player && mo->player->powers[PW_JETPACK] > 0; }

int SpecialFlags(const region_properties_s *p) { return p->special ? p->special->special : 0; }

// A push is meant for a mass of 100: a mass of 400 gets a quarter of it, a mass of 50 twice as
// much. A region without a special counts as pushing all masses alike.
float PushFactor(const mobj_s *mo, int special_flags, bool have_special)
{
    if (!have_special || (special_flags & SECSP_PushConstant))
        return 1;
    // The mass is a divisor below, so zero or less stops the game here.
    if (!(mo->info->mass > 0))
        Corrupt("mobj->info->mass > 0", "P_MobjThinker", __LINE__);
    return 100.0f / mo->info->mass;
}

// Adds one region's share to a player's summed properties; the share is
// how much of the height it spans.
float AddRegion(const mobj_s *mo, region_properties_s *out, float c, float t,
                const region_properties_s *p, float bz, float tz)
{
    // The parts of the object above the region's top and below its bottom each shrink the weight.
    // With a height of 56 and feet at 0, a region from 0 to 28 gives 1 - 28/56 = 0.5, and the next
    // one, starting at 28, gives the other 0.5.
    float w = tz > t ? 1 - (tz - t) / mo->height : 1;
    if (bz < c)
        w *= 1 - (c - bz) / mo->height;
    // The object lies wholly outside the region, which then must add nothing; a negative weight
    // would take away from the sums.
    if (w <= 0)
        return w;

    out->gravity += p->gravity * w;
    out->viscosity += p->viscosity * w;
    out->drag += p->drag * w;

    const int flags = p->special ? p->special->special : SECSP_PushConstant;
    // Without the whole-region flag a push needs the feet to be no more than 1 above the region's
    // bottom, so a jumping player escapes a conveyor.
    if ((flags & SECSP_WholeRegion) || bz <= c + 1)
    {
        float u = 1;
        if (!(flags & SECSP_PushConstant))
        {
            if (!(mo->info->mass > 0))
                Corrupt("mo->info->mass > 0", "P_CalcFullProperties", __LINE__);
            u = 100.0f / mo->info->mass;
        }
        // The share of the height matters to a push just with this flag; otherwise a region that
        // is barely touched pushes in full.
        if (flags & SECSP_Proportional)
            u *= w;
        for (int i = 0; i < 3; i++)
            out->push[i] += p->push[i] * u;
    }
    return w;
}

// Gives a bouncing object its bounce state once: the disarmed flag blocks later calls for as long
// as it stays set.
void EnterBounceState(mobj_s *mo)
{
    const int bounce = mo->info->bounce_state;
    if (!bounce || (mo->extendedflags & EF_BOUNCE_DISARMED))
        return;
    // If next_state is no longer the successor the current state defines, a change is already
    // pending, for example from P_SetMobjStateDeferred, and it takes precedence over the bounce
    // state.
    const state_s *natural = mo->state->next_state ? &states[mo->state->next_state] : nullptr;
    if (mo->next_state != natural)
        return;
    // Set before the state is entered, because entering runs the state's action, and a bounce from
    // inside that action must not enter the state again.
    mo->extendedflags |= EF_BOUNCE_DISARMED;
    P_SetMobjState(mo, bounce);
}

// A bouncing object reflects off the wall it hit.
void BounceOffWall(mobj_s *mo, const line_s *wall)
{
    // Angles are unsigned and wrap at a full turn, so the differences and sums here need no range
    // checks.
    const angle_t a = R_PointToAngle(0, 0, mo->mom[0], mo->mom[1]);
    angle_t d = R_PointToAngle(0, 0, wall->dx, wall->dy) - a;
    if (d >= 0x40000001u && d <= 0xBFFFFFFFu)
        d -= ANG180;
    // Turning by twice the angle between heading and wall mirrors the heading. Moving at 0 degrees
    // into a wall that runs at 45 gives d = 45 and a new heading of 90.
    angle_t n = a + 2 * d;

    // Looks ahead along the old heading. If the far point is still on the same side, the path does
    // not cross the wall's line, as when its end was clipped, and a reflection makes no sense. A
    // random heading is then taken; the shift puts the draw into the top eight bits, in steps of
    // 1/256 of a turn.
    const float reach = 4 * (mo->info->radius + mo->speed);
    if (P_PointOnLineSide(mo->x + M_Cos(a) * reach, mo->y + M_Sin(a) * reach, wall) ==
        P_PointOnLineSide(mo->x, mo->y, wall))
        n = static_cast<angle_t>(P_Random()) << 24;

    // The horizontal momentum is rebuilt from the stored speed, not from the old momentum, so
    // speed, angle and momentum agree afterwards. The vertical part is left as it was.
    mo->speed *= mo->info->bounce_speed;
    mo->mom[0] = M_Cos(n) * mo->speed;
    mo->mom[1] = M_Sin(n) * mo->speed;
    mo->angle = n;
    EnterBounceState(mo);
}

// Lets a blocked missile set off the shootable lines it met: those gathered in spechit, from last
// to first, then the line that stopped it. The missile's source is passed on as the one who shot.
void ShootCrossedLines(mobj_s *mo)
{
    if (mo->currentattack && (mo->currentattack->flags & AF_NOTRIGGERLINES))
        return;
    for (int i = static_cast<int>(spechit.size()) - 1; i >= 0; i--)
        P_ShootSpecialLine(spechit[i], P_PointOnLineSide(mo->x, mo->y, spechit[i]), mo->source);
    if (blockline && blockline->special)
        P_ShootSpecialLine(blockline, P_PointOnLineSide(mo->x, mo->y, blockline), mo->source);
}

// A swimmer pressing against a ledge that rises just out of the water
// jumps onto it.
void SwimmerJump(mobj_s *mo)
{
    // Needs the player's real body with wet feet but not swimming, no jump still waiting, more
    // than half a unit off the floor, and a two-sided line in the way.
    player_s *p = BodyPlayer(mo);
    line_s *ld = blockline;
    if (!p || !ld || !ld->backsector || !p->wet_feet || p->swimming || p->jumpwait != 0 ||
        !(mo->z > mo->floorz + 0.5f))
        return;
    // Asks for an opening with the bounds of a body standing one full height higher. When there is
    // none, the higher of the two floors stands in for the ledge.
    const int gap = P_FindThingGap(ld->gaps, ld->gap_num, mo->z + mo->height,
                                   mo->z + 2 * mo->height);
    const float top = gap >= 0 ? ld->gaps[gap].f
                               : std::fmax(ld->frontsector->f_h, ld->backsector->f_h);
    // For a height of 56 the ledge must lie between 20.5 and 78.4 above the feet: one at 24 is
    // jumped, one at 16 or 80 is not.
    if (mo->z < top - 20.5f && top - 1.4f * mo->height < mo->z)
        P_PlayerJump(p, 60, 70);
}

// What a blocked step does; true when the step loop goes on.
bool BlockedStep(mobj_s *mo, float tx, float ty, bool *exploded)
{
    if (mo->flags & MF_MISSILE)
        ShootCrossedLines(mo);
    // Shooting a line can have consequences that remove the missile, so this comes before the
    // object is used further.
    if (mo->isRemoved())
        return false;

    SwimmerJump(mo);

    // The definition's flags decide here, not the object's current ones. The slide handles this
    // step, and the loop then goes on with the remaining distance.
    if (mo->info->flags & MF_SLIDE)
    {
        P_SlideMove(mo, tx, ty);
        return true;
    }

    if (!(mo->extendedflags & EF_BOUNCE))
    {
        if (!(mo->flags & MF_MISSILE))
        {
            // The vertical momentum is kept, so an object that runs into a wall in mid-air goes on
            // falling. As exploded stays false, the friction code still runs.
            mo->mom[0] = mo->mom[1] = 0;
            return false;
        }
        *exploded = true;
        // A missile that meets the sky disappears without an explosion.
        if (mobj_hit_sky)
            P_MobjRemoveMissile(mo);
        else
        {
            mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
            P_MobjExplodeMissile(mo);
        }
        return false;
    }

    // The step loop ends after a bounce, since its remaining distance was worked out from the
    // heading before it.
    if (blockline)
    {
        BounceOffWall(mo, blockline);
        return false;
    }

    // A bouncer stopped by a thing.
    *exploded = true;
    if (mobj_hit_sky)
        P_MobjRemoveMissile(mo);
    else
    {
        // Cleared before exploding, so the object is no longer a missile or touchy while the
        // explosion is handled.
        mo->flags &= ~(MF_TOUCHY | MF_MISSILE);
        P_MobjExplodeMissile(mo);
    }
    return false;
}

void HorizontalFriction(mobj_s *mo, const region_properties_s *props, float oldx, float oldy)
{
    if ((mo->extendedflags & EF_NOFRICTION) || (mo->flags & MF_SKULLFLY))
        return;

    bool sliding_off = false;
    // A corpse still moving at 0.25 or more on an axis is tested for hanging over an edge. If the
    // floor under its centre differs from the floor that holds it up, friction is skipped and it
    // slides on until it drops.
    if ((mo->flags & MF_CORPSE) && (std::fabs(mo->mom[0]) >= 0.25f || std::fabs(mo->mom[1]) >= 0.25f))
    {
        float f, c;
        P_ComputeThingGap(mo, mo->subsector->sector, mo->z, &f, &c);
        sliding_off = f != mo->floorz;
    }

    if (!sliding_off)
    {
        // Both values multiply the momentum, so 1 keeps it and 0 stops it at once. Drag applies in
        // the air, friction on the floor, on a ladder or with a jetpack.
        float factor = props->drag;
        if (mo->z <= mo->floorz || mo->on_ladder >= 0 || HasJetpack(mo))
            factor = props->friction;
        mo->mom[0] *= factor;
        mo->mom[1] *= factor;
    }

    if (player_s *p = BodyPlayer(mo))
    {
        // An estimate of the distance covered, without a square root: 6 and 8 give 14 - 3 = 11,
        // where the exact length is 10. It comes from the positions, so pressing against a wall
        // counts as standing still.
        const float ax = std::fabs(oldx - mo->x), ay = std::fabs(oldy - mo->y);
        const float moved = ax + ay - std::fmin(ax, ay) / 2;
        // Smoothed over time: each tic brings the value a fifth of the way to the new measurement.
        p->actual_speed = 0.8f * p->actual_speed + 0.2f * moved;
        if (std::fabs(mo->mom[0]) < STOP_SPEED && std::fabs(mo->mom[1]) < STOP_SPEED &&
            p->cmd.forward_speed == 0 && p->cmd.side_speed == 0)
            mo->mom[0] = mo->mom[1] = 0;
    }
}

// An object that exploded against a wall gets no friction.
void XYMovement(mobj_s *mo, const region_properties_s *props)
{
    const float oldx = mo->x, oldy = mo->y;

    // The second axis sees what the first pass scaled: (300, 400) becomes (200, 266.7) and then
    // (150, 200).
    for (int axis = 0; axis < 2; axis++)
    {
        const float m = std::fabs(mo->mom[axis]);
        if (m > MAX_MOMENTUM)
        {
            mo->mom[0] *= MAX_MOMENTUM / m;
            mo->mom[1] *= MAX_MOMENTUM / m;
        }
    }

    // An object carried on top gets a share of this one's momentum each tic. The floor test leaves
    // out a rider held up by something higher, such as a ledge next to the lift.
    mobj_s *rider = mo->above_mo;
    if (rider && !(rider->flags & MF_FLOAT) && rider->floorz < mo->z + mo->height + 1)
    {
        rider->mom[0] += mo->info->ride_friction * mo->mom[0];
        rider->mom[1] += mo->info->ride_friction * mo->mom[1];
    }

    // Viscosity shortens this tic's travel but leaves the momentum itself alone: 0 moves the full
    // way, 1 not at all.
    float dx = mo->mom[0] * (1 - props->viscosity);
    float dy = mo->mom[1] * (1 - props->viscosity);
    // A step is at most half the radius, or 8 for small objects, so that a fast object is tested
    // along its path and does not jump over an obstacle. With a radius of 20, a move of (30, 15)
    // becomes three steps of (10, 5).
    const float s = mo->radius <= 16 ? 8 : mo->radius / 2;

    float stepx = dx, stepy = dy;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    if (ax > s || ay > s)
    {
        // The larger axis steps by s, the other in proportion, unless it is
        // too small to matter next to it.
        if (ax > ay)
        {
            stepx = std::copysign(s, dx);
            if (ax > 256 * ay)
                dy = stepy = 0;
            else
                stepy = dy * s / ax;
        }
        else
        {
            stepy = std::copysign(s, dy);
            if (ay > 256 * ax)
                dx = stepx = 0;
            else
                stepx = dx * s / ay;
        }
    }

    bool exploded = false;
    // The variables dx and dy hold the distance still to go. The last step takes the exact rest:
    // 25 in steps of 10 goes 10, 10, 5.
    do
    {
        float tx, ty;
        if (std::fabs(dx) > std::fabs(stepx))
        {
            tx = mo->x + stepx;
            dx -= stepx;
        }
        else
        {
            tx = mo->x + dx;
            dx = 0;
        }
        if (std::fabs(dy) > std::fabs(stepy))
        {
            ty = mo->y + stepy;
            dy -= stepy;
        }
        else
        {
            ty = mo->y + dy;
            dy = 0;
        }

        // In a do loop, continue jumps to the condition, so a successful step still ends the loop
        // once nothing is left to travel.
        if (P_TryMove(mo, tx, ty))
            continue;
        if (!BlockedStep(mo, tx, ty, &exploded))
            break;
    } while ((dx != 0 || dy != 0) && !mo->isRemoved());

    if (!exploded && !mo->isRemoved())
        HorizontalFriction(mo, props, oldx, oldy);
}

// A surface without an image is never sky, even if the sky image itself is null.
bool IsSky(const surface_s &surf) { return surf.image && surf.image == skyflatimage; }

// The caller must have made sure that the object is a player's body. A landing at -24 sets the
// view moving by -3 per tic.
void LandingSquat(mobj_s *mo, float v)
{
    player_s *p = BodyPlayer(mo);
    p->deltaviewheight = v * 0.125f;
    S_StartFX(mo->info->oof_sound, P_MobjGetSfxCategory(mo), mo, 0);
}

// Monsters and extra player bodies get no protection here, as BodyPlayer gives null for them.
bool ProtectedFromFalls(const mobj_s *mo)
{
    const player_s *p = BodyPlayer(mo);
    return p && (p->swimming || HasJetpack(mo) || mo->on_ladder >= 0);
}

// The sign in up is +1 for a floor and -1 for a ceiling, so the object leaves the surface either
// way.
void BounceVertically(mobj_s *mo, float g, float up)
{
    mo->speed *= mo->info->bounce_speed;
    mo->mom[0] = M_Cos(mo->angle) * mo->speed;
    mo->mom[1] = M_Sin(mo->angle) * mo->speed;
    mo->mom[2] = up * mo->speed * mo->info->bounce_up;
    EnterBounceState(mo);
    // A bounce that one tic of gravity would use up brings the object to rest. With g at 1 the
    // limit is 1.07; without this it would tremble on the floor.
    if (!(mo->flags & MF_NOGRAVITY) && std::fabs(mo->mom[2]) < std::fabs(g) + STOP_SPEED)
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
}

// A missile resting on (or touching) a shootable object it may fly past.
bool MissileFliesOn(mobj_s *mo, mobj_s *other, float contact_z, float other_edge)
{
    if (!other || !(other->flags & MF_SHOOTABLE) || other == mo->source)
        return false;
    // Heights are compared as whole numbers, so 56.2 and 56.7 count as touching.
    if (static_cast<int>(other_edge) != static_cast<int>(contact_z))
        return false;
    // The contact is handled first, so a tunnelling missile still affects the object before it
    // flies on.
    return P_MissileContact(mo, other) < 0 || (mo->extendedflags & EF_TUNNEL);
}

// Returns false when the thinker goes straight on to the fuse.
bool ZMovement(mobj_s *mo, const region_properties_s *props)
{
    // A level gravity of 64 leaves the region's gravity as it is; 32 halves it. A negative result
    // pulls towards the ceiling.
    const float g = props->gravity * level_flags.grav / 64.0f;
    player_s *p = BodyPlayer(mo);

    // The floor has come up past the feet, as on a stair. The eye is lowered by the same amount so
    // that the view does not jump, then rises by an eighth of what is missing: a step of 16 from
    // normal height gives 2.
    if (p && mo->z < mo->floorz)
    {
        p->viewheight -= mo->floorz - mo->z;
        p->viewz -= mo->floorz - mo->z;
        p->deltaviewheight = (p->std_viewheight - p->viewheight) * 0.125f;
    }

    const float v = mo->mom[2] * (1 - props->viscosity);
    mo->z += v;

    // A floater closes in on its target's height when the target is nearer than three times the
    // height difference: 40 units too low, it rises within a distance of 120.
    if ((mo->flags & MF_FLOAT) && mo->target && !(mo->flags & (MF_SKULLFLY | MF_INFLOAT)))
    {
        const float h = mo->target->z + mo->height / 2 - mo->z;
        const float r = P_ApproxDistance(mo->x - mo->target->x, mo->y - mo->target->y);
        if (h < 0 && r < -3 * h)
            mo->z -= mo->info->float_speed;
        else if (h > 0 && r < 3 * h)
            mo->z += mo->info->float_speed;
    }

    const bool freefall = !(mo->flags & MF_NOGRAVITY) && !(p && HasJetpack(mo)) && mo->on_ladder < 0;
    const bool missile = (mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP);
    sector_s *sec = mo->subsector->sector;

    if (mo->z <= mo->floorz)
    {
        // A charging object is turned back first. Its momentum then points up, which skips the
        // landing, the damage and the bounce below.
        if (mo->flags & MF_SKULLFLY)
            mo->mom[2] = -mo->mom[2];
        if (mo->mom[2] < 0)
        {
            if (p && !p->swimming && !HasJetpack(mo) && mo->on_ladder < 0 && v < -20 && g > 0)
                LandingSquat(mo, v);
            // The limit grows with gravity, and the excess is the damage: with g at 1 and maxfall
            // at 30, landing at 40 costs 10. It is worked out before the momentum is cleared. A
            // maxfall of 0 means no damage.
            const float maxfall = mo->info->maxfall;
            if (maxfall > 0 && g > 0 && -mo->mom[2] > maxfall * g && !ProtectedFromFalls(mo))
                P_DamageMobj(mo, nullptr, nullptr, -mo->mom[2] - maxfall * g, nullptr, false);
            if (mo->extendedflags & EF_BOUNCE)
                BounceVertically(mo, g, 1);
            else
                mo->mom[2] = 0;
            // The damage, or the action of a bounce state, may have removed the object.
            if (mo->isRemoved())
                return false;
        }
        mo->z = mo->floorz;

        if (missile)
        {
            mobj_s *below = mo->below_mo;
            if (MissileFliesOn(mo, below, mo->z, below ? below->z + below->info->height : 0))
                return false;
            // The sector's own floor must be what was hit; an extra floor or an object above a sky
            // floor still makes the missile explode.
            if (IsSky(sec->floor) && sec->f_h >= mo->floorz)
                P_MobjRemoveMissile(mo);
            else if (!(mo->extendedflags & EF_BOUNCE))
                P_MobjExplodeMissile(mo);
            return false;
        }
    }
    else if (g > 0 && freefall)
        mo->mom[2] -= g;

    // The ceiling mirrors the floor case: with negative gravity an object falls upwards and lands
    // here, with the same damage rule and opposite signs.
    if (mo->z + mo->height > mo->ceilingz)
    {
        if (mo->flags & MF_SKULLFLY)
            mo->mom[2] = -mo->mom[2];
        if (mo->mom[2] > 0)
        {
            if (p && !p->swimming && !HasJetpack(mo) && mo->on_ladder < 0 && v > 20 && g < 0)
                LandingSquat(mo, v);
            const float maxfall = mo->info->maxfall;
            if (maxfall > 0 && g < 0 && mo->mom[2] > maxfall * std::fabs(g) &&
                !ProtectedFromFalls(mo))
                P_DamageMobj(mo, nullptr, nullptr, mo->mom[2] - maxfall * std::fabs(g), nullptr,
                             false);
            if (mo->extendedflags & EF_BOUNCE)
                BounceVertically(mo, g, -1);
            else
                mo->mom[2] = 0;
            if (mo->isRemoved())
                return false;
        }
        mo->z = mo->ceilingz - mo->height;

        if (missile)
        {
            mobj_s *above = mo->above_mo;
            if (MissileFliesOn(mo, above, mo->ceilingz, above ? above->z : 0))
                return false;
            if (IsSky(sec->ceil) && sec->c_h <= mo->ceilingz)
                P_MobjRemoveMissile(mo);
            else if (!(mo->extendedflags & EF_BOUNCE))
                P_MobjExplodeMissile(mo);
            return false;
        }
    }
    else if (g < 0 && freefall)
        mo->mom[2] -= g;

    // Refreshes the gap and the links for the new height.
    P_TryMove(mo, mo->x, mo->y);
    if (mo->isRemoved())
        return false;

    if (!(mo->extendedflags & EF_NOFRICTION) && !(mo->flags & MF_SKULLFLY))
    {
        // On a ladder half the vertical momentum is lost each tic, so a climber stops soon after
        // letting go.
        if (mo->on_ladder >= 0)
            mo->mom[2] *= 0.5f;
        else if (p && HasJetpack(mo))
            mo->mom[2] *= props->friction;
        else
            mo->mom[2] *= props->drag;
    }
    if (p && std::fabs(mo->mom[2]) < STOP_SPEED && p->cmd.up_speed == 0)
        mo->mom[2] = 0;
    return true;
}

// A state of 3 tics counts 2, 1, 0 and changes in the third call. The skip from
// P_SetMobjStateDeferred shortens one count and is then cleared.
void RunStateClock(mobj_s *mo)
{
    for (int i = 0; i < MAX_STATE_CHANGES; i++)
    {
        mo->tics -= 1 + mo->tic_skip;
        mo->tic_skip = 0;
        if (mo->tics > 0)
            return;

        // States are handled by index here, and a missing successor becomes 0, the state that
        // removes the object.
        const int next = mo->next_state ? static_cast<int>(mo->next_state - states) : 0;
        if (next == 0)
        {
            P_SetMobjState(mo, 0);
            return;
        }
        if (!P_SetMobjState(mo, P_MobjRedirectState(mo, next)))
            return;
        // A new state of 0 tics hands over to its successor in this same call; one with a negative
        // count lasts and ends the loop here.
        if (mo->tics != 0)
            return;
    }
}

// Tries the definition's size at the spot, keeping the object's own when it
// does not fit there.
bool FitsWithSize(mobj_s *mo, const mobjtype_c *info, float x, float y, float z)
{
    // Size and flags are changed for the test alone and put back whatever the result, so the
    // caller decides whether to adopt the new size.
    const float radius = mo->radius, height = mo->height;
    const int flags = mo->flags;
    mo->radius = info->radius;
    mo->height = info->height;
    if (info->flags & MF_SOLID)
        mo->flags |= MF_SOLID;
    const bool fits = P_CheckAbsPosition(mo, x, y, z);
    mo->radius = radius;
    mo->height = height;
    mo->flags = flags;
    return fits;
}

// Revives the same object on the spot, so references to it stay valid, unlike RespawnAtSpawnPoint,
// which makes a new one.
void RiseWhereItLies(mobj_s *mo)
{
    const mobjtype_c *info = mo->info;
    if (!info->raise_state || (mo->extendedflags & EF_GIBBED))
        return;
    if (!FitsWithSize(mo, info, mo->x, mo->y, mo->z))
        return;
    mo->radius = info->radius;
    mo->height = info->height;

    S_StartFX(info->overkill_sound, P_MobjGetSfxCategory(mo), mo, 0);
    if (!P_SetMobjState(mo, info->raise_state))
        Corrupt("! mobj->isRemoved()", "P_MobjThinker", __LINE__);

    // Set after the raise state was entered, so these values replace whatever the state's action
    // did to the same fields.
    mo->flags = info->flags;
    mo->extendedflags = info->extendedflags;
    mo->hyperflags = info->hyperflags;
    mo->health = info->spawnhealth;
    mo->visibility = info->translucency;
    mo->movecount = 0;
    mo->SetSource(nullptr);
    mo->SetTarget(nullptr);
    mo->tag = mo->spawnpoint.tag;
    if (mo->spawnpoint.flags & MF_AMBUSH)
        mo->flags |= MF_AMBUSH;
    mo->reactiontime = RESPAWN_REACTION;
    mo->UpdateLastTicRender();
}

void RespawnAtSpawnPoint(mobj_s *corpse)
{
    // This is a reference into the corpse, so the corpse must be removed last, after its data has
    // been copied to the new object.
    const spawnpoint_t &sp = corpse->spawnpoint;
    const mobjtype_c *info = sp.info;
    if (!info || !FitsWithSize(corpse, info, sp.x, sp.y, sp.z))
        return;

    if (info->respawneffect)
    {
        P_MobjCreateObject(corpse->x, corpse->y, corpse->z, info->respawneffect);
        P_MobjCreateObject(sp.x, sp.y, sp.z, info->respawneffect);
    }
    mobj_s *mo = P_MobjCreateObject(sp.x, sp.y, sp.z, info);
    mo->angle = sp.angle;
    mo->vertangle = sp.slope;
    // Hands the spawn point on, so the new monster can come back to the same place after its next
    // death.
    mo->spawnpoint = sp;
    mo->tag = sp.tag;
    if (sp.flags & MF_AMBUSH)
        mo->flags |= MF_AMBUSH;
    mo->reactiontime = RESPAWN_REACTION;
    mo->UpdateLastTicRender();

    P_RemoveMobj(corpse);
}

void MonsterRespawn(mobj_s *mo)
{
    if (!(mo->extendedflags & EF_MONSTER) || !level_flags.respawn)
        return;
    mo->movecount++;
    // Past the waiting time there is one try every 32 tics, which succeeds on a draw of 32 or
    // less. The draw comes last, so the other tests do not use up random numbers. The count is
    // kept after a failure, so the tries go on.
    if (mo->movecount < mo->info->respawntime || (leveltime & 31) != 0 || P_Random() > 32)
        return;
    if (level_flags.resurrect_respawn)
        RiseWhereItLies(mo);
    else
        RespawnAtSpawnPoint(mo);
}

// Runs one object's tic in a fixed order: pushes change the momentum before it is used, movement
// comes before the fuse, and the state clock is last. After each part that can remove the object
// the function checks and leaves.
void MobjThinker(mobj_s *mo)
{
    mo->ClearStaleRefs();

    mo->visibility = (15 * mo->visibility + mo->vis_target) / 16;
    mo->dlight.qty = (15 * mo->dlight.qty + mo->dlight.target) / 16;

    if (mo->lerp_num > 1 && ++mo->lerp_pos >= mo->lerp_num)
        mo->lerp_pos = mo->lerp_num = 0;

    // A charge that has lost its horizontal momentum is over, and the object goes back to idle.
    if ((mo->flags & MF_SKULLFLY) && mo->mom[0] == 0 && mo->mom[1] == 0)
    {
        mo->mom[2] = 0;
        mo->flags &= ~MF_SKULLFLY;
        P_SetMobjState(mo, mo->info->idle_state);
        if (mo->isRemoved())
            return;
    }

    if (!mo->props)
        Corrupt("mobj->props", "P_MobjThinker", __LINE__);

    region_properties_s player_props;
    const region_properties_s *props = mo->props;
    if (mo->player)
    {
        // A player feels a mix of the regions its body spans, others just the one in mo->props.
        // The mixed push already has mass and share worked in, so it is added as it is.
        P_CalcFullProperties(mo, &player_props);
        props = &player_props;
        for (int i = 0; i < 3; i++)
            mo->mom[i] += props->push[i];
    }
    else if (props->push[0] != 0 || props->push[1] != 0 || props->push[2] != 0)
    {
        const int flags = SpecialFlags(props);
        if (!(mo->flags & MF_NOGRAVITY) && !(flags & SECSP_PushAll) &&
            (mo->z <= mo->floorz + 1 || (flags & SECSP_WholeRegion)))
        {
            const float factor = PushFactor(mo, flags, props->special != nullptr);
            for (int i = 0; i < 3; i++)
                mo->mom[i] += props->push[i] * factor;
        }
    }

    // Players go through this even at rest, because the measured speed must fall back to zero.
    if (mo->mom[0] != 0 || mo->mom[1] != 0 || mo->player)
    {
        XYMovement(mo, props);
        if (mo->isRemoved())
            return;
    }

    if (mo->z != mo->floorz || mo->mom[2] != 0)
    {
        ZMovement(mo, props);
        if (mo->isRemoved())
            return;
    }

    // The fuse explodes on reaching exactly 0 from 1. A negative fuse is off, and one of 0 drops
    // to -1 without exploding.
    if (mo->fuse >= 0 && --mo->fuse == 0)
    {
        P_MobjExplodeMissile(mo);
        if (mo->isRemoved())
            return;
    }

    // A negative count marks a state that lasts for ever, such as a corpse's last one, and those
    // objects are candidates for respawning.
    if (mo->tics >= 0)
    {
        RunStateClock(mo);
        return;
    }
    MonsterRespawn(mo);
}

}  // namespace

void P_CalcFullProperties(const mobj_s *mo, region_properties_s *out)
{
    sector_s *sec = mo->subsector->sector;

    out->type = 0;
    out->special = nullptr;
    out->gravity = out->viscosity = out->drag = 0;
    out->push[0] = out->push[1] = out->push[2] = 0;
    out->friction = sec->p->friction;

    const float bz = mo->z, tz = mo->z + mo->height;
    // AddRegion divides by the height, so an object without one cannot be handled.
    if (!(tz > bz))
        Corrupt("tz > bz", "P_CalcFullProperties", __LINE__);

    // Solid and liquid extra floors merged upward by their bottoms.
    const extrafloor_s *solid = sec->bottom_ef, *liquid = sec->bottom_liq;
    float floor_h = sec->f_h;
    while (const extrafloor_s *ef = P_NextExtraFloorUp(&solid, &liquid))
    {
        if (ef->bottom_h < floor_h || ef->bottom_h > sec->c_h)
            continue;
        if (bz < ef->bottom_h)
            out->friction = ef->p->friction;
        // An extra floor's properties rule the space from the previous top up to its own top. With
        // a floor at 0 and one extra floor whose top is 72, they cover 0 to 72, and the sector's
        // own cover the rest up to the ceiling.
        AddRegion(mo, out, floor_h, ef->top_h, ef->p, bz, tz);
        floor_h = ef->top_h;
    }
    AddRegion(mo, out, floor_h, sec->c_h, sec->p, bz, tz);
}

void P_RunMobjThinkers()
{
    for (mobj_s *mo = mobjlisthead; mo; mo = think_cursor)
    {
        // Stored before the turn, because the object may be gone after it.
        think_cursor = mo->next;
        if (think_cursor == MOBJ_FREED)
            I_Error("P_MobjThinker INTERNAL ERROR: mobj has been Z_Freed");
        if (!mo->state)
            Corrupt("mobj->state", "P_RunMobjThinkers", __LINE__);
        if (mo->refcount < 0)
            Corrupt("mobj->refcount >= 0", "P_RunMobjThinkers", __LINE__);
        MobjThinker(mo);
    }
    // With no pass running there is no cursor to move. Queued removals are swept now, when no
    // thinker is still using its object.
    think_cursor = nullptr;
    P_SweepRemoveQueue();
}
