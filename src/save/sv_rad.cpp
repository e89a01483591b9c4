// Saved radius-trigger state: the live triggers, the 45 tip slots, and
// script references "B:map:occurrence:checksum" for triggers and for things
// that follow a script's path. A script is named by its map, its checksum
// and its place among the map's scripts of the same checksum, so a file
// survives scripts being added elsewhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qsl/main.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_main.h"
#include "src/save/sv_local.h"

namespace
{

// A script without a map name matches nothing, not even another script without one.
bool SameMap(const rad_script_s *a, const char *map)
{
    return a->map_name && map && QSL_CompareName(a->map_name, map) == 0;
}

// The tip or trigger owns its string, so the old one is given back before the new one takes its
// place; otherwise it would be lost.
void SR_TipGetString(void *storage, int index, const char *)
{
    char **field = static_cast<char **>(storage) + index;
    SV_FreeString(*field);
    *field = SV_GetString();
}

void SR_TipPutString(const void *storage, int index, const char *)
{
    SV_PutString(static_cast<char *const *>(storage)[index]);
}

// A field's reader or writer is handed only the field, but a state can be numbered only within its
// trigger's script. The trigger comes from sv_current_elem, which has to be set while its fields
// are handled.
rad_trigger_s *CurrentTrigger()
{
    SYS_ASSERT(sv_current_elem);
    return static_cast<rad_trigger_s *>(sv_current_elem);
}

// A trigger's state is its place in its script's state list, 1 for the
// first; 0 for none.
void SR_TriggerGetState(void *storage, int index, const char *)
{
    rad_state_s **field = static_cast<rad_state_s **>(storage) + index;
    const int place = static_cast<int>(SV_GetInt());
    // The script has to be known before the state can be found, so the info row must stay ahead of
    // the state row in the table below.
    const rad_script_s *scr = CurrentTrigger()->info;
    *field = nullptr;
    // A trigger without its script is dropped when the triggers are
    // finalised: its state has no list to be found in.
    if (place <= 0 || !scr)
        return;
    // The walk takes place - 1 steps and stops at the last state if the list is shorter. With
    // three states, place 2 gives the second, while place 7 gives the third, and the count below
    // then brings the warning.
    rad_state_s *st = scr->first_state;
    for (int i = 1; i < place && st && st->next; i++)
        st = st->next;
    int count = 0;
    for (const rad_state_s *s = scr->first_state; s; s = s->next)
        count++;
    if (place > count)
        I_Warning("LOADGAME: invalid RTS state !\n");
    *field = st;
}

void SR_TriggerPutState(const void *storage, int index, const char *)
{
    const rad_state_s *st = static_cast<rad_state_s *const *>(storage)[index];
    int place = 0;
    if (st)
    {
        const rad_script_s *scr = CurrentTrigger()->info;
        int i = 1;
        // A trigger without a script has no list to search, so a state held by such a trigger ends
        // in the error below, as does a state from another script.
        for (const rad_state_s *s = scr ? scr->first_state : nullptr; s; s = s->next, i++)
            if (s == st)
                place = i;
        if (place == 0)
            I_Error("INTERNAL ERROR: no such RTS state %p !\n", static_cast<const void *>(st));
    }
    SV_PutInt(static_cast<uint32_t>(place));
}

// The tip slot a trigger shows its tips in indexes the 45 slots.
void SR_GetTipSlot(void *storage, int index, const char *)
{
    int v = static_cast<int>(SV_GetInt());
    // Slots run from 0 to 44. A value of 45 or a negative one becomes slot 0 with a warning, and
    // the load goes on.
    if (v < 0 || v >= MAXTIPSLOT)
    {
        SV_LoadWarning("LOADGAME: bad tip slot %d\n", v);
        v = 0;
    }
    static_cast<int *>(storage)[index] = v;
}

//
// The tables
//

drawtip_s dummy_tip;
rad_trigger_s dummy_trigger;

// The members under props go by their bare names in the file. The dirty flag has no row, as
// TipFinalise sets it.
const savefield_s tip_fields[] = {
    SV_ROW(dummy_tip, props.x_pos, "x_pos", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_tip, props.y_pos, "y_pos", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_tip, props.left_just, "left_just", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_tip, props.translucency, "translucency", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_tip, delay, "delay", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_tip, tip_text, "tip_text", 1, SFKIND_STRING, 0, nullptr, SR_TipGetString,
           SR_TipPutString),
    SV_ROW(dummy_tip, tip_graphic, "tip_graphic", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetImage,
           SR_LevelPutImage),
    SV_ROW(dummy_tip, playsound, "playsound", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_tip, fade_time, "fade_time", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_tip, fade_target, "fade_target", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_tip, color, "color", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_END_ROWS,
};

// The links next and prev have no rows, nor has the grouping by tag: TriggerCreate builds the list
// anew and TriggerFinalise does the grouping.
const savefield_s trigger_fields[] = {
    SV_ROW(dummy_trigger, info, "info", 1, SFKIND_STRING, 0, nullptr, SR_TriggerGetScript,
           SR_TriggerPutScript),
    SV_ROW(dummy_trigger, disabled, "disabled", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_trigger, activated, "activated", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_trigger, acti_players, "acti_players", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetInt, SR_PutInt),
    SV_ROW(dummy_trigger, repeats_left, "repeats_left", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetInt, SR_PutInt),
    SV_ROW(dummy_trigger, repeat_delay, "repeat_delay", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetInt, SR_PutInt),
    SV_ROW(dummy_trigger, state, "state", 1, SFKIND_NUMERIC, 4, nullptr, SR_TriggerGetState,
           SR_TriggerPutState),
    SV_ROW(dummy_trigger, wait_tics, "wait_tics", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_trigger, tip_slot, "tip_slot", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetTipSlot,
           SR_PutInt),
    SV_ROW(dummy_trigger, menu_style_name, "menu_style_name", 1, SFKIND_STRING, 0, nullptr,
           SR_TipGetString, SR_TipPutString),
    SV_ROW(dummy_trigger, menu_result, "menu_result", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_trigger, wud_tag, "wud_tag", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_trigger, wud_count, "wud_count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_END_ROWS,
};

//
// The arrays
//

int TipCount() { return MAXTIPSLOT; }
// A bad index is no damage here: it brings a warning and the last slot, so the caller gets a valid
// slot for any number.
void *TipElem(int i)
{
    if (i < 0 || i >= MAXTIPSLOT)
    {
        I_Warning("LOADGAME: Invalid Tip: %d\n", i);
        i = MAXTIPSLOT - 1;
    }
    return &tip_slots[i];
}
// The slots are a fixed array, so nothing is made and the count is ignored. They are only reset
// before the file fills them.
void TipCreate(int) { RAD_ResetTips(); }
void TipFinalise()
{
    // A tip still shown works its colour out again when next drawn.
    for (drawtip_s &tip : tip_slots)
        if (tip.delay > 0)
            tip.dirty = true;
}

int TriggerCount()
{
    int n = 0;
    for (rad_trigger_s *t = active_triggers; t; t = t->next)
        n++;
    return n;
}
// Index 0 is the head of the list. An index past the end runs the walk out to null, and a negative
// one never starts it; both are reported as damage.
void *TriggerElem(int index)
{
    rad_trigger_s *t = active_triggers;
    for (int i = 0; t && i < index; i++)
        t = t->next;
    if (index < 0 || !t)
    {
        SV_LoadDamage("LOADGAME: Invalid Trigger: %d\n", index);
        return nullptr;
    }
    return t;
}
// New triggers go in at the head, but as they are all alike the order does not matter. TriggerElem
// hands them out from the head, so the order of the file becomes the order of the list.
void TriggerCreate(int count)
{
    RAD_ClearTriggers();
    for (int i = 0; i < count; i++)
    {
        rad_trigger_s *trig = new rad_trigger_s();
        // Until the file fills it, a trigger is disabled and points at the first script and that
        // script's first state, or at nothing if there are no scripts.
        trig->info = r_scripts;
        trig->disabled = true;
        trig->state = r_scripts ? r_scripts->first_state : nullptr;
        trig->next = active_triggers;
        if (active_triggers)
            active_triggers->prev = trig;
        active_triggers = trig;
    }
}
// Drops the triggers that came back without a script, then groups the rest by tag. The grouping is
// a second pass, so the dropped ones are already out of the list by then.
void TriggerFinalise()
{
    rad_trigger_s *trig = active_triggers;
    while (trig)
    {
        // This is taken first because trig may be deleted before the loop moves on.
        rad_trigger_s *next = trig->next;
        if (!trig->info)
        {
            // A trigger without a prev is the head, so the start of the list has to move instead.
            if (trig->prev)
                trig->prev->next = trig->next;
            else
                active_triggers = trig->next;
            if (trig->next)
                trig->next->prev = trig->prev;
            // The trigger owns this string, and deleting the trigger does not give it back.
            SV_FreeString(trig->menu_style_name);
            delete trig;
        }
        trig = next;
    }
    for (trig = active_triggers; trig; trig = trig->next)
        RAD_GroupTriggerTags(trig);
}

}  // namespace

void SR_TriggerGetScript(void *storage, int index, const char *)
{
    rad_script_s **field = static_cast<rad_script_s **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    if (text.compare(0, 2, "B:") != 0)
    {
        SV_LoadDamage("Corrupt savegame: bad script ref 1/4: `%s'\n", text.c_str());
        return;
    }
    const size_t c1 = text.find(':', 2);
    // c1 == 2 means an empty map name. The test on c2 refuses an empty occurrence in the same way.
    // These forms are damage and leave the field as it was.
    if (c1 == std::string::npos || c1 == 2)
    {
        SV_LoadDamage("Corrupt savegame: bad script ref 2/4: `%s'\n", text.c_str() + 2);
        return;
    }
    const size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string::npos || c2 == c1 + 1)
    {
        SV_LoadDamage("Corrupt savegame: bad script ref 3/4: `%s'\n", text.c_str() + c1 + 1);
        return;
    }
    // For B:MAP01:2:1A2B, c1 is 7 and c2 is 9, which gives map MAP01, occurrence 2 and the
    // hexadecimal checksum 1A2B.
    const std::string map = text.substr(2, c1 - 2);
    const long occurrence = strtol(text.c_str() + c1 + 1, nullptr, 10);
    const unsigned long crc = strtoul(text.c_str() + c2 + 1, nullptr, 16);

    long seen = 0;
    for (rad_script_s *scr = r_scripts; scr; scr = scr->next)
    {
        // ++seen stands last, so only scripts with the right map and checksum are counted, and
        // occurrence 2 is the second of those.
        if (SameMap(scr, map.c_str()) && scr->checksum.crc == crc && ++seen == occurrence)
        {
            *field = scr;
            return;
        }
    }
    // A well-formed reference that matches no script falls back on the first script, or on null if
    // there are none. TriggerFinalise drops a trigger left with null.
    SV_LoadWarning("LOADGAME: No such RTS script !!\n");
    *field = r_scripts;
}

void SR_TriggerPutScript(const void *storage, int index, const char *)
{
    const rad_script_s *target = static_cast<rad_script_s *const *>(storage)[index];
    if (!target)
    {
        SV_PutString(nullptr);
        return;
    }
    // Counts from 1 and adds the matching scripts ahead of the target, in the list order the
    // reader also follows. If A, B and C are listed and A and C share map and checksum, A is
    // written as 1 and C as 2.
    int occurrence = 1;
    const rad_script_s *scr = r_scripts;
    for (; scr && scr != target; scr = scr->next)
        if (SameMap(scr, target->map_name) && scr->checksum.crc == target->checksum.crc)
            occurrence++;
    // scr is null here only if the target is not in the list, and such a script could not be found
    // again on loading.
    if (!scr)
        I_Error("SR_TriggerPutScript: invalid ScriptPtr %p\n", static_cast<const void *>(target));
    char buf[300];
    snprintf(buf, sizeof(buf), "B:%s:%d:%X", target->map_name ? target->map_name : "", occurrence,
             target->checksum.crc);
    SV_PutString(buf);
}

savestruct_s sv_struct_tip = {"drawtip_t", "dtip", tip_fields, nullptr};
savestruct_s sv_struct_trigger = {"rad_trigger_t", "trig", trigger_fields, nullptr};

// Unlike the players, tips and triggers bring no check records of their own.
savearray_s sv_array_tip = {"tip_slots", &sv_struct_tip, true,        TipCount,
                            TipElem,     TipCreate,      TipFinalise, nullptr, nullptr};
savearray_s sv_array_trigger = {"r_triggers",  &sv_struct_trigger, true,
                                TriggerCount,  TriggerElem,        TriggerCreate,
                                TriggerFinalise, nullptr, nullptr};
