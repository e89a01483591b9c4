// Radius trigger scripts: the parsers of the action keywords (tips, level
// changes, things, sounds and music, players, sectors and lines, other
// triggers, jumps, menus). Each reads its arguments into a parameter record
// and appends the state that runs it; the reader's table dispatches to them.
#include <cstring>
#include <string>

#include "qsl/benefits.h"
#include "qsl/fields.h"
#include "qsl/main.h"
#include "qsl/sounds.h"
#include "src/rad/rad_local.h"
#include "src/engine/z_zone.h"

namespace
{
// Each WAIT_UNTIL_DEAD state marks its things with a tag of its own.
int wud_tag_counter = 70000;

// A parameter record being filled: freed with what it owns should the
// reading end in an error on the way.
class param_guard_c
{
public:
    // The kind must match the record's type, since the destructor passes both to RAD_FreeParam to
    // choose how the record is freed.
    param_guard_c(int kind, void *param) : kind(kind), param(param) {}
    // Runs on every way out of the scope; after Release the pointer is null, so a record handed to
    // a state is not freed here.
    ~param_guard_c() { RAD_FreeParam(kind, param); }
    // A copied guard would free the same record a second time.
    param_guard_c(const param_guard_c &) = delete;
    param_guard_c &operator=(const param_guard_c &) = delete;

    // Gives up ownership: call it only as the record passes to RAD_AddState, because from then on
    // the guard no longer frees it.
    void *Release()
    {
        void *p = param;
        param = nullptr;
        return p;
    }

private:
    int kind;
    void *param;
};
}  // namespace

// "TAG=" followed by an integer; false when the prefix is missing.
static bool CheckForTagParam(const char *info, int *tag)
{
    // The prefix matches in either case, so "tag=12" stores 12. Without it *tag keeps its old
    // value and the caller decides what to do; a bad number after the prefix is fatal instead of
    // returning false.
    if (strncasecmp(info, "TAG=", 4) != 0)
        return false;
    RAD_CheckForInt(info + 4, tag);
    return true;
}

//
// Tips
//

static void ParseTipCommon(int pnum, const char **pars, s_tip_s *tip, bool graphic)
{
    // The defaults go in before anything is read: RAD_CheckForTime only warns on a bad time and
    // leaves the 105 standing. Token counts include the keyword, so pars[2] exists from a count of
    // 3.
    tip->display_time = 105;
    tip->gfx_scale = 1.0f;
    if (pnum >= 3)
        RAD_CheckForTime(pars[2], &tip->display_time);
    if (pnum >= 4)
        RAD_CheckForBoolean(pars[3], &tip->playsound);
    if (pnum >= 5)
    {
        // Only RAD_ParseTipGraphic passes `graphic` as true; for the other tips a fifth token is
        // an error whatever its value.
        if (!graphic)
            RAD_Error("%s: scale value only works with TIP_GRAPHIC.\n", pars[0]);
        RAD_CheckForFloat(pars[4], &tip->gfx_scale);
    }
}

void RAD_ParseTip(int pnum, const char **pars)
{
    // The opening quote is what marks literal text; a bare word is refused here, while
    // RAD_ParseTipLDF takes its argument as it stands.
    if (pars[1][0] != '"')
        RAD_Error("Needed string for TIP command.\n");
    s_tip_s tip = {};
    ParseTipCommon(pnum, pars, &tip, false);
    // The text is allocated only after ParseTipCommon has passed, so a fatal argument there leaves
    // no copy behind. The filled record then moves from the stack to the heap for the state to
    // own.
    tip.tip_text = RAD_UnquoteString(pars[1]);
    RAD_AddState(RAD_ActTip, new s_tip_s(tip), RPK_TIP);
}

void RAD_ParseTipLDF(int pnum, const char **pars)
{
    s_tip_s tip = {};
    ParseTipCommon(pnum, pars, &tip, false);
    // Stored as written, with no quotes stripped and no lookup at this point.
    tip.tip_ldf = Z_StrDup(pars[1]);
    RAD_AddState(RAD_ActTip, new s_tip_s(tip), RPK_TIP);
}

