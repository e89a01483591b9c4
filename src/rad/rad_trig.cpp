// Radius trigger scripts: the run time. Spawns one live trigger per script
// of the level, tests and runs every trigger once a play tic, keeps the
// groups of triggers that share a tag, and answers the play simulation's
// calls (enable by tag, deaths, paths).
#include <cmath>
#include <cstring>

#include "qsl/main.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_random.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"

// Scripts become heap-allocated triggers on one doubly linked list, and each trigger is stepped
// through its script's chain of states. A tic flows from RAD_RunTriggers to RunTrigger, where
// TestsPass narrows a bit mask of players, then to the state actions and at last EndRun, which
// rewinds the trigger or frees it. Progress (state, waits, repeats) lives in the trigger; the
// script holds the definition and some cached lookups. RAD_SpawnTriggers adds to the list without
// emptying it, so RAD_ClearTriggers has to run between levels. Outside calls steer a run through
// disabled and wud_count, which RunTrigger reads on its next turn.
rad_trigger_s *active_triggers = nullptr;

// A negative half size leaves that axis unbounded. The box is widened by the thing's own size, so
// touching counts as inside.
bool RAD_WithinRadius(const mobj_s *mo, const rad_script_s *scr)
{
    if (scr->half_x >= 0 && std::fabs(scr->x - mo->x) > scr->half_x + mo->radius)
        return false;
    if (scr->half_y >= 0 && std::fabs(scr->y - mo->y) > scr->half_y + mo->radius)
        return false;
    // Compares the middles of box and thing. With z 64 and half_z 32, a thing 56 high standing at
    // 0 gives 36 <= 60 and is inside; standing at 100 it gives 64 and is above the box.
    if (scr->half_z >= 0)
        return std::fabs(scr->z - mo->z - mo->height / 2) <= scr->half_z + mo->height / 2;
    return true;
}

//
// Lookups
//

rad_trigger_s *RAD_FindTriggerByName(const char *name)
{
    // Searches live triggers only, so a script whose trigger has finished is not found and the
    // caller gets null.
    for (rad_trigger_s *trig = active_triggers; trig; trig = trig->next)
        if (trig->info->name && QSL_CompareName(trig->info->name, name) == 0)
            return trig;
    I_Warning("RTS: No such trigger `%s'.\n", name);
    return nullptr;
}

rad_trigger_s *RAD_FindTriggerByScript(const rad_script_s *scr)
{
    for (rad_trigger_s *trig = active_triggers; trig; trig = trig->next)
        if (trig->info == scr)
            return trig;
    return nullptr;
}

rad_script_s *RAD_FindScriptByName(const char *map, const char *name)
{
    // The map name must match exactly, so a script for "ALL" is found only when `map` is "ALL"
    // too. A failed search is fatal, hence no return after it.
    for (rad_script_s *scr = r_scripts; scr; scr = scr->next)
        if (scr->name && scr->map_name && strcmp(scr->map_name, map) == 0 &&
            QSL_CompareName(scr->name, name) == 0)
            return scr;
    I_Error("RTS: No such script `%s' on map %s.\n", name, map);
}

rad_state_s *RAD_FindStateByLabel(rad_script_s *scr, const char *label)
{
    for (rad_state_s *st = scr->first_state; st; st = st->next)
        if (st->label && QSL_CompareName(st->label, label) == 0)
            return st;
    return nullptr;
}

//
// Tag groups
//

static void LinkIntoGroup(rad_trigger_s *trig)
{
    // RAD_SpawnTriggers calls this before putting the trigger at the front of the active list. The
    // newest trigger of a tag thus comes first both there and in its group, which RAD_EnableByTag
    // relies on.
    trig->group_next = trig->group_prev = nullptr;
    for (rad_trigger_s *other = active_triggers; other; other = other->next)
    {
        // The test against itself matters for a trigger that is already on the active list.
        if (other == trig || other->info->tag != trig->info->tag)
            continue;
        // Just before the group's first trigger, taking over its link back.
        trig->group_prev = other->group_prev;
        trig->group_next = other;
        if (other->group_prev)
            other->group_prev->group_next = trig;
        other->group_prev = trig;
        return;
    }
}

