// Monster behaviour: looking for targets, chasing, meandering and
// supporting a friend, the steps they share, the noise of players' weapons
// spreading through sectors, aggression between monsters and the boss
// brain.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "qsl/attacks.h"
#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_change.h"
#include "src/play/p_enemy.h"
#include "src/play/p_geometry.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_sight.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"

// Runs monster thinking as actions that each work on one map object. Look actions find a target by
// sight, by the player number SpreadNoise left in the sector, or by picking a fight, and then ask
// for a chase or meander state. The chase action tries melee, then a ranged attack, then a step.
// Steps go through P_Move; when one fails or movecount runs out, P_NewChaseDir tries directions
// until one works. Path following keeps its own modes in movedir, above the eight directions, and
// the boss brain's actions launch rockets and spawn monsters.
cvar_c g_aggression;

namespace
{

// Directions 0..7 counter-clockwise from east; 8 is none.
constexpr int DI_NODIR = 8;
// Diagonal entries are the square root of one half, so a step covers the same distance in every
// direction: speed 10 gives 10 east, or about 7.07 on each axis north-east.
constexpr float xspeed[8] = {1.0f, 0.70710677f, 0.0f, -0.70710677f,
                             -1.0f, -0.70710677f, 0.0f, 0.70710677f};
constexpr float yspeed[8] = {0.0f, 0.70710677f, 1.0f, 0.70710677f,
                             0.0f, -0.70710677f, -1.0f, -0.70710677f};
// DI_NODIR maps to itself, so a monster without a direction has no turnaround to avoid.
constexpr int opposite[9] = {4, 5, 6, 7, 0, 1, 2, 3, DI_NODIR};
// North-west, north-east, south-west, south-east.
constexpr int diags[4] = {3, 1, 5, 7};

// Path-following modes of `movedir`; the chase and meander steps know
// only directions, so they take these for no direction.
constexpr int PATH_TURNING = 9;
constexpr int PATH_TURN_AGAIN = 10;
constexpr int PATH_WALKING = 11;
// Serves both as the upper bound of the path modes and as the mode of a blocked follower walking
// off at random.
constexpr int PATH_LAST = 12;
// About 15 degrees either way: beyond it a path follower turns on the spot.
constexpr angle_t PATH_AIMED_LEFT = 0x0AAAAAB0;
// Angles are unsigned and wrap, so this is 15 degrees to the right written as 345. A difference
// between the left and right limits is therefore off aim.
constexpr angle_t PATH_AIMED_RIGHT = 0xF5555550;
// About 30 degrees either way: within it a walker keeps correcting.
constexpr angle_t PATH_ON_COURSE_LEFT = 0x1555555D;
constexpr angle_t PATH_ON_COURSE_RIGHT = 0xEAAAAAA2;
constexpr angle_t TWO_DEGREES = 0x16C16C2;

// Needed before indexing the nine-entry tables, which a path mode would overrun.
int NormalDir(int movedir) { return movedir > DI_NODIR && movedir <= PATH_LAST ? DI_NODIR : movedir; }

int LoudFlag(const mobj_s *mo) { return (mo->info->extendedflags & EF_ALWAYSLOUD) ? FX_BOSS : 0; }

void PlaySighting(mobj_s *mo)
{
    if (mo->info->sighting_sound)
        S_StartFX(mo->info->sighting_sound, P_MobjGetSfxCategory(mo), mo, LoudFlag(mo));
}

void EnterDeferred(mobj_s *mo, int state)
{
    // State 0 means the type has no such state; the object then stays in the state it is in.
    if (state)
        P_SetMobjStateDeferred(mo, state, 0);
}

// Snaps to a multiple of 45 degrees and turns 45 a step toward movedir.
void TurnTowardMoveDir(mobj_s *mo)
{
    if (mo->movedir >= DI_NODIR)
        return;
    const angle_t a = mo->angle & 0xE0000000;
    // The signed difference picks the shorter way round. Facing 100 degrees snaps to 90; with
    // movedir 0 the difference is positive and the result is 45, with movedir 4 it is negative and
    // the result is 135. An exact half turn comes out negative and goes left.
    const int32_t d = static_cast<int32_t>(a - static_cast<angle_t>(mo->movedir) * ANG45);
    if (d > 0)
        mo->angle = a - ANG45;
    else if (d < 0)
        mo->angle = a + ANG45;
    else
        mo->angle = a;
}

float TargetDistance(const mobj_s *mo, const mobj_s *target)
{
    // Height counts only with true 3D gameplay; otherwise a target far overhead is as near as its
    // horizontal distance.
    float dist = P_ApproxDistance(target->x - mo->x, target->y - mo->y);
    if (level_flags.true3dgameplay)
        dist = P_ApproxDistance(target->z - mo->z, dist);
    return dist;
}

// Takes a real step in movedir, not a trial one, so a caller must stop at the first success. The
// new movecount of 0 to 15 is how many further steps the chase makes before it reconsiders.
bool TryWalk(mobj_s *mo)
{
    if (!P_Move(mo, false))
        return false;
    mo->movecount = P_Random() & 15;
    return true;
}

// May the chaser use its range attack now?
bool DecideRangeAttack(mobj_s *mo)
{
    mobj_s *target = mo->target;
    const atkdef_c *atk = mo->info->rangeattack;
    if (!target || !atk)
        return false;

    // A monster that was just hit skips the delay, range and chance tests and shoots back as soon
    // as it sees its target. Without sight the flag stays set for a later call.
    if (mo->flags & MF_JUSTHIT)
    {
        if (!P_CheckSight(mo, target))
            return false;
        mo->flags &= ~MF_JUSTHIT;
        return true;
    }
    if (mo->reactiontime)
        return false;

    // The distance is shortened before the tests below, so the range and too-close limits apply to
    // the shortened value. A type without melee gets the larger cut and so shoots more readily.
    float dist = P_ApproxDistance(mo->x - target->x, mo->y - target->y) -
                 (mo->info->melee_state ? 64.0f : 192.0f);
    if (!(atk->range == 0 || dist < atk->range))
        return false;
    if (atk->tooclose != 0 && !(dist > atk->tooclose))
        return false;

    if (mo->extendedflags & EF_TRIGGERHAPPY)
        dist /= 2;
    // This is the chance of holding fire, and it grows with distance. A type without melee at 400
    // units has 208 left, giving about 0.82; a min_attack_chance of 0.25 would cap that at 0.75.
    const float chance = std::min(dist / 255.0f, 1.0f - mo->info->min_attack_chance);
    if (P_RandomTest(chance))
        return false;
    return P_CheckSight(mo, target);
}

bool Qualifies(mobj_s *looker, mobj_s *other)
{
    if (!(other->extendedflags & EF_MONSTER) || other == looker || other->health <= 0)
        return false;
    const mobjtype_c *type = other->info;
    // Monsters of one type fight each other only if the type is disloyal and can also be hurt by
    // its own attacks.
    if (type == looker->info &&
        !((type->extendedflags & EF_DISLOYALTYPE) && (type->extendedflags & EF_OWNATTACKHURTS)))
        return false;
    if ((type->side & looker->info->side) && (type->hyperflags & (HF_SIDEIMMUNE | HF_ULTRALOYAL)))
        return false;
    return P_Random() < 100 && P_CheckSight(looker, other);
}

// With the aggression setting on, a monster picks a fight with a monster
// of another kind in a random block near it.
bool CreateAggression(mobj_s *mo)
{
    if (bmap_width <= 0 || bmap_height <= 0)
        return false;
    // Picks a block up to 15 columns away. Adding the map width before the absolute value and
    // remainder wraps the result onto the map: column 3 with offset -10 on a map 40 wide gives 33.
    int bx = P_RandomNegPos() / 17 + static_cast<int>((mo->x - bmap_orgx) / BLOCKMAP_UNIT) +
             bmap_width;
    int by = P_RandomNegPos() / 17 + static_cast<int>((mo->y - bmap_orgy) / BLOCKMAP_UNIT) +
             bmap_height;
    bx = std::abs(bx) % bmap_width;
    by = std::abs(by) % bmap_height;

    // Blocks are stored row by row. The first monster in the block's chain that qualifies is
    // taken.
    for (mobj_s *other = bmap_things[by * bmap_width + bx]; other; other = other->bnext)
    {
        if (!Qualifies(mo, other))
            continue;
        mo->SetTarget(other);
        I_Debugf("Created aggression : %s --> %s\n", mo->info->name.c_str(),
                 other->info->name.c_str());
        PlaySighting(mo);
        EnterDeferred(mo, mo->info->chase_state);
        return true;
    }
    return false;
}

// Noise spreads from sector to sector through open two-sided lines; a
// sound-blocking line lets it across once.
void SpreadNoise(sector_s *start, int pnum)
{
    // Pending visits are kept on an explicit stack, so a large map can't exhaust the call stack.
    // The caller must raise validcount first, or sectors marked by the previous noise would be
    // taken as done.
    struct visit_s
    {
        sector_s *sec;
        int blocks;
    };
    static std::vector<visit_s> pending;
    pending.clear();
    pending.push_back({start, 0});
    while (!pending.empty())
    {
        const visit_s v = pending.back();
        pending.pop_back();
        sector_s *sec = v.sec;
        // soundtraversed is 1 for a sector reached freely and 2 for one reached across a
        // sound-blocking line. A sector first marked 2 is entered again if a free route turns up,
        // since from there the noise may still cross one blocking line.
        if (sec->validcount == validcount && sec->soundtraversed <= v.blocks + 1)
            continue;
        sec->validcount = validcount;
        sec->soundtraversed = v.blocks + 1;
        sec->sound_player = pnum;

        for (int i = 0; i < sec->linecount; i++)
        {
            const line_s *ld = sec->lines[i];
            // A line with no gaps, such as a shut door, stops the noise.
            if (!(ld->flags & MLF_TwoSided) || ld->gap_num == 0)
                continue;
            // A sliding door that can't be seen through blocks sound too, unless it is moving.
            if (ld->slide_door && !ld->slide_door->s.see_through && !ld->slider_move)
                continue;
            sector_s *other = ld->frontsector == sec ? ld->backsector : ld->frontsector;
            if (!other)
                continue;
            if (ld->flags & MLF_SoundBlock)
            {
                // Noise that has already crossed one blocking line stops at the second.
                if (v.blocks == 0)
                    pending.push_back({other, 1});
            }
            else
                pending.push_back({other, v.blocks});
        }
    }
}

// The brain's death and last explosions: a rocket somewhere before it.
void BrainMissile(mobj_s *brain, float x, float y, float z)
{
    const mobjtype_c *type = mobjtypes.Lookup("BRAIN_DEATH_MISSILE");
    mobj_s *th = P_MobjCreateObject(x, y, z, type);
    if (type->sighting_sound)
        S_StartFX(type->sighting_sound, P_MobjGetSfxCategory(th), th, 0);
    th->SetRealSource(brain);
    // Sideways and vertical speed grow with the offset from the brain, so the rockets fan outward:
    // one placed 280 units to the side drifts at 5.6.
    th->mom[0] = (x - brain->x) * 0.02f;
    th->mom[1] = -0.25f;
    th->mom[2] = (z - brain->z) * 0.02f;
    // Shortening the first state by a random amount keeps rockets launched together from animating
    // in step. The lower limit keeps the count from reaching zero or below.
    th->tics -= M_Random() & 7;
    if (th->tics < 1)
        th->tics = 1;
}

}  // namespace

