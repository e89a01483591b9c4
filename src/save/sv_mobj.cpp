// Saved map objects and the item respawn queue: every object of the
// object list with its types, attacks and states by name, its links to
// other objects as list places; loading drops the level's objects, fills
// placeholders, links them into the world and recounts their references.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qsl/attacks.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/save/sv_local.h"
#include "src/engine/z_zone.h"

namespace
{

// Movement directions run from 0 to 8, 8 being none.
constexpr int DIR_NONE = 8;
constexpr int DIR_LAST = 12;

// The tics a state change may skip, as the play code draws them.
constexpr int MAX_TIC_SKIP = 3;

// The field functions are handed only the address of one field, so those that need the rest of the
// object, its type or its block links, fetch the object being read or written from here.
mobj_s *CurrentMobj()
{
    SYS_ASSERT(sv_current_elem);
    return static_cast<mobj_s *>(sv_current_elem);
}

//
// States
//

int StateIndex(const state_s *st) { return st ? static_cast<int>(st - states) : 0; }

// The state a broken state text falls back to.
int FallbackState(const mobjtype_c *owner)
{
    // State number 0 counts as none, so the first nonzero choice wins: idle, spawn, meander, then
    // the first state of the first group. A type with idle 0 and spawn 40 falls back to 40.
    if (owner->idle_state)
        return owner->idle_state;
    if (owner->spawn_state)
        return owner->spawn_state;
    if (owner->meander_state)
        return owner->meander_state;
    if (!owner->state_grp.empty() && owner->state_grp[0].first > 0)
        return owner->state_grp[0].first;
    // State 1 is the last resort, the same one MakePlaceholder gives a fresh object, so the result
    // is never 0.
    return 1;
}

// Writes a state as owner, label and offset joined by colons, which SR_MobjGetState takes apart
// again. Names survive a change in the numbering of states, where a raw index would not.
void SR_MobjPutState(const void *storage, int index, const char *)
{
    const mobj_s *mo = CurrentMobj();
    const state_s *st = static_cast<const state_s *const *>(storage)[index];
    // Without a type there are no labels to name the state by, so the object is written as having
    // none; for next_state a null pointer is an ordinary value.
    if (!st || !mo->info)
    {
        SV_PutString(nullptr);
        return;
    }
    const mobjtype_c *type = mo->info;
    if (type->state_grp.empty())
    {
        I_Warning("SAVEGAME: object [%s] has no states !!\n", type->name.c_str());
        SV_PutString(nullptr);
        return;
    }
    int s = StateIndex(st);
    if (s < 0 || s >= num_states)
    {
        I_Warning("SAVEGAME: object [%s] is in invalid state %d\n", type->name.c_str(), s);
        // A number outside the state table is replaced by the type's idle, spawn or meander state,
        // in that order. If all three are 0 there is nothing to name, and the fixed text is
        // written instead.
        s = type->idle_state ? type->idle_state
            : type->spawn_state ? type->spawn_state
                                : type->meander_state;
        if (s == 0)
        {
            SV_PutString("*:*:1");
            return;
        }
    }
    const mobjtype_c *owner = type;
    // An object may stand in a state that belongs to another type. The search then takes the first
    // type in mobjtypes whose groups hold that state, and the loop ends as soon as owner is set.
    if (!QSL_StateGroupHasState(type->state_grp, s))
    {
        I_Warning("SAVEGAME: object [%s] is in AWOL state %d\n", type->name.c_str(), s);
        owner = nullptr;
        for (int i = 0; i < mobjtypes.GetSize() && !owner; i++)
            if (QSL_StateGroupHasState(mobjtypes[i]->state_grp, s))
                owner = mobjtypes[i];
        if (!owner)
        {
            I_Warning("-- ARGH: state %d cannot be found !!\n", s);
            SV_PutString("*:*:1");
            return;
        }
        // The load finds a foreign owner by its name alone, so a state of an unnamed type could
        // not be looked up again.
        if (owner->name.empty())
        {
            I_Warning("-- OOPS: state %d found in unnamed object !!\n", s);
            SV_PutString("*:*:1");
            return;
        }
    }
    // A star stands for the object's own type, which the load takes from the info field instead of
    // looking up a name.
    const std::string who = owner == type ? "*" : owner->name;
    SV_PutString((who + ":" + SV_StateLabelText(owner->state_grp, s)).c_str());
}

// Turns the saved text back into a state pointer. It relies on the object's info being filled in
// already, which is why info stands ahead of state and next_state in mobj_fields.
void SR_MobjGetState(void *storage, int index, const char *)
{
    mobj_s *mo = CurrentMobj();
    const state_s **field = static_cast<const state_s **>(storage) + index;
    std::string text;
    // The text is read before info is tested, so the read position moves past this field even for
    // an object without a type.
    if (!SV_GetText(&text) || !mo->info)
    {
        // An object in the list always has a state: only its next one may
        // be none.
        if (field != &mo->state)
            *field = nullptr;
        return;
    }
    std::string who, label, offset;
    // A text that does not split leaves the field as it was, which for a new object is the
    // &states[1] set by MakePlaceholder.
    if (!SV_SplitStateText(text, &who, &label, &offset, "Corrupt savegame: bad state 1/2: `%s'\n",
                           "Corrupt savegame: bad state 2/2: `%s'\n"))
        return;
    // Any name other than the star is looked up among all types, matching the foreign owner that
    // SR_MobjPutState may have written.
    const mobjtype_c *owner = who[0] == '*' ? mo->info : mobjtypes.LookupLast(who.c_str());
    if (!owner)
    {
        SV_LoadDamage("LOADGAME: no such thing %s for state %s:%s\n", who.c_str(), label.c_str(),
                      offset.c_str());
        return;
    }
    // The result 0 means the label and offset gave no usable state; any other value is an index
    // into states.
    const int s = SV_StateOfLabel(owner->state_grp, label, offset);
    // A label missing from the owner, or an offset that leaves its states,
    // falls back to a state the owner certainly has.
    if (s == 0)
    {
        // This is only a warning, as the object can go on from a fallback state, whereas an
        // unknown owner above is reported as damage.
        SV_LoadWarning("LOADGAME: no such label `%s' for state.\n", label.c_str());
        *field = &states[FallbackState(owner)];
        return;
    }
    *field = &states[s];
}

//
// References and names
//

void SR_MobjGetPlayer(void *storage, int index, const char *)
{
    player_s **field = static_cast<player_s **>(storage) + index;
    // The number is the player's place plus one, leaving 0 for no player: a saved 3 asks for
    // player place 2.
    const uint32_t v = SV_GetInt();
    if (v == 0)
    {
        *field = nullptr;
        return;
    }
    player_s *p = SV_ReferencedPlayer(v - 1);
    if (!p)
        SV_LoadDamage("LOADGAME: Invalid player index: %u\n", v - 1);
    *field = p;
}

void SR_MobjPutPlayer(const void *storage, int index, const char *)
{
    const player_s *p = static_cast<player_s *const *>(storage)[index];
    // Adding one keeps the first player, at place 0, apart from a null pointer, which is written
    // as 0.
    SV_PutInt(p ? static_cast<uint32_t>(SV_PlayerFindElem(p) + 1) : 0);
}

// Attacks are saved by name and looked up on load. A null text gives a null attack, which is how
// an object without a current attack comes back.
void SR_MobjGetAttack(void *storage, int index, const char *)
{
    std::string text;
    static_cast<const atkdef_c **>(storage)[index] =
        SV_GetText(&text) ? atkdefs.Lookup(text.c_str()) : nullptr;
}

void SR_MobjPutAttack(const void *storage, int index, const char *)
{
    const atkdef_c *atk = static_cast<const atkdef_c *const *>(storage)[index];
    SV_PutString(atk ? atk->name.c_str() : nullptr);
}

// The spawn point is a struct nested in the object or queue entry. Reading goes through the
// counterpart of sv_struct_spawnpoint, while writing uses the struct description itself.
void SR_MobjGetSpawnPoint(void *storage, int index, const char *)
{
    SV_LoadStruct(static_cast<spawnpoint_t *>(storage) + index, sv_struct_spawnpoint.counterpart);
}

void SR_MobjPutSpawnPoint(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const spawnpoint_t *>(storage) + index, &sv_struct_spawnpoint);
}

