// Movement and collision: the relative test and move, the wall slide, the
// absolute fit test, the telefragging move and the line-of-movement test.
#include "src/play/p_map.h"

#include <cmath>

#include "qsl/attacks.h"
#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_contact.h"
#include "src/play/p_gaps.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inter.h"
#include "src/play/p_lineact.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/render/w_image.h"

// One record serves the relative, absolute and teleport tests, so its results hold only until the
// next test. FillTestRecord sets the mover and its box, the relative and stomp callbacks narrow
// floorz and ceilnz, and P_TryMove or P_TeleportMove copies them to the thing.
try_move_info_s tm_I;

// P_CheckRelPosition clears it, and the absolute test leaves it alone. P_MapCheckBlockingLine
// writes it only when a line blocks, so after a false answer it still holds an older value.
line_s *blockline = nullptr;
// Special lines the box touched in the last relative test; P_TryMove activates those that the
// centre crossed. A test with MF_NOCLIP returns before the list is cleared, so the old entries
// stay.
std::vector<line_s *> spechit;
bool mobj_hit_sky = false;
// True once P_TryMove finds a gap as tall as the mover, even if the step up then stops it.
// float_destz is the floor of that gap and is not updated by a move that leaves floatok false.
bool floatok = false;
float float_destz = 0;

// The slide in progress.
static mobj_s *slidemo;
static float bestslidefrac;
static line_s *bestslideline;

// The blocking bits of a line's flags.
enum
{
    ML_BLOCKING = 0x1,
    ML_BLOCKMONSTERS = 0x2
};

// A line type's portal effect that lets players walk through.
constexpr int PORTAL_STANDARD = 1;

void P_MapInit() { spechit.clear(); }

int P_PointOnLineSide(float x, float y, const line_s *ld)
{
    const divline_s div = {ld->v1->x, ld->v1->y, ld->dx, ld->dy};
    return P_PointOnDivlineSide(x, y, &div);
}

static bool IsPlayerPortal(const mobj_s *mo, const line_s *ld)
{
    return mo->player && ld->special && (ld->special->portal_effect & PORTAL_STANDARD);
}

static bool IsMonster(const mobj_s *mo) { return (mo->extendedflags & EF_MONSTER) != 0; }

// The line's blocking flags stop the mover (the relative and the absolute
// tests share this rule).
static bool BlockedByLineFlags(const line_s *ld, const mobj_s *mo, int flags, int extflags)
{
    // Without EF_CROSSLINES a missile obeys the same flags as a walker. With it only a missile can
    // be stopped, and only by MLF_ShootBlock.
    if (!(extflags & EF_CROSSLINES))
        return (ld->flags & ML_BLOCKING) || ((ld->flags & ML_BLOCKMONSTERS) && IsMonster(mo));
    return (flags & MF_MISSILE) && (ld->flags & MLF_ShootBlock);
}

// Leaves floorz, ceilnz and dropoffz as they were: a caller whose callbacks read them must set
// them first through P_ComputeThingGap. The flags are copies, so callbacks that use them go by the
// state at the start of the test.
static void FillTestRecord(mobj_s *mo, float x, float y, float z)
{
    tm_I.mover = mo;
    tm_I.flags = mo->flags;
    tm_I.extflags = mo->extendedflags;
    tm_I.x = x;
    tm_I.y = y;
    tm_I.z = z;
    tm_I.bbox[BOXTOP] = y + mo->radius;
    tm_I.bbox[BOXBOTTOM] = y - mo->radius;
    tm_I.bbox[BOXLEFT] = x - mo->radius;
    tm_I.bbox[BOXRIGHT] = x + mo->radius;
    tm_I.sub = P_ThingSubsectorAt(mo, x, y);
    tm_I.below = tm_I.above = nullptr;
    tm_I.line_which = nullptr;
    tm_I.line_count = 0;
}