// Returns true when the monster moved, when a floater changed height instead, or usually when it
// used the line in its way. A true result therefore doesn't prove that x and y changed.
bool P_Move(mobj_s *mo, bool path)
{
    float tryx, tryy;
    if (path)
    {
        tryx = mo->x + mo->speed * M_Cos(mo->angle);
        tryy = mo->y + mo->speed * M_Sin(mo->angle);
    }
    else
    {
        // Having no direction is an ordinary failure that makes the caller choose one. Other
        // values outside 0 to 7 are a fatal error, as they would index past the speed tables.
        if (mo->movedir >= DI_NODIR && mo->movedir <= PATH_LAST)
            return false;
        if (mo->movedir < 0 || mo->movedir > DI_NODIR)
            I_Error("Weird actor->movedir!");
        tryx = mo->x + mo->speed * xspeed[mo->movedir];
        tryy = mo->y + mo->speed * yspeed[mo->movedir];
    }

    // Saved before the move, because P_TryMove changes the position and the interpolation below
    // has to start from the old one.
    const float from[3] = {mo->x, mo->y, mo->z};
    if (P_TryMove(mo, tryx, tryy))
    {
        mo->flags &= ~MF_INFLOAT;
        // Walkers are put straight on the new floor, so they follow steps down; floaters and
        // gravity-bound fallers keep their height.
        if (!(mo->flags & MF_FLOAT) && !(mo->extendedflags & EF_GRAVFALL))
            mo->z = mo->floorz;
        if ((mo->flags & MF_FLOAT) || (mo->state && (mo->state->flags & STATEF_MODEL)))
        {
            // Spreads the drawn movement over the current state's length, held between 2 and 10
            // tics.
            mo->lerp_num = static_cast<int16_t>(std::clamp(mo->state ? mo->state->tics : 2, 2, 10));
            mo->lerp_pos = 1;
            std::copy(from, from + 3, mo->lerp_from);
        }
        return true;
    }

    // The spot would fit at another height, so the floater spends this step rising or sinking
    // toward float_destz. Reporting success keeps the caller from turning away.
    if ((mo->flags & MF_FLOAT) && floatok)
    {
        if (mo->z >= float_destz)
            mo->z -= mo->info->float_speed;
        else
            mo->z += mo->info->float_speed;
        mo->flags |= MF_INFLOAT;
        return true;
    }

    if (spechit.empty())
        return false;

    // Doors and the like in the way: try to use them, from the last line
    // touched to the first.
    mo->movedir = DI_NODIR;
    static std::vector<line_s *> touched;
    // Works on copies of the line list and the blocking line, since using a line may run code that
    // makes further moves and refills both.
    touched = spechit;
    line_s *const blocking = blockline;
    bool any_used = false, blocking_used = false;
    for (auto it = touched.rbegin(); it != touched.rend(); ++it)
    {
        if (P_UseSpecialLine(mo, *it, 0, std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::max()))
        {
            any_used = true;
            if (*it == blocking)
                blocking_used = true;
        }
    }
    if (!any_used)
        return false;
    // Normally true only if the blocking line itself was used, so the monster waits for a door but
    // turns away from an unrelated switch. A roll of 230 or more reverses the answer, which stops
    // it from waiting forever. Since movedir is now DI_NODIR, the next ordinary step fails and
    // picks a new direction.
    return blocking_used != (P_Random() >= 230);
}