// Values the play code indexes with: out of range they read as none.
void SR_GetMoveDir(void *storage, int index, const char *)
{
    // The cast turns values from 2^31 upward into negative numbers, so the one test for v < 0
    // catches them along with saved negatives.
    int v = static_cast<int>(SV_GetInt());
    if (v < 0 || v > DIR_LAST)
    {
        SV_LoadWarning("LOADGAME: bad movement direction %d\n", v);
        v = DIR_NONE;
    }
    static_cast<int *>(storage)[index] = v;
}

void SR_GetLadder(void *storage, int index, const char *)
{
    // The value is a line index, with -1 for no ladder. It is checked against numlines, so the
    // level's lines must be in place before its objects are read.
    int v = static_cast<int>(SV_GetInt());
    if (v < -1 || v >= numlines)
    {
        SV_LoadWarning("LOADGAME: bad ladder line %d\n", v);
        v = -1;
    }
    static_cast<int *>(storage)[index] = v;
}

// An object's place in its block's list of things: which of two things a
// move meets first depends on it, so it is kept and the objects are linked
// back in that order.
std::unordered_map<const mobj_s *, int> block_places;

void SR_MobjGetBlockPlace(void *, int, const char *)
{
    // The number is read in both passes to keep the read position right, but only the real load
    // records it: in the check pass the object is a temporary record that is never linked into a
    // block.
    const int place = static_cast<int>(SV_GetInt());
    if (!sv_checking)
        block_places[CurrentMobj()] = place;
}