static bool WithinReach(const mobj_s *t, const mobj_s *mo, float x, float y)
{
    const float blockdist = t->radius + mo->radius;
    // Boxes, not circles, and edges that just meet are apart: radii 16 and 20 overlap when the
    // distance is below 36 on both axes.
    return std::fabs(t->x - x) < blockdist && std::fabs(t->y - y) < blockdist;
}

// What a missile does about a thing that overlaps it; true passes.
static bool MissileMeetsThing(mobj_s *mo, mobj_s *t, float z)
{
    // Heights that just touch still meet here, while PIT_CheckAbsThing takes them as apart.
    if (t->z + t->height < z || t->z > z + mo->height)
        return true;
    if (t == mo->source)
        return true;
    if ((t->hyperflags & HF_PASSMISSILE) && level_flags.shootthru_scenery)
        return true;
    if (!(t->flags & MF_SHOOTABLE))
        return !(t->flags & MF_SOLID);
    if (P_MissileContact(mo, t) < 0)
        return true;
    return (mo->extendedflags & EF_TUNNEL) != 0;
}

static bool SolidBlocks(const mobj_s *t, int mover_flags)
{
    return (t->flags & MF_SOLID) && !(t->flags & MF_NOCLIP) && (mover_flags & MF_SOLID);
}

//
// The relative test
//

static bool PIT_CheckRelThing(mobj_s *t, void *)
{
    mobj_s *mo = tm_I.mover;
    if (t == mo)
        return true;
    if (!(t->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE | MF_TOUCHY)))
        return true;
    if (!WithinReach(t, mo, tm_I.x, tm_I.y))
        return true;

    // Things wholly below or above do not block; they can become the floor or ceiling of the gap
    // instead, which P_TryMove judges. MF_SPECIAL things are left out so that the pickup further
    // down is reached at any height.
    if (level_flags.true3dgameplay && !(t->flags & MF_SPECIAL))
    {
        const float top = t->z + t->height;
        if (top <= tm_I.z)
        {
            if (top > tm_I.floorz && !(t->flags & MF_MISSILE))
            {
                tm_I.floorz = top;
                tm_I.below = t;
            }
            return true;
        }
        if (t->z >= tm_I.z + mo->height)
        {
            if (t->z < tm_I.ceilnz && !(t->flags & MF_MISSILE))
            {
                tm_I.ceilnz = t->z;
                tm_I.above = t;
            }
            return true;
        }
        // An overlapping climbable thing becomes the floor if its top is within a step: with
        // step_size 24 at z 0, a top of 24 is climbed and 25 goes on to the blocking tests.
        if (top > tm_I.floorz && (t->extendedflags & EF_CLIMBABLE) &&
            (mo->player || IsMonster(mo)) &&
            ((tm_I.flags & MF_DROPOFF) || (tm_I.extflags & EF_EDGEWALKER)) &&
            top <= tm_I.z + mo->info->step_size)
        {
            tm_I.floorz = top;
            tm_I.below = t;
            return true;
        }
    }

    if ((tm_I.flags & MF_SKULLFLY) && (t->flags & MF_SOLID))
    {
        P_SlammedIntoObject(mo, t);
        return false;
    }

    if (tm_I.flags & MF_MISSILE)
        return MissileMeetsThing(mo, t, tm_I.z);

    // The pickup happens during the test, so it stands even if the move is refused afterwards.
    if ((tm_I.flags & MF_PICKUP) && (t->flags & MF_SPECIAL))
        P_TouchSpecialThing(t, mo);

    if ((t->flags & MF_TOUCHY) && !(t->extendedflags & EF_USABLE) && (tm_I.flags & MF_SOLID))
    {
        P_TouchyContact(t, mo);
        return !(t->flags & MF_SOLID);
    }
    return !SolidBlocks(t, tm_I.flags);
}

static bool IsSky(const surface_s &surf) { return surf.image && surf.image == skyflatimage; }