// Tries, in order, the diagonal toward the goal, each axis alone, the old direction and the rest
// in a random sweep; turning straight back comes last, so that a monster doesn't jitter between
// two spots. Each try is a real step, and if all fail movedir ends as DI_NODIR.
void P_NewChaseDir(mobj_s *mo)
{
    const int old = NormalDir(mo->movedir);
    const int turnaround = opposite[old];

    float dx = 0, dy = 0;
    if (mo->target)
    {
        dx = mo->target->x - mo->x;
        dy = mo->target->y - mo->y;
    }
    else if (mo->supportobj)
    {
        // Aims at a point four radii off the friend on both axes, so the supporter doesn't crowd
        // into it.
        dx = mo->supportobj->x - mo->x - mo->supportobj->radius * 4;
        dy = mo->supportobj->y - mo->y - mo->supportobj->radius * 4;
    }
    else if (old != DI_NODIR)
    {
        // Nothing to go to: on in the same direction.
        dx = 128 * xspeed[old];
        dy = 128 * yspeed[old];
    }

    // Offsets of 10 units or less count as aligned, so the monster doesn't swing from side to side
    // around the line to its goal.
    int d1 = dx > 10 ? 0 : dx < -10 ? 4 : DI_NODIR;
    int d2 = dy < -10 ? 6 : dy > 10 ? 2 : DI_NODIR;

    if (d1 != DI_NODIR && d2 != DI_NODIR)
    {
        // The index is built from the two signs: dx 50 and dy -30 give 2 + 1 = 3, which is
        // south-east.
        mo->movedir = diags[(dy < 0) * 2 + (dx > 0)];
        if (mo->movedir != turnaround && TryWalk(mo))
            return;
    }

    // The axis with the longer distance goes first, though a high roll swaps them or forces the
    // swap anyway for variety.
    if (P_Random() > 200 || std::fabs(dx) < std::fabs(dy))
        std::swap(d1, d2);
    if (d1 == turnaround)
        d1 = DI_NODIR;
    if (d2 == turnaround)
        d2 = DI_NODIR;

    for (int d : {d1, d2, old})
    {
        if (d == DI_NODIR)
            continue;
        mo->movedir = d;
        if (TryWalk(mo))
            return;
    }

    if (P_Random() & 1)
    {
        for (int d = 0; d < 8; d++)
        {
            if (d == turnaround)
                continue;
            mo->movedir = d;
            if (TryWalk(mo))
                return;
        }
    }
    else
    {
        for (int d = 7; d >= 0; d--)
        {
            if (d == turnaround)
                continue;
            mo->movedir = d;
            if (TryWalk(mo))
                return;
        }
    }

    if (turnaround != DI_NODIR)
    {
        mo->movedir = turnaround;
        if (TryWalk(mo))
            return;
    }
    mo->movedir = DI_NODIR;
}