void RAD_ParseTipGraphic(int pnum, const char **pars)
{
    s_tip_s tip = {};
    // Passing true lets the fifth token through as the scale.
    ParseTipCommon(pnum, pars, &tip, true);
    tip.tip_graphic = Z_StrDup(pars[1]);
    RAD_AddState(RAD_ActTip, new s_tip_s(tip), RPK_TIP);
}

// Builds a record that changes nothing: -1, or null for the colour, marks a property to leave
// alone. Each caller then overwrites only the fields of its own keyword, so a new field needs its
// neutral value here as well.
static s_tip_props_s *NewTipProps()
{
    // Every field starts unchanged.
    s_tip_props_s *p = new s_tip_props_s();
    p->slot_num = -1;
    p->x_pos = -1;
    p->y_pos = -1;
    p->left_just = -1;
    p->colour_name = nullptr;
    p->translucency = -1;
    p->fade_tics = 0;
    return p;
}

void RAD_ParseTipSlot(int, const char **pars)
{
    int n;
    RAD_CheckForInt(pars[1], &n);
    // Slots are numbered from 1 in scripts and from 0 in the record, so slot 1 is stored as 0 and
    // MAXTIPSLOT as MAXTIPSLOT - 1.
    if (n < 1 || n > MAXTIPSLOT)
        RAD_Error("Bad tip slot '%d' -- must be between 1-%d\n", n, MAXTIPSLOT);
    s_tip_props_s *p = NewTipProps();
    p->slot_num = n - 1;
    RAD_AddState(RAD_ActTipProps, p, RPK_TIP_PROPS);
}

void RAD_ParseTipPos(int pnum, const char **pars)
{
    float x, y;
    // The range check is off, so a position may lie outside 0..100%: 50% gives 0.5 and 120% gives
    // 1.2.
    RAD_CheckForPercent(pars[1], &x, false);
    RAD_CheckForPercent(pars[2], &y, false);
    // Stays 0 when the fade is absent, and also when its time cannot be read.
    int fade = 0;
    if (pnum >= 4)
        RAD_CheckForTime(pars[3], &fade);
    s_tip_props_s *p = NewTipProps();
    p->x_pos = x;
    p->y_pos = y;
    p->fade_tics = fade;
    RAD_AddState(RAD_ActTipProps, p, RPK_TIP_PROPS);
}

void RAD_ParseTipColour(int pnum, const char **pars)
{
    int fade = 0;
    if (pnum >= 3)
        RAD_CheckForTime(pars[2], &fade);
    s_tip_props_s *p = NewTipProps();
    // The colour is kept by name; nothing here checks that it exists.
    p->colour_name = Z_StrDup(pars[1]);
    p->fade_tics = fade;
    RAD_AddState(RAD_ActTipProps, p, RPK_TIP_PROPS);
}

void RAD_ParseTipTrans(int pnum, const char **pars)
{
    float trans;
    int fade = 0;
    // With the default range check the result lies in 0..1 (25% gives 0.25), so it can never be
    // mistaken for the -1 that means unchanged.
    RAD_CheckForPercent(pars[1], &trans);
    if (pnum >= 3)
        RAD_CheckForTime(pars[2], &fade);
    s_tip_props_s *p = NewTipProps();
    p->translucency = trans;
    p->fade_tics = fade;
    RAD_AddState(RAD_ActTipProps, p, RPK_TIP_PROPS);
}

void RAD_ParseTipAlign(int, const char **pars)
{
    // An unknown word leaves this at -1. Where RAD_WarnError is not fatal the state is still
    // added, and it leaves the alignment unchanged.
    int left_just = -1;
    if (QSL_CompareName(pars[1], "CENTER") == 0 || QSL_CompareName(pars[1], "CENTRE") == 0)
        left_just = 0;
    else if (QSL_CompareName(pars[1], "LEFT") == 0)
        left_just = 1;
    else
        RAD_WarnError("TIP_POS: unknown justify method '%s'\n", pars[1]);
    s_tip_props_s *p = NewTipProps();
    p->left_just = left_just;
    RAD_AddState(RAD_ActTipProps, p, RPK_TIP_PROPS);
}

//
// Level changes
//