static bool PIT_CheckRelLine(line_s *ld, void *)
{
    mobj_s *mo = tm_I.mover;
    if (P_BoxOnLineSide(tm_I.bbox, ld) != -1)
        return true;
    // Comes before spechit is filled, so a player who walks through a portal does not trigger the
    // line's type by crossing it.
    if (IsPlayerPortal(mo, ld))
        return true;

    if (!ld->side[1] || !ld->backsector)
    {
        blockline = ld;
        return false;
    }
    if (BlockedByLineFlags(ld, mo, tm_I.flags, tm_I.extflags))
    {
        blockline = ld;
        return false;
    }

    sector_s *front = ld->frontsector, *back = ld->backsector;
    if (mo->player)
    {
        if (front->f_h != back->f_h)
        {
            // A floor above the player's feet that is on its way down blocks, even when it is
            // within step height.
            for (sector_s *sec : {front, back})
                if (sec->f_h > tm_I.z && P_SectorIsLowering(sec))
                {
                    blockline = ld;
                    return false;
                }
        }
        const float ladder = ld->special ? ld->special->ladder.height : 0;
        if (ladder > 0)
        {
            // With the front floor at 0, an offset of 16 and a height of 64 the ladder spans 16 to
            // 80. The line's index is stored; P_CheckRelPosition resets it to -1 before it tests
            // the lines.
            const float bottom = front->f_h + ld->side[0]->middle.offset[1];
            const float top = bottom + ladder;
            if (tm_I.z < top && tm_I.z + mo->height > bottom)
                mo->on_ladder = static_cast<int>(ld - lines);
        }
    }

    if (ld->special)
        spechit.push_back(ld);

    // Both ceilings are sky and the lower one is below the mover's feet, so it runs into sky and
    // not into a wall. The floors below work the same way upside down.
    if (front->c_h != back->c_h && IsSky(front->ceil) && IsSky(back->ceil) &&
        std::fmin(front->c_h, back->c_h) < tm_I.z)
        mobj_hit_sky = true;
    if (front->f_h != back->f_h && IsSky(front->floor) && IsSky(back->floor) &&
        std::fmax(front->f_h, back->f_h) > tm_I.z + mo->height)
        mobj_hit_sky = true;

    const int gap = P_FindThingGap(ld->gaps, ld->gap_num, tm_I.z, tm_I.z + mo->height);
    // No gap at the mover's height: closing the space to zero makes the height check in P_TryMove
    // fail.
    if (gap < 0)
        tm_I.ceilnz = tm_I.floorz;
    else
    {
        const vgap_t &g = ld->gaps[gap];
        // `<=` lets a line's floor that is level with a thing's top take over, so `below` goes
        // back to null.
        if (tm_I.floorz <= g.f)
        {
            tm_I.floorz = g.f;
            tm_I.below = nullptr;
        }
        tm_I.ceilnz = std::fmin(tm_I.ceilnz, g.c);
        // floorz rises to the highest floor touched while dropoffz sinks to the lowest; the
        // difference shows how deep an edge the mover hangs over.
        tm_I.dropoffz = std::fmin(tm_I.dropoffz, g.f);
    }

    // Too tight a space does not end the test: blockline is noted and the walk goes on, leaving
    // the refusal to P_TryMove.
    if (tm_I.ceilnz - tm_I.floorz < mo->height)
        blockline = ld;
    else if (!blockline)
    {
        if (!tm_I.line_which)
            tm_I.line_which = ld;
        tm_I.line_count++;
    }
    return true;
}