void RAD_GroupTriggerTags(rad_trigger_s *trig)
{
    LinkIntoGroup(trig);
}

// Takes the trigger out of both its tag group and the active list, and has to come before
// FreeTrigger, or neighbours would keep pointers to freed memory.
static void UnlinkTrigger(rad_trigger_s *trig)
{
    if (trig->group_prev)
        trig->group_prev->group_next = trig->group_next;
    if (trig->group_next)
        trig->group_next->group_prev = trig->group_prev;
    trig->group_next = trig->group_prev = nullptr;

    if (trig->prev)
        trig->prev->next = trig->next;
    else if (active_triggers == trig)
        active_triggers = trig->next;
    if (trig->next)
        trig->next->prev = trig->prev;
    trig->next = trig->prev = nullptr;
}

static void FreeTrigger(rad_trigger_s *trig)
{
    // A shown menu that asked this trigger writes nowhere once it closes.
    RAD_MenuForgetTrigger(trig);
    // Both texts belong to the trigger; RAD_ActTip, for one, stores its own copy in
    // last_console_text.
    RAD_FreeText(trig->menu_style_name);
    RAD_FreeText(trig->last_console_text);
    delete trig;
}

//
// Level start and end
//

void RAD_SpawnTriggers(const char *map_name)
{
    for (rad_script_s *scr = r_scripts; scr; scr = scr->next)
    {
        if (!scr->map_name ||
            (strcmp(scr->map_name, map_name) != 0 && strcmp(scr->map_name, "ALL") != 0))
            continue;
        if (!G_CheckWhenAppear(scr->appear))
            continue;
        if (numplayers < scr->min_players || numplayers > scr->max_players)
            continue;
        // RunTrigger and EndRun use the first state unchecked, so a script without states gets no
        // trigger.
        if (!scr->first_state)
            continue;

        rad_trigger_s *trig = new rad_trigger_s();
        trig->info = scr;
        trig->disabled = scr->tagged_disabled;
        // A count of 0 also starts at 1, but EndRun never lowers it, so the trigger repeats for
        // ever. A negative count gives a single run.
        trig->repeats_left = scr->repeat_count > 0 ? scr->repeat_count : 1;
        trig->state = scr->first_state;
        trig->wait_tics = scr->first_state->tics;

        LinkIntoGroup(trig);

        // Adding at the front means triggers run in the reverse of the script order.
        trig->next = active_triggers;
        trig->prev = nullptr;
        if (active_triggers)
            active_triggers->prev = trig;
        active_triggers = trig;
    }
}

void RAD_ClearTriggers()
{
    while (active_triggers)
    {
        rad_trigger_s *trig = active_triggers;
        UnlinkTrigger(trig);
        FreeTrigger(trig);
    }

    // Scripts outlive their triggers, and one for "ALL" serves several maps, so a sector pointer
    // kept from this level would be wrong in the next.
    for (rad_script_s *scr = r_scripts; scr; scr = scr->next)
    {
        for (rad_ondeath_s *d = scr->ondeath_list; d; d = d->next)
            d->cached_info = nullptr;
        for (rad_onheight_s *h = scr->onheight_list; h; h = h->next)
            h->cached_sector = nullptr;
    }

    RAD_ResetTips();
}

//
// Calls from the play simulation
//

void RAD_EnableByTag(mobj_s *, int tag, bool disable)
{
    // Thing and weapon states and line specials hand over tags from
    // content; a bad one must not end the game.
    if (tag <= 0)
    {
        I_Warning("RAD_EnableByTag: bad tag %d\n", tag);
        return;
    }

    // The first match is the head of its group, so following group_next from it reaches every
    // trigger with the tag.
    rad_trigger_s *trig = active_triggers;
    while (trig && trig->info->tag != tag)
        trig = trig->next;
    for (; trig; trig = trig->group_next)
        trig->disabled = disable;
}