bool P_LookForPlayers(mobj_s *mo, angle_t range)
{
    // look_index persists between calls, so the search resumes where the last one ended and the
    // players take turns.
    const int stop = (mo->look_index + MAXPLAYERS - 1) % MAXPLAYERS;
    int examined = 0;
    for (; mo->look_index != stop; mo->look_index = (mo->look_index + 1) % MAXPLAYERS)
    {
        const player_s *p = players[mo->look_index];
        if (!p)
            continue;
        // Tests at most two present players per call; the third ends the search and is the first
        // one tested next time.
        if (examined++ == 2)
            return false;
        SYS_ASSERT(p->mo);
        if (p->health <= 0 || (p->mo->side & mo->side))
            continue;

        // A range of 180 degrees or more is negative as a signed value and skips the facing test.
        // Otherwise a player outside the arc is still noticed within 64 units.
        if (static_cast<int32_t>(range) >= 0)
        {
            const angle_t an = R_PointToAngle(mo->x, mo->y, p->mo->x, p->mo->y) - mo->angle;
            if (!(an < range || an > 0 - range) &&
                P_ApproxDistance(p->mo->x - mo->x, p->mo->y - mo->y) > 64)
                continue;
        }
        if (!P_CheckSight(mo, p->mo))
            continue;
        mo->SetTarget(p->mo);
        return true;
    }
    return false;
}