void RAD_ParseExit(int pnum, const char **pars)
{
    // The initialisers follow the field order of s_exit_level_s: the time, then the secret flag,
    // which the keyword itself decides. The 10 survives a missing or unreadable time.
    s_exit_level_s exit = {10, QSL_CompareName(pars[0], "SECRETEXIT") == 0};
    if (pnum >= 2)
        RAD_CheckForTime(pars[1], &exit.exittime);
    RAD_AddState(RAD_ActExitLevel, new s_exit_level_s(exit), RPK_EXIT_LEVEL);
}

void RAD_ParseGotoMap(int pnum, const char **pars)
{
    // The flag is settled before the record is allocated, so a fatal warning has nothing to free.
    // An unknown flag that is not fatal is dropped and the map change is still added.
    bool skip_all = false;
    if (pnum >= 3)
    {
        if (QSL_CompareName(pars[2], "SKIP_ALL") == 0)
            skip_all = true;
        else
            RAD_WarnError("%s: unknown flag '%s'.\n", pars[0], pars[2]);
    }
    s_goto_map_s *go = new s_goto_map_s();
    go->map_name = Z_StrDup(pars[1]);
    go->skip_all = skip_all;
    RAD_AddState(RAD_ActGotoMap, go, RPK_GOTO_MAP);
}

void RAD_ParseHubExit(int, const char **pars)
{
    int tag;
    RAD_CheckForInt(pars[2], &tag);
    s_goto_map_s *go = new s_goto_map_s();
    go->map_name = Z_StrDup(pars[1]);
    // Shares the action and record kind of RAD_ParseGotoMap; is_hub and the tag are what set this
    // record apart.
    go->is_hub = true;
    go->tag = tag;
    RAD_AddState(RAD_ActGotoMap, go, RPK_GOTO_MAP);
}

void RAD_ParseSkill(int, const char **pars)
{
    int skill;
    bool respawn, fast;
    RAD_CheckForInt(pars[1], &skill);
    RAD_CheckForBoolean(pars[2], &respawn);
    RAD_CheckForBoolean(pars[3], &fast);
    s_skill_s *s = new s_skill_s();
    // Skills count from 1 in scripts and from 0 in the record: 3 is stored as 2.
    s->skill = skill - 1;
    s->respawn = respawn;
    s->fastmonsters = fast;
    RAD_AddState(RAD_ActSkill, s, RPK_SKILL);
}

//
// Things
//

