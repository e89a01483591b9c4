// Radius trigger scripts: the actions a state runs (spawning, sounds and
// music, players, things, level changes, sectors and lines, other
// triggers, jumps). Tips and menus have their own files.
#include <cmath>
#include <cstring>

#include "qsl/main.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_math.h"
#include "src/engine/m_random.h"
#include "src/play/p_benefit.h"
#include "src/play/p_change.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_point.h"
#include "src/render/r_sky.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

// Carries out the steps of radius trigger scripts. Each action gets the live trigger and an
// untyped record that it casts to its own struct, so a state must pair an action with the matching
// record. Many actions change the level at once, while others leave their result in the trigger:
// the origin of its sound, the count of deaths to wait for, or the next state and its delay. Small
// helpers choose the players, things or sectors concerned and apply a lambda to each. Names and
// numbers that can't be resolved are skipped by some actions and fatal in others.
void RAD_ActNOP(rad_trigger_s *, void *)
{
}

//
// Who the actions are for
//

// The player that set the trigger off: the console player alone, or the
// only player of the activation mask; none when several did.
static player_s *Activator(const rad_trigger_s *trig)
{
    // With a single player the mask is not consulted, so the result doesn't depend on who passed
    // the tests.
    if (numplayers == 1)
        return players[consoleplayer1];
    const int mask = trig->acti_players;
    // Clearing the lowest set bit leaves 0 only when one bit was set: 4 & 3 is 0, so player 2
    // acted alone, but 6 & 5 is 4, so there were two.
    if (mask == 0 || (mask & (mask - 1)) != 0)
        return nullptr;
    for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
        if (mask == (1 << pnum))
            return players[pnum];
    return nullptr;
}

// Null when there is no single activator or that player has no body; the callers hand the null on
// as it is.
static mobj_s *ActivatorBody(const rad_trigger_s *trig)
{
    player_s *p = Activator(trig);
    return p ? p->mo : nullptr;
}

// Calls `act` for every player in the trigger's area, in slot order.
template <typename F> static void ForPlayersInArea(const rad_trigger_s *trig, F act)
{
    for (int pnum = 0; pnum < MAXPLAYERS; pnum++)
    {
        player_s *p = players[pnum];
        if (p && p->mo && RAD_WithinRadius(p->mo, trig->info))
            act(p);
    }
}

//
// Spawning
//

void RAD_ActSpawnThing(rad_trigger_s *trig, void *param)
{
    const s_spawn_thing_s *t = static_cast<const s_spawn_thing_s *>(param);

    const mobjtype_c *type;
    if (t->thing_name)
    {
        type = mobjtypes.LookupLast(t->thing_name);
        if (!type)
        {
            I_Warning("Unknown thing type: %s in RTS trigger.\n", t->thing_name);
            return;
        }
    }
    else
    {
        type = mobjtypes.Lookup(t->thing_type);
        if (!type)
        {
            I_Warning("Unknown thing type: %d in RTS trigger.\n", t->thing_type);
            return;
        }
    }

    // These filters run before anything is created, so a thing left out by them leaves no respawn
    // effect behind either.
    if (!G_CheckWhenAppear(t->appear))
        return;
    if (level_flags.no_monsters && (type->extendedflags & EF_MONSTER))
        return;
    if (!level_flags.extra && (type->extendedflags & EF_EXTRA))
        return;

    // A type without a respawn effect has nothing to flash: the thing
    // comes alone.
    if (t->spawn_effect && type->respawneffect)
        P_MobjCreateObject(t->x, t->y, t->z, type->respawneffect);

    // The position test needs an existing object, so the thing is made first and removed again if
    // it doesn't fit.
    mobj_s *mo = P_MobjCreateObject(t->x, t->y, t->z, type);
    if (!P_CheckAbsPosition(mo, mo->x, mo->y, mo->z))
    {
        P_RemoveMobj(mo);
        return;
    }

    P_SetMobjDirAndSpeed(mo, t->angle, t->slope, 0);
    mo->tag = t->tag;

    // The spawn point repeats the script's placement, so that it describes this thing and not a
    // map entry. The slope goes through M_ATan here, while the call above takes it unconverted.
    mo->spawnpoint.x = t->x;
    mo->spawnpoint.y = t->y;
    mo->spawnpoint.z = t->z;
    mo->spawnpoint.angle = t->angle;
    mo->spawnpoint.slope = M_ATan(t->slope);
    mo->spawnpoint.info = type;
    mo->spawnpoint.flags = t->ambush ? MF_AMBUSH : 0;
    mo->spawnpoint.tag = t->tag;

    if (t->ambush)
        mo->flags |= MF_AMBUSH;
    // The thing is given the script definition, not the live trigger, as the start of its path.
    if (trig->info->path_count > 0)
        mo->path_trigger = trig->info;
}