bool P_ActLookForTargets(mobj_s *mo)
{
    // A monster on no side looks only for players. This path sets the target but leaves the state
    // alone, while the search below also asks for a new state.
    if (mo->side == 0)
        return P_LookForPlayers(mo, mo->info->sight_angle);

    for (mobj_s *other = mobjlisthead; other; other = other->next)
    {
        if (other == mo)
            continue;
        if (!(other->extendedflags & EF_MONSTER) && !other->player)
            continue;
        if (!(other->flags & MF_SHOOTABLE))
            continue;

        if (other->side & mo->side)
        {
            // Skipping a friend who already supports this monster keeps the two from following
            // each other.
            if (mo->supportobj || other->supportobj == mo)
                continue;
            // Prefers the friend's own leader when it is visible, so that a group gathers around
            // one leader instead of forming a chain.
            if (other->supportobj && P_CheckSight(mo, other->supportobj))
                mo->SetSupportObj(other->supportobj);
            else if (P_CheckSight(mo, other))
                mo->SetSupportObj(other);
            else
                continue;
            EnterDeferred(mo, mo->info->meander_state);
            return true;
        }

        if (other->info == mo->info && !(mo->extendedflags & EF_DISLOYALTYPE))
            continue;
        if (P_CheckSight(mo, other))
        {
            mo->SetTarget(other);
            EnterDeferred(mo, mo->info->chase_state);
            return true;
        }
    }
    return false;
}

void P_NoiseAlert(player_s *p)
{
    if (!p->mo || !p->mo->subsector)
        return;
    // Makes every sector's mark from earlier noises stale; without it the spread would stop in the
    // starting sector when the same player fires again there.
    validcount++;
    SpreadNoise(p->mo->subsector->sector, p->pnum);
}