void RAD_ParseSpawnThing(int pnum, const char **pars)
{
    // Fills the record in layers, each overriding the one before: the script's own place, then the
    // keyword arguments, then the arguments read by position.
    s_spawn_thing_s t = {};
    t.x = this_rad->x;
    t.y = this_rad->y;
    // A non-negative half_z puts the thing at the bottom of the script's height range: z 64 with
    // half_z 16 gives 48. A negative one selects the on-floor marker.
    t.z = this_rad->half_z >= 0 ? this_rad->z - this_rad->half_z : RAD_ON_FLOOR_Z;
    // All 16 bits are set, and stay so unless WHEN= is given.
    t.appear = 0xFFFF;
    t.ambush = QSL_CompareName(pars[0], "SPAWNTHING_AMBUSH") == 0;
    t.spawn_effect = QSL_CompareName(pars[0], "SPAWNTHING_FLASH") == 0;

    // Keyword arguments come off the end first, then the rest are read by
    // their places.
    for (; pnum > 2 && strchr(pars[pnum - 1], '='); pnum--)
    {
        // Each pass drops the last token from pnum, so the tests below count only the positional
        // ones: "IMP 100 200 TAG=5" after the keyword starts at 5 and ends at 4. The loop stops at
        // the first token without '=' and never reaches the thing in pars[1]. Of a repeated
        // keyword the leftmost wins, being read last.
        const char *arg = pars[pnum - 1];
        if (strncasecmp(arg, "X=", 2) == 0)
            RAD_CheckForFloat(arg + 2, &t.x);
        else if (strncasecmp(arg, "Y=", 2) == 0)
            RAD_CheckForFloat(arg + 2, &t.y);
        else if (strncasecmp(arg, "Z=", 2) == 0)
            RAD_CheckForFloat(arg + 2, &t.z);
        else if (strncasecmp(arg, "TAG=", 4) == 0)
            RAD_CheckForInt(arg + 4, &t.tag);
        else if (strncasecmp(arg, "ANGLE=", 6) == 0)
        {
            int n;
            RAD_CheckForInt(arg + 6, &n);
            t.angle = RAD_IntegerAngle(n);
        }
        else if (strncasecmp(arg, "SLOPE=", 6) == 0)
        {
            RAD_CheckForFloat(arg + 6, &t.slope);
            // Scales the written value so that 45 becomes 1.0 and 90 becomes 2.0; the positional
            // slope below must use the same divisor.
            t.slope /= 45.0f;
        }
        else if (strncasecmp(arg, "WHEN=", 5) == 0)
            QSL_MainGetWhenAppear(arg + 5, &t.appear);
        else
            RAD_Error("SPAWN_THING: unknown keyword parameter: %s\n", arg);
    }

    // The place of the angle depends on the count: with 3 tokens it is pars[2], with 4 there are
    // only x and y, and from 5 on it follows them in pars[4]. At -1 an earlier ANGLE= stands.
    int angle_par = -1;
    if (pnum == 3)
        angle_par = 2;
    if (pnum >= 4)
    {
        // Positional coordinates replace any X= or Y= read above.
        RAD_CheckForFloat(pars[2], &t.x);
        RAD_CheckForFloat(pars[3], &t.y);
    }
    if (pnum >= 5)
        angle_par = 4;
    if (angle_par > 0)
    {
        int n;
        RAD_CheckForInt(pars[angle_par], &n);
        t.angle = RAD_IntegerAngle(n);
    }
    if (pnum >= 6)
        RAD_CheckForFloat(pars[5], &t.z);
    if (pnum >= 7)
    {
        RAD_CheckForFloat(pars[6], &t.slope);
        t.slope /= 45.0f;
    }

    // Read last, once the other arguments have passed, so whatever name it hands back goes
    // straight into the state.
    RAD_CheckForThing(pars[1], &t.thing_name, &t.thing_type);
    RAD_AddState(RAD_ActSpawnThing, new s_spawn_thing_s(t), RPK_SPAWN_THING);
}

static void ParseThingOrAny(const char *info, char **name, int *number)
{
    *name = nullptr;
    *number = -1;
    // ANY leaves both outputs at their "none" values, null and -1, a pair RAD_CheckForThing never
    // gives because it sets exactly one of them.
    if (QSL_CompareName(info, "ANY") == 0)
        return;
    RAD_CheckForThing(info, name, number);
}

void RAD_ParseDamageMonsters(int pnum, const char **pars)
{
    // Zeroed first, so thing_tag is 0 when no TAG= is given. A fourth token without that prefix is
    // fatal.
    s_damage_monsters_s d = {};
    float damage;
    RAD_CheckForFloat(pars[2], &damage);
    if (pnum >= 4 && !CheckForTagParam(pars[3], &d.thing_tag))
        RAD_Error("%s: Bad keyword parameter: %s\n", pars[0], pars[3]);
    ParseThingOrAny(pars[1], &d.thing_name, &d.thing_type);
    d.damage = damage;
    RAD_AddState(RAD_ActDamageMonsters, new s_damage_monsters_s(d), RPK_DAMAGE_MONSTERS);
}

void RAD_ParseThingEvent(int pnum, const char **pars)
{
    int tag = 0;
    if (pnum >= 4 && !CheckForTagParam(pars[3], &tag))
        RAD_Error("%s: Bad keyword parameter: %s\n", pars[0], pars[3]);
    s_thing_event_s *e = new s_thing_event_s();
    // Two fatal reads follow, and the second can fail when the first has already stored a label.
    // The guard frees the record with that label, which is why it is filled on the heap here.
    param_guard_c guard(RPK_THING_EVENT, e);
    e->thing_tag = tag;
    RAD_ReadLabelOffset(pars[0], pars[2], &e->label, &e->offset);
    ParseThingOrAny(pars[1], &e->thing_name, &e->thing_type);
    RAD_AddState(RAD_ActThingEvent, guard.Release(), RPK_THING_EVENT);
}