//
// Sounds and music
//

void RAD_ActPlaySound(rad_trigger_s *trig, void *param)
{
    const s_play_sound_s *s = static_cast<const s_play_sound_s *>(param);

    // The origin is kept in the trigger because its address identifies the sound: RAD_ActKillSound
    // passes the same address to stop it. A local variable would be gone by then.
    trig->sound_origin.x = s->x;
    trig->sound_origin.y = s->y;
    trig->sound_origin.z = s->z;
    // The exact comparison of floats is sound because the marker is a power of two, which a float
    // holds without rounding.
    if (s->z == RAD_ON_FLOOR_Z)
        trig->sound_origin.z = R_PointInSubsector(s->x, s->y)->sector->f_h;

    S_StartFX(s->sfx, SNCAT_LEVEL, &trig->sound_origin, s->kind == 1 ? FX_BOSS : 0);
}

void RAD_ActKillSound(rad_trigger_s *trig, void *)
{
    S_StopFX(&trig->sound_origin);
}

void RAD_ActChangeMusic(rad_trigger_s *, void *param)
{
    const s_change_music_s *m = static_cast<const s_change_music_s *>(param);
    S_ChangeMusic(m->playnum, m->looping);
}

//
// Players
//

void RAD_ActHealPlayers(rad_trigger_s *trig, void *param)
{
    const s_heal_player_s *h = static_cast<const s_heal_player_s *>(param);
    ForPlayersInArea(trig, [h](player_s *p) {
        // Leaving early keeps healing from lowering health. With a limit of 100 and a heal of 25,
        // a player at 90 rises to 100 and one at 150 stays at 150.
        if (p->health >= h->limit)
            return;
        p->health = std::fmin(h->limit, p->health + h->heal);
        // Health is held by both the player and the body, and the two must agree.
        p->mo->health = p->health;
    });
}

void RAD_ActArmourPlayers(rad_trigger_s *trig, void *param)
{
    const s_give_armour_s *a = static_cast<const s_give_armour_s *>(param);
    ForPlayersInArea(trig, [a](player_s *p) {
        // The room is measured against the total of all armour, though the gift goes to one type.
        // With a limit of 100, a total of 80 and an amount of 50, only 20 is added.
        float room = a->limit - p->totalarmour;
        if (room <= 0)
            return;
        p->armours[a->type] += std::fmin(a->amount, room);
        // The total is stored separately, so it must be refreshed before the next gift computes
        // its room from it.
        P_UpdateTotalArmour(p);
    });
}

void RAD_ActDamagePlayers(rad_trigger_s *trig, void *param)
{
    const s_damage_player_s *d = static_cast<const s_damage_player_s *>(param);
    ForPlayersInArea(trig, [d](player_s *p) {
        // The damage is credited to nobody, unlike RAD_ActDamageMonsters, which passes the
        // activator's body.
        P_DamageMobj(p->mo, nullptr, nullptr, d->amount, nullptr, false);
    });
}

void RAD_ActBenefitPlayers(rad_trigger_s *trig, void *param)
{
    const s_give_benefit_s *b = static_cast<const s_give_benefit_s *>(param);
    ForPlayersInArea(trig,
                     [b](player_s *p) { P_GiveBenefitList(p, nullptr, b->benefits, b->lose); });
}

//
// Things
//