// True means only that nothing stopped the box outright; the heights in tm_I are still to be
// judged. The gap of the sector under the centre has to come first, as the callbacks narrow it.
bool P_CheckRelPosition(mobj_s *mo, float x, float y)
{
    FillTestRecord(mo, x, y, mo->z);
    blockline = nullptr;
    mobj_hit_sky = false;
    P_ComputeThingGap(mo, tm_I.sub->sector, tm_I.z, &tm_I.floorz, &tm_I.ceilnz);
    tm_I.dropoffz = tm_I.floorz;

    if (tm_I.flags & MF_NOCLIP)
        return true;

    spechit.clear();

    const float *box = tm_I.bbox;
    if (!(tm_I.flags & (MF_NOCLIP | MF_CORPSE)) &&
        !P_BlockThingsIterator(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP],
                               PIT_CheckRelThing, nullptr))
        return false;

    mo->on_ladder = -1;

    // The grid's lines never change, so a test at the square the thing is
    // linked at learns once whether the cells around it hold any; where they
    // hold none, the line walk would only have taken its visit number.
    if (P_AtTouchSquare(mo, x, y))
    {
        if (mo->touch_lines == TOUCH_LINES_UNKNOWN)
            mo->touch_lines =
                P_BlockLinesNone(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP])
                    ? TOUCH_LINES_NONE
                    : TOUCH_LINES_SOME;
        if (mo->touch_lines == TOUCH_LINES_NONE)
        {
            validcount++;
            return true;
        }
    }
    return P_BlockLinesIterator(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP],
                                PIT_CheckRelLine, nullptr);
}

static bool HeightFailure()
{
    // No line was found to block, so the first one touched takes the blame.
    if (!blockline && tm_I.line_which)
        blockline = tm_I.line_which;
    return false;
}

// On false this move has not been made, though pickups and contacts from the test stand. Lines are
// activated last, when the thing is already at its new place.
bool P_TryMove(mobj_s *mo, float x, float y)
{
    floatok = false;
    float z = mo->z;

    if (!P_CheckRelPosition(mo, x, y))
        return false;

    const float step = mo->info->step_size;
    if (!(mo->flags & MF_NOCLIP))
    {
        if (mo->height > tm_I.ceilnz - tm_I.floorz)
            return HeightFailure();

        floatok = true;
        float_destz = tm_I.floorz;

        // With step_size 24 a floor 24 higher is climbed and one 25 higher is refused. floatok is
        // already true by then, which tells the caller that the gap is tall enough and only the
        // height is wrong.
        if (!(mo->flags & MF_TELEPORT) &&
            (z + mo->height > tm_I.ceilnz || tm_I.floorz > z + step))
            return HeightFailure();

        // A mover walking off the top of another object may drop.
        if (!mo->below_mo || tm_I.below)
        {
            if (!(mo->flags & (MF_DROPOFF | MF_FLOAT | MF_TELEPORT)) && tm_I.floorz < z - step)
                return false;
            // A mover may not begin to hang over an edge deeper than a step, but one that already
            // does is let go on, so it does not get stuck there.
            if (!(mo->flags & (MF_DROPOFF | MF_FLOAT)) &&
                !(mo->extendedflags & (EF_EDGEWALKER | EF_WATERWALKER)) &&
                tm_I.floorz - tm_I.dropoffz > step && mo->floorz - mo->dropoffz <= step)
                return false;
        }
    }

    mo->floorz = tm_I.floorz;
    mo->ceilingz = tm_I.ceilnz;
    mo->dropoffz = tm_I.dropoffz;
    if (mo->flags & (MF_NOCLIP | MF_TELEPORT))
    {
        // These movers skipped the step check, so z is pushed into the gap here. The ceiling comes
        // last and wins when the gap is lower than the mover.
        if (z < mo->floorz)
            z = mo->floorz;
        if (z > mo->ceilingz - mo->height)
            z = mo->ceilingz - mo->height;
    }

    const float oldx = mo->x, oldy = mo->y;
    P_ChangeThingPosition(mo, x, y, z);
    mo->SetAboveMo(tm_I.above);
    mo->SetBelowMo(tm_I.below);

    if (spechit.empty() || (mo->flags & (MF_NOCLIP | MF_TELEPORT)))
        return true;
    if (!mo->player && !IsMonster(mo) && mo->currentattack &&
        (mo->currentattack->flags & AF_NOTRIGGERLINES))
        return true;

    for (int i = static_cast<int>(spechit.size()) - 1; i >= 0; i--)
    {
        line_s *ld = spechit[i];
        if (!ld->special)
            continue;
        // Touching a line is not enough: the centre must have changed sides between the old place
        // and the new one.
        const int old_side = P_PointOnLineSide(oldx, oldy, ld);
        if (P_PointOnLineSide(mo->x, mo->y, ld) == old_side)
            continue;
        // The missile's source is the activator, though the side is the one the missile itself
        // came from.
        if (mo->flags & MF_MISSILE)
            P_ShootSpecialLine(ld, old_side, mo->source);
        else
            P_CrossSpecialLine(ld, old_side, mo);
    }
    return true;
}