void RAD_ParseWaitUntilDead(int pnum, const char **pars)
{
    // The count includes the keyword, so the names number pnum - 1.
    if (pnum > 1 + RAD_MAX_WAIT_NAMES)
        RAD_Error("%s: too many monsters (limit is %d)\n", pars[0], RAD_MAX_WAIT_NAMES);
    s_wait_until_dead_s *w = new s_wait_until_dead_s();
    // Taken and advanced for each state, so no two share a tag: the first gets 70000, the next
    // 70001. Resetting the counter between scripts would let one state's things count for another.
    w->tag = wud_tag_counter++;
    for (int i = 1; i < pnum; i++)
        w->mon_names[i - 1] = Z_StrDup(pars[i]);
    RAD_AddState(RAD_ActWaitUntilDead, w, RPK_WAIT_UNTIL_DEAD);
}

//
// Sounds and music
//

void RAD_ParsePlaySound(int pnum, const char **pars)
{
    // Three tokens would mean an x without its y.
    if (pnum == 3)
        RAD_Error("%s: Wrong number of parameters.\n", pars[0]);

    s_play_sound_s s = {};
    s.kind = QSL_CompareName(pars[0], "PLAYSOUND_BOSSMAN") == 0 ? 1 : 0;
    s.x = this_rad->x;
    s.y = this_rad->y;
    // The default height is the script's z itself, not the bottom of its range as in
    // RAD_ParseSpawnThing.
    s.z = this_rad->half_z >= 0 ? this_rad->z : RAD_ON_FLOOR_Z;
    if (pnum >= 4)
    {
        RAD_CheckForFloat(pars[2], &s.x);
        RAD_CheckForFloat(pars[3], &s.y);
    }
    if (pnum >= 5)
        RAD_CheckForFloat(pars[4], &s.z);
    // The sound is looked up while the script is read, so the state carries the result and not the
    // name.
    s.sfx = sfxdefs.GetEffect(pars[1], true);
    RAD_AddState(RAD_ActPlaySound, new s_play_sound_s(s), RPK_PLAY_SOUND);
}

void RAD_ParseKillSound(int, const char **)
{
    // The action takes no argument, hence the null record and RPK_NONE.
    RAD_AddState(RAD_ActKillSound, nullptr, RPK_NONE);
}

void RAD_ParseChangeMusic(int, const char **pars)
{
    int n;
    RAD_CheckForInt(pars[1], &n);
    s_change_music_s *m = new s_change_music_s();
    m->playnum = n;
    // The keyword has no argument for this, so music started by a script is always marked as
    // looping.
    m->looping = true;
    RAD_AddState(RAD_ActChangeMusic, m, RPK_CHANGE_MUSIC);
}

//
// Players
//

void RAD_ParseHealPlayer(int pnum, const char **pars)
{
    float heal, limit = 200;
    RAD_CheckForFloat(pars[1], &heal);
    if (pnum >= 3)
        RAD_CheckForFloat(pars[2], &limit);
    // The limit is checked first because the heal value is then measured against it: 150 with a
    // limit of 100 is fatal, while 100 with 100 passes.
    if (limit < 0 || limit > 200)
        RAD_Error("Health limit out of range: %1.1f\n", limit);
    if (heal < 0 || heal > limit)
        RAD_Error("Health value out of range: %1.1f\n", heal);
    s_heal_player_s *h = new s_heal_player_s();
    h->heal = heal;
    h->limit = limit;
    RAD_AddState(RAD_ActHealPlayers, h, RPK_HEAL_PLAYER);
}

