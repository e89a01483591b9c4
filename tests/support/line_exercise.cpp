// The line exerciser of line_exercise.h.
#include "tests/support/line_exercise.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_plane.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_spec.h"
#include "src/play/p_use.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace krag_test
{
namespace
{

// Planes listed per row.
constexpr int MAX_HEIGHTS = 3;

// What an activation can change, for one comparison.
struct sector_state_s
{
    float f_h, c_h;
    int light;
    bool floor_move, ceil_move;
    // The movers' directions, 0 without one.
    int floor_dir, ceil_dir;
};

// The snapshot holds copies, not pointers into the sectors, so it stays as it was while the level
// goes on changing. Two of them, taken just before and just after an activation, are all that
// ExerciseOne needs to name the effect.
struct world_s
{
    std::vector<sector_state_s> sectors;
    const linetype_c *special;
    const image_c *images[3];
    bool slider;
    float x, y;
    int exittime;
};

world_s Snapshot(const line_s *ld, const mobj_s *body)
{
    world_s w;
    for (int i = 0; i < numsectors; i++)
    {
        const sector_s &s = sectors[i];
        w.sectors.push_back({s.f_h, s.c_h, s.props.lightlevel, s.floor_move != nullptr,
                             s.ceil_move != nullptr, s.floor_move ? s.floor_move->direction : 0,
                             s.ceil_move ? s.ceil_move->direction : 0});
    }
    w.special = ld->special;
    // Only the front side's images are kept, so a switch texture that changes on the back of the
    // line goes unnoticed.
    const side_s *side = ld->side[0];
    w.images[0] = side ? side->top.image : nullptr;
    w.images[1] = side ? side->middle.image : nullptr;
    w.images[2] = side ? side->bottom.image : nullptr;
    w.slider = ld->slider_move != nullptr;
    w.x = body->x;
    w.y = body->y;
    w.exittime = exittime;
    return w;
}

const char *TriggerName(int kind)
{
    switch (kind)
    {
    case line_shootable:
        return "shoot";
    case line_walkable:
        return "walk";
    case line_pushable:
        return "push";
    case line_manual:
        return "manual";
    default:
        return "none";
    }
}

// Puts the body `away` units in front of the line's front side, on the
// floor there, facing the line's middle.
void PlaceInFront(mobj_s *mo, const line_s *ld, float away)
{
    // The offset is the line's direction turned to its right, the front side. For a line from
    // (0,0) to (64,0) and away 24, the middle is (32,0) and the body lands at (32,-24).
    const float mx = (ld->v1->x + ld->v2->x) / 2, my = (ld->v1->y + ld->v2->y) / 2;
    const float x = mx + ld->dy / ld->length * away, y = my - ld->dx / ld->length * away;
    P_ChangeThingPosition(mo, x, y, mo->z);
    // Run for the heights it leaves in tm_I, which the next lines copy, so it has to come before
    // floorz, ceilingz and z are set.
    P_CheckRelPosition(mo, x, y);
    mo->floorz = tm_I.floorz;
    mo->ceilingz = tm_I.ceilnz;
    mo->z = mo->floorz;
    mo->angle = R_PointToAngle(x, y, mx, my);
    // Stops motion left from an earlier line, which would otherwise carry the body off during the
    // settling tics.
    mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
}

// How far in front of the line the player stands for each trigger kind.
float Distance(int trigger)
{
    switch (trigger)
    {
    case line_walkable:
        return 8;
    case line_shootable:
        return 64;
    default:
        return 24;
    }
}

void Activate(player_s *p, line_s *ld)
{
    switch (ld->special->type)
    {
    case line_walkable:
        P_CrossSpecialLine(ld, 0, p->mo);
        break;
    case line_shootable:
        P_ShootSpecialLine(ld, 0, p->mo);
        break;
    // P_UseLines is not told which line is meant. It works from where the player stands and faces,
    // so PlaceInFront must have run first.
    case line_pushable:
    case line_manual:
        P_UseLines(p);
        break;
    default:
        break;
    }
}

bool TaggedSectorsBusy(int tag, bool *any)
{
    *any = false;
    bool busy = false;
    // Walks the chain of sectors with this tag to its end without stopping at the first mover.
    // *any tells "no such sector" apart from "sectors found, but all idle".
    for (const sector_s *sec = P_FindSectorFromTag(tag); sec; sec = sec->tag_next)
    {
        *any = true;
        busy |= sec->floor_move || sec->ceil_move;
    }
    return busy;
}

void Add(std::string *list, const char *what)
{
    if (!list->empty())
        *list += "+";
    *list += what;
}


// One line, by the console player p of the running level.
line_outcome_s ExerciseOne(player_s *p, line_s *ld, int settle_tics)
{
    // Taken before the activation, since that may change or clear ld->special. The row and the
    // tests below must speak of the type the line had at the start.
    const linetype_c *type = ld->special;
    line_outcome_s row = {(int)(ld - lines), type->number, TriggerName(type->type), false,
                          "", "", 0, 0};
    // Set again for each line, because the tics run after an earlier one may have cost health or
    // left a reaction delay.
    p->cards = KF_MASK;
    p->cheats |= CF_GODMODE;
    p->mo->health = p->health = 100;
    p->mo->reactiontime = 0;

    bool tagged = false;
    // Asked before the activation, which may itself start movers in these sectors. With tag 0 the
    // search is skipped, and both busy and tagged stay false.
    const bool busy = ld->tag && TaggedSectorsBusy(ld->tag, &tagged);
    PlaceInFront(p->mo, ld, Distance(type->type));
    // Taken after the placement, so that being put in front of the line is not mistaken for a
    // teleport.
    const world_s before = Snapshot(ld, p->mo);
    Activate(p, ld);
    // No tic runs between the activation and this snapshot. A plane that has only just been set
    // going still has its old height and is recognised by its mover or direction.
    const world_s after = Snapshot(ld, p->mo);

    std::vector<int> moved;
    bool light = false;
    for (int i = 0; i < numsectors; i++)
    {
        const sector_state_s &a = before.sectors[i], &b = after.sectors[i];
        // Directions are compared as well as movers, since a plane already moving that is turned
        // round has a mover in both snapshots.
        if ((!a.floor_move && b.floor_move) || (!a.ceil_move && b.ceil_move) ||
            a.floor_dir != b.floor_dir || a.ceil_dir != b.ceil_dir || a.f_h != b.f_h ||
            a.c_h != b.c_h)
            moved.push_back(i);
        light |= a.light != b.light;
    }
    bool floor = false, ceiling = false;
    for (int i : moved)
    {
        const sector_state_s &a = before.sectors[i], &b = after.sectors[i];
        floor |= a.floor_dir != b.floor_dir || a.f_h != b.f_h;
        ceiling |= a.ceil_dir != b.ceil_dir || a.c_h != b.c_h;
    }
    const bool teleported = after.x != before.x || after.y != before.y;
    const bool exited = after.exittime != before.exittime;
    bool switched = false;
    for (int s = 0; s < 3; s++)
        switched |= after.images[s] != before.images[s];

    if (floor)
        Add(&row.effect, "floor");
    if (ceiling)
        Add(&row.effect, "ceiling");
    // Light types other than LITE_SET count as soon as a tagged sector exists, because their
    // change need not show in the light level this early. LITE_SET has to show a real difference.
    if (light || (type->l.type != LITE_NONE && type->l.type != LITE_SET && tagged))
        Add(&row.effect, "light");
    if (teleported)
        Add(&row.effect, "teleport");
    if (exited)
        Add(&row.effect, "exit");
    if (after.slider != before.slider)
        Add(&row.effect, "slider");
    if (switched)
        Add(&row.effect, "switch");
    if (after.special != before.special)
        Add(&row.effect, "type");
    if (type->type == line_none && std::find(active_line_anims.begin(), active_line_anims.end(),
                                              ld) != active_line_anims.end())
        Add(&row.effect, "scroll");
    row.acted = !row.effect.empty();
    row.to_x = after.x;
    row.to_y = after.y;
    if (!row.acted)
    {
        // The first reason that fits wins: a line that is not for players and also lacks a tagged
        // sector reads "not for players". Manual lines are never blamed on a missing tag.
        if (type->type == line_none)
            row.effect = "no trigger";
        else if (!(type->obj & trig_player))
            row.effect = "not for players";
        else if (ld->tag && !tagged && type->type != line_manual)
            row.effect = "no tagged sector";
        else if (busy)
            row.effect = "sector busy";
        else
            row.effect = "nothing changed";
    }

    // Out of the way while the movers run.
    if (exited)
    {
        // Calls the exit off before the first tic, so that the level keeps running while the
        // movers settle.
        exittime = INT_MAX;
        gameaction = 0;
    }
    for (int t = 0; t < settle_tics; t++)
        RunPlayTic();
    // Done again for every line, in case an exit came up during the tics themselves.
    exittime = INT_MAX;
    gameaction = 0;

    char part[64];
    for (size_t k = 0; k < moved.size() && (int)k < MAX_HEIGHTS; k++)
    {
        const int i = moved[k];
        const sector_state_s &a = before.sectors[i];
        // Judged by the activation alone, not by the settled level. A sector whose floor and
        // ceiling both changed is listed by its floor.
        const bool is_floor =
            a.floor_dir != after.sectors[i].floor_dir || a.f_h != after.sectors[i].f_h;
        // The first height is from before the activation, the second is read from the live sector
        // after the tics. A floor that went down from 64 and came back in that time reads
        // "64->64".
        std::snprintf(part, sizeof(part), "%ss%d %c %g->%g", k ? " " : "", i,
                      is_floor ? 'f' : 'c', is_floor ? a.f_h : a.c_h,
                      is_floor ? sectors[i].f_h : sectors[i].c_h);
        row.heights += part;
    }
    if ((int)moved.size() > MAX_HEIGHTS)
        row.heights += " ...";
    return row;
}

}  // namespace

std::vector<line_outcome_s> ExerciseLines(int settle_tics, const std::string &restart_map,
                                          int skill)
{
    std::vector<line_outcome_s> rows;
    // Indexes are kept, not pointers, as a new game sets up the lines afresh. They come from the
    // level running at the call, so restart_map must name that same map.
    std::vector<int> typed;
    for (int i = 0; i < numlines; i++)
        if (lines[i].special)
            typed.push_back(i);

    for (int index : typed)
    {
        if (!restart_map.empty() && !StartNewGame(restart_map, skill))
            break;
        // Looked up anew on each round, since a restart may replace the player and its body.
        player_s *p = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
        if (!p || !p->mo)
            break;
        // Without restarts, an earlier activation may have taken this line's type away; such a
        // line gets no row.
        if (lines[index].special)
            rows.push_back(ExerciseOne(p, &lines[index], settle_tics));
    }
    return rows;
}

bool ExerciseLineAfresh(int line, int settle_tics, const std::string &map, int skill,
                        line_outcome_s *row)
{
    // The game has to start first, because numlines and lines describe the new level only after
    // that. On failure *row is left untouched.
    if (!StartNewGame(map, skill) || line < 0 || line >= numlines || !lines[line].special)
        return false;
    player_s *p = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
    if (!p || !p->mo)
        return false;
    *row = ExerciseOne(p, &lines[line], settle_tics);
    return true;
}

std::string FormatOutcome(const line_outcome_s &row)
{
    char text[256];
    std::snprintf(text, sizeof(text), "line %5d type %4d %-6s %-5s %-22s %s", row.line, row.type,
                  row.trigger.c_str(), row.acted ? "acted" : "-", row.effect.c_str(),
                  row.heights.c_str());
    return text;
}

}  // namespace krag_test