// Calls `act` for every living thing of the type (any when null) and the
// tag (any when 0) inside the trigger's area; the thing list may change
// under it.
template <typename F>
static void ForLivingThingsInArea(const rad_trigger_s *trig, const mobjtype_c *type, int tag,
                                  F act)
{
    for (mobj_s *mo = mobjlisthead, *next; mo; mo = next)
    {
        // The link is read before the call, since the action may take this thing off the list.
        next = mo->next;
        if (type && mo->info != type)
            continue;
        if (tag && mo->tag != tag)
            continue;
        if (mo->health <= 0 || !RAD_WithinRadius(mo, trig->info))
            continue;
        act(mo);
    }
}

void RAD_ActDamageMonsters(rad_trigger_s *trig, void *param)
{
    const s_damage_monsters_s *d = static_cast<const s_damage_monsters_s *>(param);

    // The type stays null when the record has neither a name nor a positive number, and the walk
    // then accepts all types.
    const mobjtype_c *type = nullptr;
    if (d->thing_name)
        type = mobjtypes.Lookup(d->thing_name);
    else if (d->thing_type > 0)
    {
        type = mobjtypes.Lookup(d->thing_type);
        if (!type)
            I_Error("RTS DAMAGE_MONSTERS: Unknown thing type %d.\n", d->thing_type);
    }

    mobj_s *source = ActivatorBody(trig);
    ForLivingThingsInArea(trig, type, d->thing_tag, [d, source](mobj_s *mo) {
        // The walk also yields players and other living things, so the monster test is made here.
        if (mo->extendedflags & EF_MONSTER)
            P_DamageMobj(mo, nullptr, source, d->damage, nullptr, false);
    });
}

void RAD_ActThingEvent(rad_trigger_s *trig, void *param)
{
    const s_thing_event_s *e = static_cast<const s_thing_event_s *>(param);

    const mobjtype_c *type = nullptr;
    if (e->thing_name)
    {
        type = mobjtypes.LookupLast(e->thing_name);
        if (!type)
            I_Error("RTS THING_EVENT: Unknown thing name '%s'.\n", e->thing_name);
    }
    else if (e->thing_type > 0)
    {
        type = mobjtypes.Lookup(e->thing_type);
        if (!type)
            I_Error("RTS THING_EVENT: Unknown thing type %d.\n", e->thing_type);
    }

    ForLivingThingsInArea(trig, type, e->thing_tag, [e](mobj_s *mo) {
        // A result of 0 means that the thing has no such label, and it is passed over. The offset
        // counts on from the label: state 120 with an offset of 2 gives 122.
        int state = P_MobjFindLabel(mo, e->label);
        if (state)
            P_SetMobjStateDeferred(mo, state + e->offset, 0);
    });
}

void RAD_ActWaitUntilDead(rad_trigger_s *trig, void *param)
{
    const s_wait_until_dead_s *w = static_cast<const s_wait_until_dead_s *>(param);

    trig->wud_tag = w->tag;
    // The count starts afresh on each run of the action, so a repeated script doesn't add to an
    // old one.
    trig->wud_count = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (!mo->info || mo->health <= 0)
            continue;
        bool named = false;
        // The names fill the array from the front; the first null ends the list, and the first
        // match ends the search.
        for (int i = 0; i < RAD_MAX_WAIT_NAMES && w->mon_names[i] && !named; i++)
            named = QSL_CompareName(mo->info->name.c_str(), w->mon_names[i]) == 0;
        if (!named || !RAD_WithinRadius(mo, trig->info))
            continue;
        // The mark and the tag tie the thing to this trigger's wud_tag. The tag it had before is
        // overwritten.
        mo->hyperflags |= HF_WAIT_UNTIL_DEAD;
        mo->tag = w->tag;
        trig->wud_count++;
    }

    if (trig->wud_count == 0)
    {
        I_Debugf("RTS: waiting forever, no %s found\n", w->mon_names[0]);
        // A count of 1 with no thing marked stands for a death that none of them can supply, hence
        // the endless wait in the message.
        trig->wud_count = 1;
    }
}

//
// Level changes
//