void RAD_ParseGiveArmour(int pnum, const char **pars)
{
    // The index of the name is what the record stores, GREEN 0 to RED 4, so reordering the table
    // changes the armour given. The loop bound of 5 has to follow its length.
    static const char *const armour_names[] = {"GREEN", "BLUE", "PURPLE", "YELLOW", "RED"};
    int type = -1;
    for (int i = 0; i < 5; i++)
        if (QSL_CompareName(pars[1], armour_names[i]) == 0)
        {
            type = i;
            break;
        }
    if (type < 0)
        RAD_Error("Unknown armour type: %s\n", pars[1]);

    float amount, limit = 200;
    RAD_CheckForFloat(pars[2], &amount);
    if (pnum >= 4)
        RAD_CheckForFloat(pars[3], &limit);
    // As in RAD_ParseHealPlayer, the limit is validated before the amount that depends on it; both
    // bounds are inclusive.
    if (limit < 0 || limit > 200)
        RAD_Error("Armour limit out of range: %1.1f\n", limit);
    if (amount < 0 || amount > limit)
        RAD_Error("Armour value out of range: %1.1f\n", amount);

    s_give_armour_s *a = new s_give_armour_s();
    a->type = type;
    a->amount = amount;
    a->limit = limit;
    RAD_AddState(RAD_ActArmourPlayers, a, RPK_GIVE_ARMOUR);
}

void RAD_ParseDamagePlayer(int, const char **pars)
{
    float amount;
    RAD_CheckForFloat(pars[1], &amount);
    s_damage_player_s *d = new s_damage_player_s();
    d->amount = amount;
    RAD_AddState(RAD_ActDamagePlayers, d, RPK_DAMAGE_PLAYER);
}

void RAD_ParseBenefit(int, const char **pars)
{
    s_give_benefit_s *b = new s_give_benefit_s();
    // The list grows item by item, and an error in a later item must free those already read.
    param_guard_c guard(RPK_GIVE_BENEFIT, b);
    b->lose = QSL_CompareName(pars[0], "LOSE_BENEFIT") == 0;

    // A list of benefits, split at the commas outside parentheses.
    std::string item;
    // Counts open parentheses, so "A(1,2),B" splits into "A(1,2)" and "B". An unclosed one keeps
    // the rest of the text as a single item.
    int depth = 0;
    for (const char *p = pars[1];; p++)
    {
        // The terminator is handled like a separator, so the last item is passed on before the
        // loop ends.
        if (*p == 0 || (*p == ',' && depth == 0))
        {
            // Empty pieces, as from a doubled or trailing comma, are skipped.
            if (!item.empty())
                QSL_MobjGetBenefit(item.c_str(), &b->benefits);
            item.clear();
            if (*p == 0)
                break;
            continue;
        }
        // A stray ')' cannot take the depth below 0, which would stop later commas from splitting.
        if (*p == '(')
            depth++;
        else if (*p == ')' && depth > 0)
            depth--;
        item += *p;
    }
    RAD_AddState(RAD_ActBenefitPlayers, guard.Release(), RPK_GIVE_BENEFIT);
}

//
// Sectors and lines
//

// FLOOR, CEILING, or a boolean that is true for the floor.
static bool ReadFloorOrCeiling(const char *info)
{
    if (QSL_CompareName(info, "FLOOR") == 0)
        return false;
    if (QSL_CompareName(info, "CEILING") == 0)
        return true;
    bool floor;
    RAD_CheckForBoolean(info, &floor);
    // The result means "ceiling", the opposite of the script's boolean, hence the negation.
    return !floor;
}

void RAD_ParseMoveSector(int pnum, const char **pars)
{
    s_move_sector_s m = {};
    m.relative = true;
    int first;
    RAD_CheckForInt(pars[1], &first);
    RAD_CheckForFloat(pars[2], &m.value);
    m.is_ceiling = ReadFloorOrCeiling(pars[3]);

    // SECTORV names one sector by number and always moves it relatively; the other keyword gives a
    // tag and may add ABSOLUTE.
    if (QSL_CompareName(pars[0], "SECTORV") == 0)
        m.secnum = first;
    else
    {
        // The sector-number branch leaves the tag at 0, so refusing 0 here keeps the two forms of
        // the record distinct.
        if (first == 0)
            RAD_Error("%s: Invalid tag number: %d\n", pars[0], first);
        m.tag = first;
        if (pnum >= 5)
        {
            if (QSL_CompareName(pars[4], "ABSOLUTE") == 0)
                m.relative = false;
            else
                RAD_WarnError("%s: expected 'ABSOLUTE' but got '%s'.\n", pars[0], pars[4]);
        }
    }
    RAD_AddState(RAD_ActMoveSector, new s_move_sector_s(m), RPK_MOVE_SECTOR);
}