void P_ActStandardLook(mobj_s *mo)
{
    mo->threshold = 0;

    mobj_s *heard = nullptr;
    const int sp = mo->subsector->sector->sound_player;
    // The sector keeps the number of the last player heard, so the slot is checked again here in
    // case that player has left.
    if (sp >= 0 && sp < MAXPLAYERS && players[sp] && players[sp]->mo &&
        !(players[sp]->mo->side & mo->side))
        heard = players[sp]->mo;

    if (mo->flags & MF_STEALTH)
        mo->vis_target = 1.0f;

    if (g_aggression.d && (!mo->target || mo->target->health <= 0))
    {
        // Each call draws its own random block, so two calls give two chances of finding an
        // opponent.
        if (CreateAggression(mo) || CreateAggression(mo))
            return;
    }

    if (heard && (heard->flags & MF_SHOOTABLE))
    {
        mo->SetTarget(heard);
        // A heard player wakes an ordinary monster even out of sight. An ambusher remembers him as
        // its target but stays put until it sees him or another player.
        if ((mo->flags & MF_AMBUSH) && !P_CheckSight(mo, heard) &&
            !P_LookForPlayers(mo, mo->info->sight_angle))
            return;
    }
    else if (!P_LookForPlayers(mo, mo->info->sight_angle))
        return;

    PlaySighting(mo);
    EnterDeferred(mo, mo->info->chase_state);
}

void P_ActPlayerSupportLook(mobj_s *mo)
{
    mo->threshold = 0;
    if (mo->flags & MF_STEALTH)
        mo->vis_target = 1.0f;

    if (!mo->supportobj)
    {
        if (!P_ActLookForTargets(mo))
            return;
        // A monster on no side joins the side of the player it has just seen. Later searches then
        // find that player among its friends and adopt him as the one to support.
        if (mo->side == 0 && mo->target)
            mo->side = mo->target->side;
        PlaySighting(mo);
    }
    EnterDeferred(mo, mo->info->meander_state);
}

void P_ActStandardMeander(mobj_s *mo)
{
    mo->movecount--;
    mo->threshold = 0;
    // When the count has run out no plain step is made, because P_NewChaseDir makes the step
    // itself.
    if (mo->movecount < 0 || !P_Move(mo, false))
        P_NewChaseDir(mo);
    TurnTowardMoveDir(mo);
}

void P_ActPlayerSupportMeander(mobj_s *mo)
{
    P_ActStandardMeander(mo);
    P_ActLookForTargets(mo);
}

void P_ActStandardChase(mobj_s *mo)
{
    if (mo->reactiontime)
        mo->reactiontime--;
    // While threshold lasts, the monster keeps a living target even without seeing it; a dead or
    // absent target ends it at once.
    if (mo->threshold)
    {
        if (!mo->target || mo->target->health <= 0)
            mo->threshold = 0;
        else
            mo->threshold--;
    }
    if (mo->flags & MF_STEALTH)
        mo->vis_target = 0.0f;

    TurnTowardMoveDir(mo);

    mobj_s *target = mo->target;
    if (!target || !(target->flags & MF_SHOOTABLE))
    {
        if (P_ActLookForTargets(mo))
            return;
        mo->SetTarget(nullptr);
        EnterDeferred(mo, mo->info->idle_state);
        return;
    }

    // The call after a ranged attack goes to moving, so shots don't follow one another without a
    // step between. With fast monsters even that step is left out.
    if (mo->flags & MF_JUSTATTACKED)
    {
        mo->flags &= ~MF_JUSTATTACKED;
        if (!level_flags.fastparm)
            P_NewChaseDir(mo);
        return;
    }

    if (mo->info->melee_state)
    {
        const atkdef_c *close = mo->info->closecombat;
        const float reach = close ? close->range : 64.0f;
        // The reach is measured to the target's edge, less 20 units: the default of 64 against a
        // radius of 16 hits below 60.
        if (TargetDistance(mo, target) < reach + target->radius - 20 && P_CheckSight(mo, target))
        {
            if (mo->info->combat_sound)
                S_StartFX(mo->info->combat_sound, P_MobjGetSfxCategory(mo), mo, 0);
            P_SetMobjStateDeferred(mo, mo->info->melee_state, 0);
            return;
        }
    }

    // A ranged attack is considered only when movecount is 0, at the end of a stretch of walking,
    // unless monsters are fast.
    if (mo->info->missile_state && (level_flags.fastparm || !mo->movecount) &&
        DecideRangeAttack(mo))
    {
        P_SetMobjStateDeferred(mo, mo->info->missile_state, 0);
        mo->flags |= MF_JUSTATTACKED;
        return;
    }

    if (!mo->threshold && !P_CheckSight(mo, target) && P_ActLookForTargets(mo))
        return;

    if (--mo->movecount < 0 || !P_Move(mo, false))
        P_NewChaseDir(mo);

    if (mo->info->activesound && M_Random() <= 2)
        S_StartFX(mo->info->activesound, P_MobjGetSfxCategory(mo), mo, 0);
}