void RAD_ActExitLevel(rad_trigger_s *, void *param)
{
    const s_exit_level_s *e = static_cast<const s_exit_level_s *>(param);
    if (e->is_secret)
        G_SecretExitLevel(e->exittime);
    else
        G_ExitLevel(e->exittime);
}

void RAD_ActGotoMap(rad_trigger_s *, void *param)
{
    const s_goto_map_s *g = static_cast<const s_goto_map_s *>(param);
    // The two exits use different fields: the hub takes the tag and ignores skip_all, the plain
    // exit the reverse.
    if (g->is_hub)
        G_ExitToHub(g->map_name, g->tag);
    else
        G_ExitToLevel(g->map_name, 5, g->skip_all);
}

void RAD_ActSkill(rad_trigger_s *, void *param)
{
    const s_skill_s *s = static_cast<const s_skill_s *>(param);
    // These are globals, so the change reaches the whole game and not just the trigger's area.
    gameskill = s->skill;
    level_flags.fastparm = s->fastmonsters;
    level_flags.respawn = s->respawn;
}

//
// Sectors and lines
//

// Every sector of the tag, or the numbered sector when the tag is 0.
template <typename F>
static void ForSectors(int tag, int secnum, const char *keyword, F act)
{
    // A tag that matches no sector does nothing, while a bad sector number is fatal. The keyword
    // serves only that message.
    if (tag != 0)
    {
        for (int i = 0; i < numsectors; i++)
            if (sectors[i].tag == tag)
                act(&sectors[i]);
        return;
    }
    if (secnum < 0 || secnum >= numsectors)
        I_Error("RTS %s: no such sector %d.\n", keyword, secnum);
    act(&sectors[secnum]);
}

void RAD_ActMoveSector(rad_trigger_s *, void *param)
{
    const s_move_sector_s *m = static_cast<const s_move_sector_s *>(param);
    ForSectors(m->tag, m->secnum, "SECTORV", [m](sector_s *sec) {
        // An absolute height is turned into a distance: a target of 128 with the floor at 96 gives
        // 32, and a target of 64 gives -32.
        float dh = m->value;
        if (!m->relative)
            dh -= m->is_ceiling ? sec->c_h : sec->f_h;
        // A move that the check refuses is dropped without a message, and the walk goes on to the
        // next sector.
        if (P_CheckSolidSectorMove(sec, m->is_ceiling, dh))
            P_SolidSectorMove(sec, m->is_ceiling, dh, 10, false);
    });
}

void RAD_ActLightSector(rad_trigger_s *, void *param)
{
    const s_light_sector_s *l = static_cast<const s_light_sector_s *>(param);
    ForSectors(l->tag, l->secnum, "SECTORL", [l](sector_s *sec) {
        int level = RAD_RoundToInt(l->value);
        if (l->relative)
            sec->props.lightlevel += level;
        else
            sec->props.lightlevel = level;
    });
}

static bool SectorHasLineTagged(const sector_s *sec, int tag)
{
    for (int i = 0; i < sec->linecount; i++)
        if (sec->lines[i]->tag == tag)
            return true;
    return false;
}

