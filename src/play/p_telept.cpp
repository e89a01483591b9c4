// Teleporters.
#include "src/play/p_telept.h"

#include <cmath>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_point.h"

namespace
{

// Runs from the first vertex to the second. Callers add ANG90 to get the direction that crosses
// the line from front to back.
angle_t LineAngle(const line_s *ld)
{
    return R_PointToAngle(ld->v1->x, ld->v1->y, ld->v2->x, ld->v2->y);
}

// Where a teleport lands and which way it faces there.
struct destination_s
{
    float x, y, z;
    angle_t angle;
    // The destination thing, null for a line destination.
    const mobj_s *thing;
    // Set for a line destination alone; ApplySameOffset picks its method by it.
    const line_s *line;
    bool flipped;
};

// The first other line with the tag, in index order.
const line_s *DestinationLine(const line_s *source, int tag)
{
    // The source is passed over because it may carry the same tag as its destination.
    for (int i = 0; i < numlines; i++)
        if (lines[i].tag == tag && &lines[i] != source)
            return &lines[i];
    return nullptr;
}

// The first thing of the destination type in the tagged sectors that is
// not an arrival effect of an earlier teleport.
const mobj_s *DestinationThing(int tag, const mobjtype_c *type)
{
    for (sector_s *sec = P_FindSectorFromTag(tag); sec; sec = sec->tag_next)
        for (const subsector_s *ss = sec->subsectors; ss; ss = ss->sec_next)
            for (const mobj_s *mo = ss->thinglist; mo; mo = mo->snext)
                if (mo->info == type && !(mo->extendedflags & EF_NEVERTARGET))
                    return mo;
    return nullptr;
}

// On false the destination may be partly filled in and must not be used.
bool FindDestination(const line_s *line, int tag, const teleportdef_c *def, destination_s *dest)
{
    dest->thing = nullptr;
    dest->line = nullptr;
    dest->flipped = (def->special & TELSP_Flipped) != 0;
    if (def->special & TELSP_Line)
    {
        // A script has no source line, so it cannot use a line destination. Tag 0 would match
        // untagged lines.
        if (!line || tag <= 0)
            return false;
        const line_s *to = DestinationLine(line, tag);
        if (!to)
            return false;
        dest->line = to;
        dest->x = (to->v1->x + to->v2->x) / 2;
        dest->y = (to->v1->y + to->v2->y) / 2;
        // The higher of the two floors is taken, so the thing starts below neither; the very low
        // value lets the back floor win when there is no front sector.
        dest->z = to->frontsector ? to->frontsector->f_h : -32000.0f;
        if (to->backsector && to->backsector->f_h > dest->z)
            dest->z = to->backsector->f_h;
        // A line pointing at 0 degrees gives 90, towards its back; the half turn below makes that
        // 270, out of the front.
        dest->angle = LineAngle(to) + ANG90;
        // Without the flag a line sends the thing out of its front side.
        dest->flipped = !dest->flipped;
    }
    else
    {
        if (!def->outspawnobj)
            return false;
        const mobj_s *to = DestinationThing(tag, def->outspawnobj);
        if (!to)
            return false;
        dest->thing = to;
        dest->x = to->x;
        dest->y = to->y;
        dest->z = to->z;
        dest->angle = to->angle;
    }
    if (dest->flipped)
        dest->angle += ANG180;
    return true;
}

angle_t NewAngle(const mobj_s *thing, const destination_s &dest, angle_t source, int special)
{
    // Keeps the thing's deviation from the source direction: source 90, destination 270 and a
    // thing at 100 give 280. The tests run in order of precedence, so this bit beats the other
    // two.
    if (special & TELSP_Relative)
        return dest.angle - source + thing->angle;
    if (special & TELSP_SameDir)
        return thing->angle;
    if (special & TELSP_Rotate)
        return dest.angle + thing->angle;
    return dest.angle;
}

// Keeps the thing's place along the source line at the destination.
void ApplySameOffset(const line_s *line, const mobj_s *thing, const destination_s &dest,
                     angle_t source, float *x, float *y)
{
    // Fraction along the line, 0 at the first vertex and 1 at the second. Dividing by the longer
    // component avoids a zero divisor on axis-aligned lines.
    float t = std::fabs(line->dx) > std::fabs(line->dy) ? (thing->x - line->v1->x) / line->dx
                                                        : (thing->y - line->v1->y) / line->dy;
    // Measured from the middle from here on, as a line destination's x and y are its midpoint.
    t -= 0.5f;
    if (dest.line)
    {
        // Leaving by the front reverses the sense, so a thing that crossed right of the middle
        // also arrives right of it. The 0.1 puts the centre just off the line, on the side it
        // faces.
        const float sense = dest.flipped ? -t : t;
        *x += dest.line->dx * sense + 0.1f * M_Cos(dest.angle);
        *y += dest.line->dy * sense + 0.1f * M_Sin(dest.angle);
        return;
    }
    // With a thing as destination, the offset along the source line is turned by the angle between
    // the two directions.
    const angle_t turn = dest.angle - source;
    const float c = M_Cos(turn), s = M_Sin(turn);
    const float ox = line->dx * t, oy = line->dy * t;
    *x += ox * c - oy * s;
    *y += ox * s + oy * c;
}

void SpawnEffect(float x, float y, float z, const mobjtype_c *type, bool hidden)
{
    mobj_s *fog = P_MobjCreateObject(x, y, z, type);
    // DestinationThing looks for the same type as the arrival effect. Without this mark a
    // lingering effect could be taken for the destination.
    fog->extendedflags |= EF_NEVERTARGET;
    if (type->chase_state)
        P_SetMobjStateDeferred(fog, type->chase_state, 0);
    if (hidden)
        fog->visibility = fog->vis_target = 0;
}

}  // namespace