//
// Sliding along walls
//

static bool PTR_SlideTraverse(intercept_s *in, void *)
{
    line_s *li = in->line;
    mobj_s *mo = slidemo;

    // A one-sided wall met from its back does not stop the slide.
    if (!li->side[1] || !li->backsector)
    {
        if (P_PointOnLineSide(mo->x, mo->y, li))
            return true;
    }
    else
    {
        for (int i = 0; i < li->gap_num; i++)
        {
            const vgap_t &g = li->gaps[i];
            if (g.c - g.f >= mo->height && g.c >= mo->z + mo->height &&
                g.f <= mo->z + mo->info->step_size)
                return true;
        }
    }

    // Returning false ends this trace at its first blocking line; the two variables keep the
    // nearest hit of the three traces.
    if (in->frac < bestslidefrac)
    {
        bestslidefrac = in->frac;
        bestslideline = li;
    }
    return false;
}

// The remaining move (dx, dy) turned along the wall.
static void HitSlideLine(const line_s *ld, float *dx, float *dy)
{
    if (ld->slopetype == ST_HORIZONTAL)
    {
        *dy = 0;
        return;
    }
    if (ld->slopetype == ST_VERTICAL)
    {
        *dx = 0;
        return;
    }

    // For a wall at 45 degrees and a move of (0, 10) from its right side, delta is 45 degrees,
    // newlen about 7.07 and the result about (5, 5). From the left side the wall's angle is turned
    // round first.
    angle_t lineangle = R_PointToAngle(0, 0, ld->dx, ld->dy);
    if (P_PointOnLineSide(slidemo->x, slidemo->y, ld))
        lineangle += ANG180;
    const angle_t moveangle = R_PointToAngle(0, 0, *dx, *dy);
    angle_t delta = moveangle - lineangle;
    if (delta > ANG180)
        delta -= ANG180;

    const float movelen = P_ApproxDistance(*dx, *dy);
    const float newlen = movelen * M_Cos(delta);
    *dx = newlen * M_Cos(lineangle);
    *dy = newlen * M_Sin(lineangle);
}

static constexpr float NO_SLIDE_LINE = 1.0001f;