void RAD_MonsterIsDead(mobj_s *mo)
{
    if (!(mo->hyperflags & HF_WAIT_UNTIL_DEAD))
        return;
    // Clearing the flag makes each thing count once, even if this is called for it again.
    mo->hyperflags &= ~HF_WAIT_UNTIL_DEAD;
    for (rad_trigger_s *trig = active_triggers; trig; trig = trig->next)
        if (trig->wud_tag == mo->tag)
            trig->wud_count--;
}

// Returns true once the thing has reached its current path script, whether or not another follows.
// path_trigger must be set on entry, and becomes null at the end of the path.
bool RAD_CheckReachedTrigger(mobj_s *mo)
{
    rad_script_s *scr = mo->path_trigger;
    SYS_ASSERT(scr);

    if (!RAD_WithinRadius(mo, scr))
        return false;

    // The script may have no live trigger, for instance after its last run; the thing still
    // follows the path.
    if (rad_trigger_s *trig = RAD_FindTriggerByScript(scr))
        trig->disabled = false;

    if (scr->path_event_label)
    {
        int state = P_MobjFindLabel(mo, scr->path_event_label);
        // A label that is not found gives 0, and the thing then keeps its state.
        if (state)
            P_SetMobjStateDeferred(mo, state + scr->path_event_offset, 0);
    }

    if (scr->path_count == 0)
    {
        mo->path_trigger = nullptr;
        return true;
    }

    rad_path_node_s *path = scr->path_list;
    if (scr->path_count > 1)
    {
        // A random number is drawn only when there is a choice. With three paths n is 0 to 2, and
        // n steps along the list pick the node.
        int n = P_Random() % scr->path_count;
        for (; n > 0 && path; n--)
            path = path->next;
    }
    SYS_ASSERT(path);

    if (!path->cached_script)
        path->cached_script = RAD_FindScriptByName(scr->map_name, path->name);
    mo->path_trigger = path->cached_script;
    return true;
}

//
// The tests of one trigger
//

static int PlayersInArea(const rad_trigger_s *trig, int mask)
{
    // The mask may hold only players who have a thing, as TestsPass ensures, since
    // players[pnum]->mo is used unchecked.
    for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
        if ((mask & (1 << pnum)) && !RAD_WithinRadius(players[pnum]->mo, trig->info))
            mask &= ~(1 << pnum);
    return mask;
}

static bool HeightsHold(rad_script_s *scr)
{
    for (rad_onheight_s *cond = scr->onheight_list; cond; cond = cond->next)
    {
        if (!cond->cached_sector)
        {
            // A negative number means the sector under the script's centre. The result is cached
            // because this test can run every tic.
            if (cond->sec_num < 0)
                cond->cached_sector = R_PointInSubsector(scr->x, scr->y)->sector;
            else if (cond->sec_num >= numsectors)
                I_Error("RTS ONHEIGHT: no such sector %d.\n", cond->sec_num);
            else
                cond->cached_sector = &sectors[cond->sec_num];
        }
        float h = cond->is_ceil ? cond->cached_sector->c_h : cond->cached_sector->f_h;
        if (h < cond->z1 || h > cond->z2)
            return false;
    }
    return true;
}

static bool DeathsHold(rad_script_s *scr)
{
    for (rad_ondeath_s *cond = scr->ondeath_list; cond; cond = cond->next)
    {
        if (!cond->cached_info)
        {
            if (cond->thing_name)
                cond->cached_info = mobjtypes.Lookup(cond->thing_name);
            else
            {
                cond->cached_info = mobjtypes.Lookup(cond->thing_type);
                if (!cond->cached_info)
                    I_Error("RTS ONDEATH: Unknown thing type %d.\n", cond->thing_type);
            }
        }

        // Counts what lives now rather than deaths: a threshold of 2 holds with two alive and
        // fails with three. A type absent from the level therefore passes.
        int alive = 0;
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (mo->info == cond->cached_info && mo->health > 0)
                alive++;
        if (alive > cond->threshold)
            return false;
    }
    return true;
}

static int PlayersMeetingConditions(const rad_trigger_s *trig, int mask)
{
    for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
        if ((mask & (1 << pnum)) &&
            !G_CheckConditions(players[pnum]->mo, trig->info->condition_list))
            mask &= ~(1 << pnum);
    return mask;
}