void RAD_ParseLightSector(int pnum, const char **pars)
{
    s_light_sector_s l = {};
    // Where a wrong flag word only warns, the change stays relative.
    l.relative = true;
    int first;
    RAD_CheckForInt(pars[1], &first);
    RAD_CheckForFloat(pars[2], &l.value);

    // The same split as in RAD_ParseMoveSector. There is no floor or ceiling argument, so ABSOLUTE
    // comes one place earlier, in pars[3].
    if (QSL_CompareName(pars[0], "SECTORL") == 0)
        l.secnum = first;
    else
    {
        if (first == 0)
            RAD_Error("%s: Invalid tag number: %d\n", pars[0], first);
        l.tag = first;
        if (pnum >= 4)
        {
            if (QSL_CompareName(pars[3], "ABSOLUTE") == 0)
                l.relative = false;
            else
                RAD_WarnError("%s: expected 'ABSOLUTE' but got '%s'.\n", pars[0], pars[3]);
        }
    }
    RAD_AddState(RAD_ActLightSector, new s_light_sector_s(l), RPK_LIGHT_SECTOR);
}

void RAD_ParseChangeTex(int pnum, const char **pars)
{
    static const char *const part_names[] = {"RIGHT_UPPER", "RIGHT_MIDDLE", "RIGHT_LOWER",
                                             "LEFT_UPPER",  "LEFT_MIDDLE",  "LEFT_LOWER",
                                             "SKY",         "FLOOR",        "CEILING"};
    // Tested before the copy below, so an overlong name is reported and not silently cut.
    if (strlen(pars[2]) > 8)
        RAD_Error("%s: Texture name too long: %s\n", pars[0], pars[2]);

    // The index in part_names is the stored value: RIGHT_UPPER is 0 and CEILING is 8. Reordering
    // the table would retarget scripts.
    int what = -1;
    for (int i = 0; i < 9; i++)
        if (QSL_CompareName(pars[1], part_names[i]) == 0)
        {
            what = i;
            break;
        }
    if (what < 0)
        RAD_Error("Unknown ChangeTex type '%s'\n", pars[1]);

    s_change_tex_s c = {};
    c.what = what;
    snprintf(c.texname, sizeof(c.texname), "%s", pars[2]);
    // Tag and subtag stay 0 when they are left out.
    if (pnum >= 4)
        RAD_CheckForInt(pars[3], &c.tag);
    if (pnum >= 5)
        RAD_CheckForInt(pars[4], &c.subtag);
    RAD_AddState(RAD_ActChangeTex, new s_change_tex_s(c), RPK_CHANGE_TEX);
}

void RAD_ParseActivateLinetype(int, const char **pars)
{
    int type, tag;
    RAD_CheckForInt(pars[1], &type);
    RAD_CheckForInt(pars[2], &tag);
    s_activate_linetype_s *a = new s_activate_linetype_s();
    a->typenum = type;
    a->tag = tag;
    RAD_AddState(RAD_ActActivateLinetype, a, RPK_ACTIVATE_LINETYPE);
}

void RAD_ParseBlockLines(int, const char **pars)
{
    int tag;
    RAD_CheckForInt(pars[1], &tag);
    s_block_lines_s *b = new s_block_lines_s();
    b->tag = tag;
    // Both keywords fill the same record kind; only the action chosen here differs.
    bool unblock = QSL_CompareName(pars[0], "UNBLOCK_LINES") == 0;
    RAD_AddState(unblock ? RAD_ActUnblockLines : RAD_ActBlockLines, b, RPK_BLOCK_LINES);
}

//
// Other triggers and control
//

void RAD_ParseEnableScript(int, const char **pars)
{
    s_enable_script_s *e = new s_enable_script_s();
    // The script is kept by name, without a lookup here. RAD_ParseEnableTagged feeds the same
    // action with a tag instead.
    e->script_name = Z_StrDup(pars[1]);
    e->new_disabled = QSL_CompareName(pars[0], "DISABLE_SCRIPT") == 0;
    RAD_AddState(RAD_ActEnableScript, e, RPK_ENABLE_SCRIPT);
}