void P_ActWalkSoundChase(mobj_s *mo)
{
    if (!mo->info->walksound)
    {
        M_WarnErrorOnce("WALKSOUND_CHASE: %s hasn't got a walksound.\n", mo->info->name.c_str());
        return;
    }
    S_StartFX(mo->info->walksound, P_MobjGetSfxCategory(mo), mo, 0);
    P_ActStandardChase(mo);
}

void P_ActResurrectChase(mobj_s *mo)
{
    mobj_s *corpse = P_MapFindCorpse(mo);
    if (!corpse)
    {
        P_ActStandardChase(mo);
        return;
    }

    mo->angle = R_PointToAngle(mo->x, mo->y, corpse->x, corpse->y);
    EnterDeferred(mo, mo->info->resurrect_state);

    const mobjtype_c *info = corpse->info;
    SYS_ASSERT(info->raise_state);
    // The type defaults must be restored first: the tag is put back after them, and a raised
    // player copies the restored health.
    P_MobjTakeTypeDefaults(corpse);
    corpse->tag = corpse->spawnpoint.tag;

    if (player_s *p = corpse->player)
    {
        p->playerstate = PS_ALIVE;
        p->health = corpse->health;
        p->std_viewheight = info->viewheight * corpse->height;
    }

    if (info->overkill_sound)
        S_StartFX(info->overkill_sound, P_MobjGetSfxCategory(corpse), corpse, 0);
    // On failure the corpse may no longer exist, so it isn't touched again.
    if (!P_SetMobjState(corpse, info->raise_state))
        return;

    // The raised monster takes over its raiser's friend, target and side, and so fights for the
    // same cause.
    if (mo->supportobj)
    {
        corpse->SetSupportObj(mo->supportobj);
        corpse->SetTarget(mo->target);
    }
    else
    {
        corpse->SetSupportObj(nullptr);
        corpse->SetTarget(nullptr);
    }
    corpse->side = mo->side;
}

void P_ActPathCheck(mobj_s *mo)
{
    if (!mo->path_trigger || !mo->info->meander_state)
        return;
    P_SetMobjStateDeferred(mo, mo->info->meander_state, 0);
    mo->movedir = PATH_TURNING;
    mo->movecount = 0;
}

int brain_spit_easy = 0;