bool EV_Teleport(line_s *line, int tag, mobj_s *thing, const teleportdef_c *def)
{
    if (!thing)
        return false;
    // Saved before the move, for the departure effect.
    const float oldx = thing->x, oldy = thing->y, oldz = thing->z;
    const angle_t source = line ? LineAngle(line) + ANG90 : ANG90;
    // A thing that points to a player but is not that player's current body gets no view, delay or
    // fade handling.
    player_s *p = (thing->player && thing->player->mo == thing) ? thing->player : nullptr;
    const int special = def->special;

    destination_s dest;
    if (!FindDestination(line, tag, def, &dest))
        return false;

    const angle_t new_angle = NewAngle(thing, dest, source, special);
    float x = dest.x, y = dest.y;
    if ((special & TELSP_SameOffset) && line)
        ApplySameOffset(line, thing, dest, source, &x, &y);

    float z = dest.z;
    // Keeps the height above the floor: 24 above the old floor becomes 24 above the destination's
    // z. This takes precedence over the missile rule.
    if (special & TELSP_SameHeight)
        z += thing->z - thing->floorz;
    else if (thing->flags & MF_MISSILE)
        z += thing->origheight;

    // The view, momentum and angle are changed after this succeeds, so a refused move leaves them
    // as this function found them.
    if (!P_TeleportMove(thing, x, y, z))
        return false;

    if (p)
    {
        p->viewheight = p->viewz = p->std_viewheight;
        p->deltaviewheight = 0;
    }

    if (thing->flags & MF_MISSILE)
    {
        thing->mom[0] = thing->speed * M_Cos(new_angle);
        thing->mom[1] = thing->speed * M_Sin(new_angle);
    }
    else if (special & TELSP_SameSpeed)
    {
        // Needs the old angle, so it must come before the angle is replaced. A turn of 90 degrees
        // makes momentum (10, 0) into (0, 10).
        const angle_t turn = new_angle - thing->angle;
        const float c = M_Cos(turn), s = M_Sin(turn);
        const float mx = thing->mom[0], my = thing->mom[1];
        thing->mom[0] = mx * c - my * s;
        thing->mom[1] = mx * s + my * c;
    }
    else if (p)
    {
        thing->reactiontime = def->delay;
        if (telept_effect && p->pnum == displayplayer)
            R_StartFading(0, def->delay);
        thing->mom[0] = thing->mom[1] = thing->mom[2] = 0;
        p->actual_speed = 0;
    }

    thing->angle = new_angle;
    // The pitch is copied when the facing came from the destination thing alone; a line
    // destination has none to give.
    if (dest.thing && !(special & (TELSP_Relative | TELSP_SameDir | TELSP_Rotate)))
        thing->vertangle = dest.thing->vertangle;

    // A teleport is a jump, not a move: frames drawn before the next tic
    // show the thing, and a player's eye, at the arrival rather than swept
    // across the map from where it left.
    thing->UpdateLastTicRender();
    if (p)
        p->prev_viewz = p->viewz;

    // The move is already complete, so silence skips the two effects and still reports success.
    if (special & TELSP_Silent)
        return true;

    if (def->inspawnobj)
        SpawnEffect(oldx, oldy, oldz, def->inspawnobj, false);
    if (def->outspawnobj)
    {
        const bool hidden = p && p->pnum == displayplayer && !telept_flash;
        // Placed 20 units ahead of the arrival, at the destination's own z even when the thing
        // kept its height.
        SpawnEffect(x + 20 * M_Cos(new_angle), y + 20 * M_Sin(new_angle), dest.z,
                    def->outspawnobj, hidden);
    }
    return true;
}