void RAD_ActChangeTex(rad_trigger_s *, void *param)
{
    const s_change_tex_s *c = static_cast<const s_change_tex_s *>(param);

    const bool flat = c->what == CHTEX_FLOOR || c->what == CHTEX_CEILING;
    // The sky is looked up among the textures too, as only floors and ceilings use flats.
    const image_c *image = W_ImageLookup(c->texname, flat ? INS_Flat : INS_Texture, 0);

    if (c->what == CHTEX_SKY)
    {
        // A name that isn't found leaves the old sky in place.
        if (image)
            sky_image = image;
        return;
    }

    if (flat)
    {
        bool sky_changed = false;
        for (sector_s *sec = P_FindSectorFromTag(c->tag); sec; sec = sec->tag_next)
        {
            // For flats the subtag names a line bordering the sector. For walls, below, it names
            // the sector that the side faces.
            if (c->subtag && !SectorHasLineTagged(sec, c->subtag))
                continue;
            surface_s &surf = c->what == CHTEX_FLOOR ? sec->floor : sec->ceil;
            surf.image = image;
            sky_changed = sky_changed || image == skyflatimage;
        }
        // Sky heights depend on which surfaces show the sky, so they are recomputed once, after
        // the last sector has changed.
        if (sky_changed)
            R_ComputeSkyHeights();
        return;
    }

    // This relies on the order of changetex_type_e: three right parts, then three left, each
    // upper, middle, lower. CHTEX_LEFT_MIDDLE is 4, giving side 1 and part 1, the middle.
    const int side_num = c->what <= CHTEX_RIGHT_LOWER ? 0 : 1;
    const int part = c->what % 3;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        side_s *side = ld->side[side_num];
        // A line without the wanted side has a null pointer there and must be skipped before the
        // subtag test reads it.
        if (ld->tag != c->tag || !side)
            continue;
        if (c->subtag && (!side->sector || side->sector->tag != c->subtag))
            continue;
        surface_s &surf = part == 0 ? side->top : part == 1 ? side->middle : side->bottom;
        surf.image = image;
    }
}

void RAD_ActBlockLines(rad_trigger_s *, void *param)
{
    const s_block_lines_s *b = static_cast<const s_block_lines_s *>(param);
    // RAD_ActUnblockLines clears these same two bits, and two more besides.
    for (int i = 0; i < numlines; i++)
        if (lines[i].tag == b->tag)
            lines[i].flags |= 0x0001 | 0x0002;
}

void RAD_ActUnblockLines(rad_trigger_s *, void *param)
{
    const s_block_lines_s *b = static_cast<const s_block_lines_s *>(param);
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        // A line with only one side stays blocked, because there is no sector behind it to walk
        // into.
        if (ld->tag == b->tag && ld->side[0] && ld->side[1])
            ld->flags &= ~(0x0001 | 0x0002 | 0x0800 | 0x1000);
    }
}

void RAD_ActActivateLinetype(rad_trigger_s *trig, void *param)
{
    const s_activate_linetype_s *a = static_cast<const s_activate_linetype_s *>(param);
    // The body may be null here, when several players set the trigger off together.
    P_RemoteActivation(ActivatorBody(trig), a->typenum, a->tag, 0, TRIGGER_ANY);
}

//
// Other triggers and control
//

void RAD_ActEnableScript(rad_trigger_s *, void *param)
{
    const s_enable_script_s *e = static_cast<const s_enable_script_s *>(param);
    // A name takes precedence over the tag, and one that matches no live trigger is ignored.
    if (e->script_name)
    {
        if (rad_trigger_s *other = RAD_FindTriggerByName(e->script_name))
            other->disabled = e->new_disabled;
        return;
    }
    RAD_EnableByTag(nullptr, e->tag, e->new_disabled);
}

void RAD_ActJump(rad_trigger_s *trig, void *param)
{
    s_jump_s *j = static_cast<s_jump_s *>(param);
    // The chance is drawn first. A failed draw goes on to the following state at no cost in tics,
    // and a bad label is reported only once a jump is really taken.
    if (!P_RandomTest(j->random_chance))
        return;

    // The state found is kept in the script's own record, so later jumps, including those of other
    // triggers of this script, skip the search.
    if (!j->cached_state)
    {
        j->cached_state = RAD_FindStateByLabel(trig->info, j->label);
        if (!j->cached_state)
            I_Error("RTS: No such label `%s' for JUMP primitive.\n", j->label);
    }
    // A jump costs a tic, so that a loop runs once a tic.
    trig->wait_tics++;
    // The trigger's state is the next one to run, so replacing it is the whole jump.
    trig->state = j->cached_state;
}

void RAD_ActSleep(rad_trigger_s *trig, void *)
{
    // Only the flag changes. The state and the remaining wait are kept, and RAD_ActEnableScript
    // can clear the flag again.
    trig->disabled = true;
}

void RAD_ActRetrigger(rad_trigger_s *trig, void *)
{
    // With the mask emptied, Activator finds nobody in a game of several players until the trigger
    // is set off anew.
    trig->activated = false;
    trig->acti_players = 0;
}