void RAD_ParseEnableTagged(int, const char **pars)
{
    int tag;
    RAD_CheckForInt(pars[1], &tag);
    // Only positive tags are accepted, so a record from this parser never holds the 0 that means
    // no tag was set.
    if (tag <= 0)
        RAD_Error("Bad tag value: %s\n", pars[1]);
    s_enable_script_s *e = new s_enable_script_s();
    e->tag = tag;
    e->new_disabled = QSL_CompareName(pars[0], "DISABLE_TAGGED") == 0;
    RAD_AddState(RAD_ActEnableScript, e, RPK_ENABLE_SCRIPT);
}

void RAD_ParseJump(int pnum, const char **pars)
{
    // Without a percentage the chance is 1.0; 25% gives 0.25, and the range check holds it to
    // 0..1. The label is copied without checking that it exists.
    float chance = 1.0f;
    if (pnum >= 3)
        RAD_CheckForPercent(pars[2], &chance);
    s_jump_s *j = new s_jump_s();
    j->label = Z_StrDup(pars[1]);
    j->random_chance = chance;
    RAD_AddState(RAD_ActJump, j, RPK_JUMP);
}

void RAD_ParseSleep(int, const char **)
{
    RAD_AddState(RAD_ActSleep, nullptr, RPK_NONE);
}

void RAD_ParseRetrigger(int, const char **pars)
{
    // Tested as the line is read, so the option must already be set on the script being built.
    if (!this_rad->tagged_independent)
        RAD_Error("%s can only be used with TAGGED_INDEPENDENT.\n", pars[0]);
    RAD_AddState(RAD_ActRetrigger, nullptr, RPK_NONE);
}

//
// Menus
//

void RAD_ParseShowMenu(int pnum, const char **pars)
{
    SYS_ASSERT(2 <= pnum);
    // The 2 stands for the keyword and the title, which do not count towards the options.
    if (pnum > 2 + RAD_MAX_MENU_ITEMS)
        RAD_Error("%s: too many option strings (limit is %d)\n", pars[0], RAD_MAX_MENU_ITEMS);

    s_show_menu_s *m = new s_show_menu_s();
    m->use_ldf = QSL_CompareName(pars[0], "SHOW_MENU_LDF") == 0;
    for (int i = 1; i < pnum; i++)
    {
        // Both branches give a Z_StrDup copy, so the record's texts can all be freed the same way.
        char *text = pars[i][0] == '"' ? RAD_UnquoteString(pars[i]) : Z_StrDup(pars[i]);
        // The first text is the title and the rest shift down by two: pars[2] becomes options[0].
        if (i == 1)
            m->title = text;
        else
            m->options[i - 2] = text;
    }
    RAD_AddState(RAD_ActShowMenu, m, RPK_SHOW_MENU);
}

void RAD_ParseMenuStyle(int, const char **pars)
{
    s_menu_style_s *m = new s_menu_style_s();
    // Quotes are optional here too, and either form yields a copy the record owns.
    m->style = pars[1][0] == '"' ? RAD_UnquoteString(pars[1]) : Z_StrDup(pars[1]);
    RAD_AddState(RAD_ActMenuStyle, m, RPK_MENU_STYLE);
}

void RAD_ParseJumpOn(int pnum, const char **pars)
{
    SYS_ASSERT(2 <= pnum);
    // The same limit as in RAD_ParseShowMenu, so a full menu can have a label for every option.
    if (pnum > 2 + RAD_MAX_MENU_ITEMS)
        RAD_Error("%s: too many labels (limit is %d)\n", pars[0], RAD_MAX_MENU_ITEMS);
    if (QSL_CompareName(pars[1], "MENU") != 0)
        RAD_Error("%s: Unknown variable '%s' (should be MENU)\n", pars[0], pars[1]);

    s_jump_on_s *j = new s_jump_on_s();
    // Labels keep their written order from index 0, matching the way RAD_ParseShowMenu stores
    // options: pars[2] goes to labels[0].
    for (int i = 2; i < pnum; i++)
        j->labels[i - 2] = Z_StrDup(pars[i]);
    RAD_AddState(RAD_ActJumpOn, j, RPK_JUMP_ON);
}