void P_SlideMove(mobj_s *mo, float x, float y)
{
    slidemo = mo;
    float dx = x - mo->x, dy = y - mo->y;

    for (int attempt = 0; attempt < 2; attempt++)
    {
        const float r = mo->radius;
        // Three corners are traced: the one ahead on both axes and its two neighbours. The fourth,
        // at the back, is left out.
        const float leadx = dx > 0 ? mo->x + r : mo->x - r;
        const float trailx = dx > 0 ? mo->x - r : mo->x + r;
        const float leady = dy > 0 ? mo->y + r : mo->y - r;
        const float traily = dy > 0 ? mo->y - r : mo->y + r;

        bestslidefrac = NO_SLIDE_LINE;
        bestslideline = nullptr;
        P_PathTraverse(leadx, leady, leadx + dx, leady + dy, PT_ADDLINES, PTR_SlideTraverse,
                       nullptr);
        P_PathTraverse(trailx, leady, trailx + dx, leady + dy, PT_ADDLINES, PTR_SlideTraverse,
                       nullptr);
        P_PathTraverse(leadx, traily, leadx + dx, traily + dy, PT_ADDLINES, PTR_SlideTraverse,
                       nullptr);

        // No line accounts for the refusal, so there is nothing to slide along and the single-axis
        // moves at the end are tried.
        if (bestslidefrac == NO_SLIDE_LINE)
            break;

        // The mover stops a little short of the wall: a hit at 0.5 moves it by 0.49 and leaves f
        // at 0.5 for the slide. A hit at 0.01 or less skips this first move.
        bestslidefrac -= 0.01f;
        if (bestslidefrac > 0 &&
            !P_TryMove(mo, mo->x + dx * bestslidefrac, mo->y + dy * bestslidefrac))
            break;

        float f = 0.99f - bestslidefrac;
        if (f > 1)
            f = 1;
        if (f <= 0)
            return;

        float tmx = dx * f, tmy = dy * f;
        HitSlideLine(bestslideline, &tmx, &tmy);
        if (P_TryMove(mo, mo->x + tmx, mo->y + tmy))
            return;
        // The second attempt starts from the turned move, for a corner where another wall is in
        // the way.
        dx = tmx;
        dy = tmy;
    }

    // The stair step: one axis at a time.
    if (!P_TryMove(mo, mo->x, mo->y + dy))
        P_TryMove(mo, mo->x + dx, mo->y);
}

//
// The absolute test
//

static bool IsRealHeight(float z) { return z != ONFLOORZ && z != ONCEILINGZ; }

static bool PIT_CheckAbsThing(mobj_s *t, void *)
{
    mobj_s *mo = tm_I.mover;
    if (t == mo || !(t->flags & (MF_SOLID | MF_SHOOTABLE)))
        return true;
    if (!WithinReach(t, mo, tm_I.x, tm_I.y))
        return true;

    const float z = tm_I.z;
    if (IsRealHeight(z))
    {
        if ((tm_I.flags & MF_MISSILE) || level_flags.true3dgameplay)
        {
            if (t->z + t->height <= z || t->z >= z + mo->height)
                return true;
        }
        else
        {
            // Picks nothing up and sets off nothing.
            if (t == mo->source)
                return true;
            return !SolidBlocks(t, tm_I.flags);
        }
    }

    if (t == mo->source)
        return true;
    // At ONFLOORZ or ONCEILINGZ the missile has no real height yet, so the thing's own z stands in
    // and the two count as level with each other.
    if (tm_I.flags & MF_MISSILE)
        return MissileMeetsThing(mo, t, IsRealHeight(z) ? z : t->z);
    return !SolidBlocks(t, tm_I.flags);
}

static bool PIT_CheckAbsLine(line_s *ld, void *)
{
    mobj_s *mo = tm_I.mover;
    if (P_BoxOnLineSide(tm_I.bbox, ld) != -1)
        return true;
    if (IsPlayerPortal(mo, ld))
        return true;
    if (!ld->side[1] || !ld->backsector || ld->gap_num == 0)
        return false;
    if (BlockedByLineFlags(ld, mo, tm_I.flags, tm_I.extflags))
        return false;

    for (int i = 0; i < ld->gap_num; i++)
    {
        // No step is allowed here: one gap has to hold the whole body at exactly tm_I.z. For the
        // two symbolic heights a gap that is tall enough will do.
        const vgap_t &g = ld->gaps[i];
        if (IsRealHeight(tm_I.z) ? (g.f <= tm_I.z && g.c >= tm_I.z + mo->height)
                                 : (g.c - g.f >= mo->height))
            return true;
    }
    return false;
}

bool P_CheckAbsPosition(mobj_s *mo, float x, float y, float z)
{
    if (mo->flags & MF_NOCLIP)
        return true;
    FillTestRecord(mo, x, y, z);
    const float *box = tm_I.bbox;
    if (!P_BlockThingsIterator(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP],
                               PIT_CheckAbsThing, nullptr))
        return false;
    return P_BlockLinesIterator(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP],
                                PIT_CheckAbsLine, nullptr);
}