void SR_MobjPutBlockPlace(const void *, int, const char *)
{
    // The place is the number of things ahead of this one in its block, found by walking back to
    // the head: the head writes 0 and the third thing writes 2. MobjFinalise uses it to rebuild
    // the same order.
    int place = 0;
    for (const mobj_s *mo = CurrentMobj()->bprev; mo; mo = mo->bprev)
        place++;
    SV_PutInt(static_cast<uint32_t>(place));
}

//
// The tables
//

mobj_s dummy_mobj;
spawnpoint_t dummy_spawnpoint;
iteminque_s dummy_itemq;

// Each row ties a field to its saved name and its read and write functions. The block_place row
// names bprev, but its functions ignore the storage they are given, so the loaded number never
// lands in that pointer. The next and prev links have no rows because MobjCreate builds the list.
// Keep info ahead of the two state rows.
const savefield_s mobj_fields[] = {
    SV_ROW(dummy_mobj, x, "x", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_mobj, y, "y", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_mobj, z, "z", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_mobj, angle, "angle", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetAngle, SR_PutAngle),
    SV_ROW(dummy_mobj, floorz, "floorz", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, ceilingz, "ceilingz", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, dropoffz, "dropoffz", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, radius, "radius", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, height, "height", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, mom, "mom", 1, SFKIND_NUMERIC, 18, nullptr, SR_GetVec3, SR_PutVec3),
    SV_ROW(dummy_mobj, health, "health", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, speed, "speed", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_mobj, fuse, "fuse", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_mobj, info, "info", 1, SFKIND_STRING, 0, nullptr, SR_MobjGetType,
           SR_MobjPutType),
    SV_ROW(dummy_mobj, state, "state", 1, SFKIND_STRING, 0, nullptr, SR_MobjGetState,
           SR_MobjPutState),
    SV_ROW(dummy_mobj, next_state, "next_state", 1, SFKIND_STRING, 0, nullptr, SR_MobjGetState,
           SR_MobjPutState),
    SV_ROW(dummy_mobj, tics, "tics", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_mobj, flags, "flags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_mobj, extendedflags, "extendedflags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, hyperflags, "hyperflags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, movedir, "movedir", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetMoveDir,
           SR_PutInt),
    SV_ROW(dummy_mobj, movecount, "movecount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_mobj, reactiontime, "reactiontime", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_mobj, threshold, "threshold", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_mobj, model_skin, "model_skin", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, tag, "tag", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_mobj, side, "side", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_mobj, player, "player", 1, SFKIND_INDEX, 4, "players", SR_MobjGetPlayer,
           SR_MobjPutPlayer),
    SV_ROW(dummy_mobj, spawnpoint, "spawnpoint", 1, SFKIND_STRUCT, 0, "spawnpoint_t",
           SR_MobjGetSpawnPoint, SR_MobjPutSpawnPoint),
    SV_ROW(dummy_mobj, origheight, "origheight", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, visibility, "visibility", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, vis_target, "vis_target", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, vertangle, "vertangle", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetAngleFromSlope, SR_PutAngleToSlope),
    SV_ROW(dummy_mobj, spreadcount, "spreadcount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, currentattack, "currentattack", 1, SFKIND_STRING, 0, nullptr,
           SR_MobjGetAttack, SR_MobjPutAttack),
    SV_ROW(dummy_mobj, source, "source", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, target, "target", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, tracer, "tracer", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, supportobj, "supportobj", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, above_mo, "above_mo", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, below_mo, "below_mo", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, ride_dx, "ride_dx", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, ride_dy, "ride_dy", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, on_ladder, "on_ladder", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetLadder,
           SR_PutInt),
    SV_ROW(dummy_mobj, path_trigger, "path_trigger", 1, SFKIND_STRING, 0, nullptr,
           SR_TriggerGetScript, SR_TriggerPutScript),
    SV_ROW(dummy_mobj, dlight.qty, "dlight_qty", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_mobj, dlight.target, "dlight_target", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_mobj, dlight.color, "dlight_color", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, shot_count, "shot_count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    // Beyond the classic table: the vertical angle itself (its slope does
    // not read back to the same angle), then state that play depends on.
    // Readers that do not know them skip them.
    SV_ROW(dummy_mobj, vertangle, "vertangle_angle", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetAngle,
           SR_PutAngle),
    SV_ROW(dummy_mobj, tic_skip, "tic_skip", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, look_index, "look_index", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_mobj, tunnel_hits, "tunnel_hits", 2, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_mobj, bprev, "block_place", 1, SFKIND_NUMERIC, 4, nullptr, SR_MobjGetBlockPlace,
           SR_MobjPutBlockPlace),
    SV_END_ROWS,
};

// The slope is written twice, as a slope under its classic name and as an angle under slope_angle,
// for the same reason as vertangle in the object table. The type is saved by name and may come
// back null if that name is unknown.
const savefield_s spawnpoint_fields[] = {
    SV_ROW(dummy_spawnpoint, x, "x", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_spawnpoint, y, "y", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_spawnpoint, z, "z", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_spawnpoint, angle, "angle", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetAngle,
           SR_PutAngle),
    SV_ROW(dummy_spawnpoint, slope, "slope", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetAngleFromSlope,
           SR_PutAngleToSlope),
    SV_ROW(dummy_spawnpoint, info, "info", 1, SFKIND_STRING, 0, nullptr, SR_MobjGetType,
           SR_MobjPutType),
    SV_ROW(dummy_spawnpoint, flags, "flags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_spawnpoint, slope, "slope_angle", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetAngle,
           SR_PutAngle),
    SV_ROW(dummy_spawnpoint, tag, "tag", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_END_ROWS,
};

// Only the spawn point and the time are saved. The queue's links are left out, as ItemqCreate
// makes them anew and the entries' order in the file carries the order of the queue.
const savefield_s itemq_fields[] = {
    SV_ROW(dummy_itemq, spawnpoint, "spawnpoint", 1, SFKIND_STRUCT, 0, "spawnpoint_t",
           SR_MobjGetSpawnPoint, SR_MobjPutSpawnPoint),
    SV_ROW(dummy_itemq, time, "time", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_END_ROWS,
};

//
// The arrays
//

int MobjCount()
{
    int n = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        n++;
    return n;
}

// Finds an object by walking from the head, so place 0 is the head and each call costs as many
// steps as the index. An index equal to the number of objects runs off the end, is reported as
// damage and returns null.
void *MobjElem(int index)
{
    mobj_s *mo = mobjlisthead;
    for (int i = 0; mo && i < index; i++)
        mo = mo->next;
    if (index < 0 || !mo)
        SV_LoadDamage("LOADGAME: Invalid Mobj: %d\n", index);
    return index < 0 ? nullptr : mo;
}

// An object before the file fills it, in the load and in the check pass.
void MakePlaceholder(mobj_s *mo)
{
    // Clearing wipes the list links too, so this must run before the object is put into a list. It
    // also starts refcount at 0, which the counting in MobjFinalise builds on.
    memset(static_cast<void *>(mo), 0, sizeof(mobj_s));
    mo->model_skin = 1;
    // These are the fields where zero would be a wrong start: 0 is a real line for on_ladder, and
    // state must never be null. A field the file does not hold keeps the value set here.
    mo->model_last_frame = -1;
    mo->on_ladder = -1;
    mo->state = mo->next_state = &states[1];
}

// Makes all the objects blank before any is filled, so a reference can name an object that comes
// later in the file: its place in the list already exists.
void MobjCreate(int count)
{
    // The old objects must be gone first, because saved references are places counted from the
    // head of this list and leftovers would shift them.
    P_RemoveAllMobjs();
    SYS_ASSERT(!mobjlisthead);
    for (int i = 0; i < count; i++)
    {
        mobj_s *mo = P_MobjAllocate();
        MakePlaceholder(mo);
        // Each new object goes in at the head. As they are all still alike, the order of making
        // them does not matter; the list only has to keep its order from here on, since MobjElem
        // and SR_MobjGetMobj count along it.
        mo->next = mobjlisthead;
        if (mobjlisthead)
            mobjlisthead->prev = mo;
        mobjlisthead = mo;
    }
}

// Until MobjFinalise links them, the objects made here are only in the
// object list: a load that stops before then frees them without unlinking
// them from a level they never entered, and the players let go of them.
void MobjAbandon()
{
    while (mobjlisthead)
    {
        mobj_s *mo = mobjlisthead;
        // The next object is taken before this one is freed, as the link lives in the memory being
        // given back.
        mobjlisthead = mo->next;
        Z_Free(mo);
    }
    // Both pointers may lead to objects just freed, so they are cleared in every occupied player
    // slot.
    for (player_s *p : players)
        if (p)
        {
            p->mo = nullptr;
            p->attacker = nullptr;
        }
}

// SR_MobjGetMobj stores plain pointers without counting them, so each link that is set adds one
// here; null links are passed over.
void CountRef(mobj_s *ref)
{
    if (ref)
        ref->refcount++;
}

// Runs once all the objects are filled: it links them into the world in the saved block order,
// then counts the references between them. Neither can be done while reading, since positions,
// types and links are complete only at the end.
void MobjFinalise()
{
    // Linking puts each object at the head of its block's list: the last
    // of a block linked is the first of its list.
    std::vector<mobj_s *> order;
    // The sorting is done on a separate array so that the object list keeps its own order, which
    // the final numbering follows.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        order.push_back(mo);
    // An object with no recorded place, as from a file without that field, counts as place 0.
    auto place = [](const mobj_s *mo) {
        const auto it = block_places.find(mo);
        return it == block_places.end() ? 0 : it->second;
    };
    // Higher places are linked first. Three things of one block with places 0, 2 and 1 are linked
    // as 2, 1, 0, so the one with place 0 ends at the head. Blocks are mixed in the sorting, which
    // does no harm, as only the order within a block counts. Equal places keep their list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](const mobj_s *a, const mobj_s *b) { return place(a) > place(b); });
    for (mobj_s *mo : order)
    {
        // An object whose type was missing or unknown gets the type that Lookup(0) returns, so
        // that it has one before it enters the world.
        if (!mo->info)
            mo->info = mobjtypes.Lookup(0);
        P_SetThingPosition(mo);
    }
    // The keys are object addresses, which a later load may use again for other objects, so the
    // entries must not outlive this one.
    block_places.clear();

    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        CountRef(mo->tracer);
        CountRef(mo->source);
        CountRef(mo->target);
        CountRef(mo->supportobj);
        CountRef(mo->above_mo);
        CountRef(mo->below_mo);
        mo->UpdateLastTicRender();
    }
    // Loaded objects are numbered afresh in list order: the numbers order
    // the drawing of things at equal depths and spread their hover phases.
    P_NumberMobjsInListOrder();
}

int ItemqCount()
{
    int n = 0;
    for (iteminque_s *q = itemquehead; q; q = q->next)
        n++;
    return n;
}

// Works as MobjElem does, along the respawn queue: the index counts from itemquehead, and one past
// the end is damage and gives null.
void *ItemqElem(int index)
{
    iteminque_s *q = itemquehead;
    for (int i = 0; q && i < index; i++)
        q = q->next;
    if (index < 0 || !q)
        SV_LoadDamage("LOADGAME: Invalid ItemInQue: %d\n", index);
    return index < 0 ? nullptr : q;
}

// Empties the queue and fills it with as many blank entries as the file holds, each put in at the
// head. These are live entries at once; ItemqFinalise later weeds out those that stayed without a
// type.
void ItemqCreate(int count)
{
    P_RemoveItemsInQue();
    itemquehead = nullptr;
    for (int i = 0; i < count; i++)
    {
        iteminque_s *q = new iteminque_s{};
        q->next = itemquehead;
        if (itemquehead)
            itemquehead->prev = q;
        itemquehead = q;
    }
}

// Drops the entries whose spawn point has no type, such as those whose type name was not found on
// load, since there would be nothing to respawn.
void ItemqFinalise()
{
    iteminque_s *q = itemquehead;
    while (q)
    {
        // The next entry is remembered first because the current one may be deleted below.
        iteminque_s *next = q->next;
        if (!q->spawnpoint.info)
        {
            I_Warning("LOADGAME: discarding empty ItemInQue\n");
            // An entry without a predecessor is the head, so dropping it moves itemquehead on;
            // otherwise the neighbours are joined to each other.
            if (q->prev)
                q->prev->next = q->next;
            else
                itemquehead = q->next;
            if (q->next)
                q->next->prev = q->prev;
            delete q;
        }
        q = next;
    }
}

//
// The check pass's records
//

std::vector<std::unique_ptr<mobj_s>> checked_mobjs;
// The check pass fills these records instead of the live object list and queue, so a damaged file
// can be found out before MobjCreate or ItemqCreate removes anything from the level.
std::vector<std::unique_ptr<iteminque_s>> checked_itemq;

// Gives the check pass the same starting values as the real load, so fields the file leaves out
// are judged by the values they would really have.
void CheckMobjCreate(int count)
{
    checked_mobjs.clear();
    for (int i = 0; i < count; i++)
    {
        checked_mobjs.push_back(std::make_unique<mobj_s>());
        MakePlaceholder(checked_mobjs.back().get());
    }
}

// Here an index is a direct place in the array. It stands for the same object as in the live list,
// so damage is reported under the same number.
void *CheckMobjElem(int index)
{
    if (index < 0 || index >= static_cast<int>(checked_mobjs.size()))
    {
        SV_LoadDamage("LOADGAME: Invalid Mobj: %d\n", index);
        return nullptr;
    }
    return checked_mobjs[index].get();
}

bool SpawnPointInWorld(const spawnpoint_t &sp)
{
    return SV_InWorld(sp.x) && SV_InWorld(sp.y) && SV_InWorld(sp.z);
}

// Judges the filled records after reading, with at most one of these complaints for each object.
// The size tests are written as negated ranges so that a radius or height that is not a number
// fails as well. A player's body must rise above its own z even after rounding, which a tiny
// height at a large z would not.
void CheckMobjs()
{
    for (size_t i = 0; i < checked_mobjs.size() && !SV_ReadFailed(); i++)
    {
        const mobj_s *mo = checked_mobjs[i].get();
        const int n = static_cast<int>(i);
        // The floor, ceiling and dropoff heights and the spawn point are held to the same limits
        // as the position, since they are loaded as they stand and not worked out anew in this
        // load code.
        if (!SV_InWorld(mo->x) || !SV_InWorld(mo->y) || !SV_InWorld(mo->z) ||
            !SV_InWorld(mo->floorz) || !SV_InWorld(mo->ceilingz) || !SV_InWorld(mo->dropoffz) ||
            !SpawnPointInWorld(mo->spawnpoint))
            SV_LoadDamage("LOADGAME: object %d lies outside the world\n", n);
        else if (!SV_InWorld(mo->mom[0]) || !SV_InWorld(mo->mom[1]) || !SV_InWorld(mo->mom[2]))
            SV_LoadDamage("LOADGAME: object %d moves too fast\n", n);
        else if (!(mo->radius >= 0 && mo->radius <= SV_WORLD_LIMIT) ||
                 !(mo->height >= 0 && mo->height <= SV_WORLD_LIMIT))
            SV_LoadDamage("LOADGAME: object %d has a bad size (%g by %g)\n", n, mo->radius,
                          mo->height);
        // A body's height is what the play code measures its sector's
        // regions by.
        else if (mo->player && !(mo->z + mo->height > mo->z))
            SV_LoadDamage("LOADGAME: object %d, a player's body, has no height\n", n);
        // An object looks for targets among the player slots in turn.
        else if (mo->look_index < 0 || mo->look_index >= MAXPLAYERS)
            SV_LoadDamage("LOADGAME: object %d looks for player %d\n", n, mo->look_index);
        else if (mo->tic_skip < 0 || mo->tic_skip > MAX_TIC_SKIP)
            SV_LoadDamage("LOADGAME: object %d skips %d tics\n", n, mo->tic_skip);

        // A hub's old bodies are swapped for their players' new ones.
        else if (sv_loading_hub && (mo->hyperflags & HF_OLD_AVATAR) && !mo->player)
            SV_LoadDamage("LOADGAME: object %d is an old body of no player\n", n);
    }
}

void CheckItemqCreate(int count)
{
    checked_itemq.clear();
    for (int i = 0; i < count; i++)
        checked_itemq.push_back(std::make_unique<iteminque_s>());
}

void *CheckItemqElem(int index)
{
    if (index < 0 || index >= static_cast<int>(checked_itemq.size()))
    {
        SV_LoadDamage("LOADGAME: Invalid ItemInQue: %d\n", index);
        return nullptr;
    }
    return checked_itemq[index].get();
}

void CheckItemq()
{
    // The loop ends as soon as reading has failed, so a damaged file does not bring a long run of
    // messages.
    for (size_t i = 0; i < checked_itemq.size() && !SV_ReadFailed(); i++)
    {
        const iteminque_s *q = checked_itemq[i].get();
        if (!SpawnPointInWorld(q->spawnpoint))
            SV_LoadDamage("LOADGAME: queued item %d lies outside the world\n",
                          static_cast<int>(i));

    }
}

// The three functions mirror the live ones: make blank records, find one by index, and judge them
// all once they are filled.
const savecheck_s mobj_check = {CheckMobjCreate, CheckMobjElem, CheckMobjs};
const savecheck_s itemq_check = {CheckItemqCreate, CheckItemqElem, CheckItemq};

}  // namespace

// Turns a saved object number into a pointer. Numbers count from 1 and 0 means no object. In the
// check pass the pointer leads to a checked record, in the real load to an object of the live
// list; reference counts are left for MobjFinalise.
void SR_MobjGetMobj(void *storage, int index, const char *)
{
    const uint32_t v = SV_GetInt();
    mobj_s *mo = nullptr;
    if (v != 0 && sv_checking)
    {
        // Objects named before the file holds them are damage too.
        mo = v <= checked_mobjs.size() ? checked_mobjs[v - 1].get() : nullptr;
        if (!mo)
            SV_LoadDamage("LOADGAME: Invalid Mobj: %u\n", v);
    }
    else if (v != 0)
    {
        mo = mobjlisthead;
        // Counting starts at 1 with the head, so a saved 3 takes two steps and lands on the third
        // object. Running off the end leaves null, which is reported as damage.
        for (uint32_t i = 1; mo && i < v; i++)
            mo = mo->next;
        if (!mo)
            SV_LoadDamage("LOADGAME: Invalid Mobj: %u\n", v);
    }
    static_cast<mobj_s **>(storage)[index] = mo;
}

// Writes the object's place in the list, counted from 1, or 0 for a null pointer. The search walks
// the list for each reference, and the list must not change during a save or the numbers would no
// longer agree.
void SR_MobjPutMobj(const void *storage, int index, const char *)
{
    const mobj_s *target = static_cast<mobj_s *const *>(storage)[index];
    uint32_t v = 0;
    if (target)
    {
        uint32_t place = 1;
        const mobj_s *mo = mobjlisthead;
        for (; mo && mo != target; mo = mo->next)
            place++;
        // A pointer to something outside the list has no number to be saved under, so the save
        // stops with an error here.
        if (!mo)
            I_Error("LOADGAME: No such MobjPtr: %p\n", static_cast<const void *>(target));
        v = place;
    }
    SV_PutInt(v);
}

// Finds a type by its saved name, for objects and spawn points alike. A null text means no type.
void SR_MobjGetType(void *storage, int index, const char *)
{
    const mobjtype_c **field = static_cast<const mobjtype_c **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    // A name beginning with atk: stands for the thing that belongs to an attack. The four
    // characters are skipped, so atk:FOO looks up the attack FOO and takes its implicit_thing.
    if (text.compare(0, 4, "atk:") == 0)
    {
        const atkdef_c *atk = atkdefs.Lookup(text.c_str() + 4);
        if (atk)
            *field = atk->implicit_thing;
    }
    else
        *field = mobjtypes.LookupLast(text.c_str());
    if (!*field)
        SV_LoadWarning("LOADGAME: no such thing type '%s'\n", text.c_str());
}

void SR_MobjPutType(const void *storage, int index, const char *)
{
    const mobjtype_c *type = static_cast<const mobjtype_c *const *>(storage)[index];
    SV_PutString(type ? type->name.c_str() : nullptr);
}

savestruct_s sv_struct_mobj = {"mobj_t", "mobj", mobj_fields, nullptr};
savestruct_s sv_struct_spawnpoint = {"spawnpoint_t", "spwn", spawnpoint_fields, nullptr};
savestruct_s sv_struct_itemq = {"iteminque_t", "itmq", itemq_fields, nullptr};

// Both lists have to be created in full before their elements are read, and finalised only after
// that. MobjAbandon covers a load that stops in between.
savearray_s sv_array_mobj = {"mobjs",      &sv_struct_mobj, true,        MobjCount, MobjElem,
                             MobjCreate,   MobjFinalise,    &mobj_check, nullptr,   MobjAbandon};
// The queue names no abandon function: its entries join only the queue itself, never the blocks of
// the level, and the next ItemqCreate clears them away.
savearray_s sv_array_itemq = {"itemquehead", &sv_struct_itemq, true,        ItemqCount,
                              ItemqElem,     ItemqCreate,      ItemqFinalise, &itemq_check,
                              nullptr};