// Whether the trigger acts this tic; records who activated it.
static bool TestsPass(rad_trigger_s *trig)
{
    rad_script_s *scr = trig->info;

    int mask = 0;
    for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
        if (players[pnum] && players[pnum]->mo && players[pnum]->playerstate != PS_DEAD)
            mask |= 1 << pnum;

    // An immediate script skips the area test. If it needs neither use nor conditions, it passes
    // even with no living player, and acti_players is then 0.
    if (!scr->tagged_immediate)
    {
        mask = PlayersInArea(trig, mask);
        if (!mask)
            return false;
    }

    if (scr->tagged_use)
    {
        for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
            if ((mask & (1 << pnum)) && !players[pnum]->usedown)
                mask &= ~(1 << pnum);
        if (!mask)
            return false;
    }

    // These two look at the level, not at players, so they leave the mask alone. Coming after the
    // area and use tests spares many walks over all things.
    if (!HeightsHold(scr) || !DeathsHold(scr))
        return false;

    if (scr->condition_list)
    {
        mask = PlayersMeetingConditions(trig, mask);
        if (!mask)
            return false;
    }

    trig->activated = true;
    trig->acti_players = mask;
    return true;
}

//
// Running
//

static void EndRun(rad_trigger_s *trig)
{
    // With a count of 3, repeats_left goes 3, 2, 1, 0 and the trigger is freed after its third
    // run.
    if (trig->info->repeat_count != 0)
        trig->repeats_left--;

    if (trig->repeats_left <= 0)
    {
        UnlinkTrigger(trig);
        // The sound origin is part of the trigger, so its sound has to stop before the memory
        // goes.
        S_StopFX(&trig->sound_origin);
        FreeTrigger(trig);
        return;
    }

    trig->state = trig->info->first_state;
    trig->wait_tics = trig->state->tics;
    trig->repeat_delay = trig->info->repeat_delay;
}

// Adds a state's wait, never beyond waiting for ever.
static void AddWait(rad_trigger_s *trig, int tics)
{
    // Subtracting from the limit, instead of adding first, keeps the sum from overflowing.
    if (trig->wait_tics > RAD_MAX_TICS - tics)
        trig->wait_tics = RAD_MAX_TICS;
    else
        trig->wait_tics += tics;
}

static void RunTrigger(rad_trigger_s *trig)
{
    if (trig->disabled)
        return;
    if (trig->repeat_delay > 0)
    {
        trig->repeat_delay--;
        return;
    }

    // An independent trigger needs to pass the tests only once, and keeps the acti_players of that
    // moment. Others are tested every tic, so their wait stands still while the tests fail.
    if (!(trig->info->tagged_independent && trig->activated) && !TestsPass(trig))
        return;

    // A wait of 3 uses up three tics here, and the state runs on the fourth.
    if (trig->wait_tics > 0)
    {
        trig->wait_tics--;
        return;
    }

    // States without a wait run together in one tic. A wud_count above 0 holds the trigger until
    // RAD_MonsterIsDead has brought it down.
    while (trig->wait_tics == 0 && trig->wud_count <= 0)
    {
        rad_state_s *state = trig->state;
        SYS_ASSERT(state);
        // Moving on before the action runs lets an action that sets trig->state decide what comes
        // next.
        trig->state = state->next;
        state->action(trig, state->param);

        if (!trig->state)
            break;
        AddWait(trig, trig->state->tics);
        // State and wait already point at what follows, so the run resumes there once the trigger
        // is enabled or the menu closed.
        if (trig->disabled || rts_menuactive)
            return;
    }

    // EndRun may free the trigger, so nothing may touch it afterwards.
    if (!trig->state)
        EndRun(trig);
}

void RAD_RunTriggers()
{
    if (rts_menuactive)
        return;

    for (rad_trigger_s *trig = active_triggers, *next; trig; trig = next)
    {
        // Fetched first, because RunTrigger may free this trigger.
        next = trig->next;
        RunTrigger(trig);
        // A menu opened by this trigger also holds back the triggers after it; the next call
        // starts again from the front of the list.
        if (rts_menuactive)
            return;
    }
}