//
// Teleporting
//

static bool PIT_StompThing(mobj_s *t, void *)
{
    mobj_s *mo = tm_I.mover;
    if (t == mo || !(t->flags & MF_SHOOTABLE) || (t->hyperflags & HF_OLD_AVATAR))
        return true;
    if (!WithinReach(t, mo, tm_I.x, tm_I.y))
        return true;

    if (level_flags.true3dgameplay)
    {
        // Things wholly below or above are not stomped; they narrow the gap that P_TeleportMove
        // stores in the mover.
        const float top = t->z + t->height;
        if (top <= tm_I.z)
        {
            tm_I.floorz = std::fmax(tm_I.floorz, top);
            return true;
        }
        if (t->z >= tm_I.z + mo->height)
        {
            tm_I.ceilnz = std::fmin(tm_I.ceilnz, t->z);
            return true;
        }
    }

    // The answer is the same for each thing met, so a refused move has telefragged nobody.
    if (!mo->player && currmap && (currmap->force_off & MPF_Stomp))
        return false;
    P_TelefragMobj(t, mo, nullptr);
    return true;
}

// Lines are not tested and the gap is not compared with the mover's height, so a caller who needs
// a fit must check it beforehand. The thing's dropoffz is not updated.
bool P_TeleportMove(mobj_s *mo, float x, float y, float z)
{
    FillTestRecord(mo, x, y, z);
    P_ComputeThingGap(mo, tm_I.sub->sector, z, &tm_I.floorz, &tm_I.ceilnz);

    const float *box = tm_I.bbox;
    if (!P_BlockThingsIterator(box[BOXLEFT], box[BOXBOTTOM], box[BOXRIGHT], box[BOXTOP],
                               PIT_StompThing, nullptr))
        return false;

    mo->floorz = tm_I.floorz;
    mo->ceilingz = tm_I.ceilnz;
    P_ChangeThingPosition(mo, x, y, z);
    return true;
}

//
// The line-of-movement test
//

namespace
{
struct movement_line_s
{
    divline_s path;
    const mobj_s *mover;
};
}  // namespace

static bool PIT_CheckBlockingLine(line_s *ld, void *data)
{
    const movement_line_s &m = *static_cast<const movement_line_s *>(data);
    const mobj_s *mo = m.mover;

    const int s1 = P_PointOnLineSide(m.path.x, m.path.y, ld);
    const int s2 = P_PointOnLineSide(m.path.x + m.path.dx, m.path.y + m.path.dy, ld);
    if (s1 == s2)
        return true;

    // ML_BLOCKMONSTERS counts for any mover without EF_CROSSLINES here, unlike in
    // BlockedByLineFlags.
    const int bits = (mo->extendedflags & EF_CROSSLINES) ? MLF_ShootBlock
                                                         : (ML_BLOCKING | ML_BLOCKMONSTERS);
    if (!(ld->flags & bits) && ld->side[1] && ld->backsector)
    {
        // The gap must hold the mover at its present z; a step up is not allowed for.
        for (int i = 0; i < ld->gap_num; i++)
            if (ld->gaps[i].f <= mo->z && ld->gaps[i].c >= mo->z + mo->height)
                return true;
    }
    blockline = ld;
    return false;
}

// True means blocked, with the line in blockline: the iterator returns false when its callback
// stops it, hence the negation. `from` gives only the start point; the height and flags are those
// of `mo`.
bool P_MapCheckBlockingLine(mobj_s *from, mobj_s *mo)
{
    movement_line_s m;
    m.path = {from->x, from->y, mo->x - from->x, mo->y - from->y};
    m.mover = mo;
    const float x1 = std::fmin(from->x, mo->x), x2 = std::fmax(from->x, mo->x);
    const float y1 = std::fmin(from->y, mo->y), y2 = std::fmax(from->y, mo->y);
    return !P_BlockLinesIterator(x1, y1, x2, y2, PIT_CheckBlockingLine, &m);
}