// Following a script's path: turn toward the next node, walk with small
// corrections, and turn off at random for a few steps when blocked.
void P_ActPathFollow(mobj_s *mo)
{
    if (!mo->path_trigger)
        return;
    if (RAD_CheckReachedTrigger(mo))
    {
        // Reaching a node may change path_trigger, so it is read again here: turn toward the next
        // node, or stop following if there is none.
        mo->movedir = mo->path_trigger ? PATH_TURNING : DI_NODIR;
        return;
    }

    const rad_script_s *node = mo->path_trigger;
    const angle_t to_node = R_PointToAngle(mo->x, mo->y, node->x, node->y);
    const angle_t d = to_node - mo->angle;
    switch (mo->movedir)
    {
    case PATH_TURNING:
    case PATH_TURN_AGAIN:
        if (d >= PATH_AIMED_LEFT && d < PATH_AIMED_RIGHT)
        {
            // Turns by a random amount of up to about 30 degrees toward the node, and may
            // overshoot and have to turn back.
            const angle_t step = static_cast<angle_t>(P_Random()) * 0x155555u;
            mo->angle += static_cast<int32_t>(d) < 0 ? 0 - step : step;
            return;
        }
        mo->movedir = PATH_WALKING;
        mo->angle = to_node + TWO_DEGREES;
        break;
    case PATH_WALKING:
        // Correcting by a fixed two degrees, even when dead on course, makes the walker weave
        // slightly around the line to the node.
        if (d <= PATH_ON_COURSE_LEFT)
            mo->angle += TWO_DEGREES;
        else if (d >= PATH_ON_COURSE_RIGHT)
            mo->angle -= TWO_DEGREES;
        else
            mo->movedir = PATH_TURNING;
        break;
    // Handles the random walk after a block; a movecount of 3 gives two steps and then a turn back
    // to the path. It also catches DI_NODIR, which P_Move leaves behind after using a door, and
    // brings the follower back to turning.
    default:
        if (--mo->movecount > 0)
            P_Move(mo, true);
        else
            mo->movedir = PATH_TURN_AGAIN;
        return;
    }

    if (!P_Move(mo, true))
    {
        mo->movedir = PATH_LAST;
        mo->angle = static_cast<angle_t>(P_Random()) << 24;
        mo->movecount = (P_Random() & 7) + 1;
    }
}

void P_ActBrainSpit(mobj_s *mo)
{
    // On the two easiest skills every second spit is skipped.
    brain_spit_easy ^= 1;
    if (gameskill <= 1 && brain_spit_easy == 0)
        return;
    P_ActRangeAttack(mo);
}

void P_ActCubeSpawn(mobj_s *cube)
{
    mobj_s *spot = cube->target;
    if (!spot || !cube->currentattack || cube->currentattack->attackstyle != ATK_SHOOTTOSPOT)
        return;

    // The limits are cumulative, so each monster's share is the gap between its limit and the one
    // before: a roll of 161 gives an ARCHVILE, 162 a REVENANT.
    const int r = P_Random();
    const char *name = r < 50    ? "IMP"
                       : r < 90  ? "DEMON"
                       : r < 120 ? "SPECTRE"
                       : r < 130 ? "PAIN_ELEMENTAL"
                       : r < 160 ? "CACODEMON"
                       : r < 162 ? "ARCHVILE"
                       : r < 172 ? "REVENANT"
                       : r < 192 ? "ARACHNOTRON"
                       : r < 222 ? "MANCUBUS"
                       : r < 246 ? "HELL_KNIGHT"
                                 : "BARON_OF_HELL";
    const mobjtype_c *type = mobjtypes.Lookup(name);
    mobj_s *monster = P_MobjCreateObject(spot->x, spot->y, spot->z, type);

    // With a player in sight the new monster starts chasing at once; otherwise it begins in its
    // spawn state.
    const int state = P_LookForPlayers(monster, ANG180) && type->chase_state ? type->chase_state
                                                                            : type->spawn_state;
    if (state && !P_SetMobjState(monster, state))
        return;
    P_TeleportMove(monster, monster->x, monster->y, monster->z);
}

void P_ActBrainScream(mobj_s *brain)
{
    // Launches 140 rockets, 4 units apart, in a row 560 units wide.
    for (float x = brain->x - 280; x < brain->x + 280; x += 4)
        BrainMissile(brain, x, brain->y - 320, brain->z + 2.0f * (P_Random() - 180));
    if (brain->info->deathsound)
        S_StartFX(brain->info->deathsound, P_MobjGetSfxCategory(brain), brain, 0);
}

void P_ActBrainMissileExplode(mobj_s *mo)
{
    mobj_s *brain = mo->source;
    if (!brain)
        return;
    // Scatters the replacement rocket from 512 units left of the brain to 508 right for rolls of 0
    // to 255.
    const float x = brain->x + (P_Random() - 128) * 4.0f;
    const float z = brain->z + 2.0f * (P_Random() - 180);
    BrainMissile(brain, x, brain->y - 320, z);
}

void P_ActBrainDie(mobj_s *) { G_ExitLevel(35); }
