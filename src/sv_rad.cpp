// Saved radius-trigger state: the live triggers, the 45 tip slots, and
// script references ("B:map:occurrence:checksum") for triggers and for
// things that follow a script's path.
#include <string>
#include <vector>

#include "src/sv_local.h"

// Two tables of field rows tell the save code how to read and write tip and trigger records, and
// two array descriptors supply the callbacks that size, index and release them. Loading goes
// through a create callback, then an element callback for each record, whose fields are filled by
// the handlers in its rows. Both arrays share one clean-up routine, so creating or finalising
// either empties both. The count callbacks return 0, so saving finds no records to write.
class image_c;

namespace
{

// not built yet: the trigger scripts' live records; until they exist the
// fields are read into these stand-ins and dropped, and nothing is saved.
struct standin_tip_s
{
    float x_pos, y_pos;
    int left_just;
    float translucency;
    int delay;
    // Owned by the record: SR_TipGetString stores it and SV_FreeString releases it. The image
    // pointer below is not freed here.
    char *tip_text;
    const image_c *tip_graphic;
    bool playsound;
    int fade_time;
    float fade_target;
    int color;
};

struct standin_trigger_s
{
    // Only ever null after a load, since SR_TriggerGetScript stores nothing else.
    void *info;
    bool disabled, activated;
    int acti_players, repeats_left, repeat_delay;
    int state;
    int wait_tics, tip_slot;
    // Owned like tip_text, and read and written by the same two string handlers.
    char *menu_style_name;
    int menu_result, wud_tag, wud_count;
};

// Sizes the array and bounds TipElem, so valid tip indices are 0 to 44.
constexpr int TIP_SLOTS = 45;
standin_tip_s loaded_tips[TIP_SLOTS];
std::vector<standin_trigger_s> loaded_triggers;

// Serves any char * field, in tips and triggers alike. The old string is released before the new
// one is stored, so the field must already hold null or a string that SV_FreeString may take,
// never uninitialised memory.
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

// Trigger states are positions in the trigger's script.
void SR_TriggerGetState(void *storage, int index, const char *)
{
    static_cast<int *>(storage)[index] = static_cast<int>(SV_GetInt());
}

void SR_TriggerPutState(const void *storage, int index, const char *)
{
    // The cast keeps the bit pattern of a negative state: -1 is passed on as 4294967295.
    SV_PutInt(static_cast<uint32_t>(static_cast<const int *>(storage)[index]));
}

standin_tip_s dummy_tip;
standin_trigger_s dummy_trigger;

// The table is handed over without a length, so SV_END_ROWS must stay the last row.
const savefield_s tip_fields[] = {
    SV_ROW(dummy_tip, x_pos, "x_pos", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_tip, y_pos, "y_pos", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_tip, left_just, "left_just", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_tip, translucency, "translucency", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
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
    SV_ROW(dummy_trigger, tip_slot, "tip_slot", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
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

// Releases the strings of both arrays. The tip array stays in place, so each tip_text is set to
// null to prevent a second free on the next call; the other tip fields keep their values. Trigger
// records are discarded whole, so their pointers need no reset.
void FreeTexts()
{
    for (standin_tip_s &t : loaded_tips)
    {
        SV_FreeString(t.tip_text);
        t.tip_text = nullptr;
    }
    for (standin_trigger_s &t : loaded_triggers)
        SV_FreeString(t.menu_style_name);
    loaded_triggers.clear();
}

int TipCount() { return 0; }
void *TipElem(int i)
{
    if (i < 0 || i >= TIP_SLOTS)
    {
        I_Warning("LOADGAME: Invalid Tip: %d\n", i);
        // A bad index still yields a record to read into: 45 or -1 both land in slot 44,
        // overwriting what was there.
        i = TIP_SLOTS - 1;
    }
    return &loaded_tips[i];
}
void TipCreate(int) { FreeTexts(); }
void TipFinalise() { FreeTexts(); }

int TriggerCount() { return 0; }
void *TriggerElem(int i)
{
    if (i < 0 || i >= static_cast<int>(loaded_triggers.size()))
    {
        // Unlike a tip, a trigger has no fallback slot: the vector may be empty, so a bad index is
        // reported as load damage and gives null.
        SV_LoadDamage("LOADGAME: Invalid Trigger: %d\n", i);
        return nullptr;
    }
    // The pointer holds until the next create or finalise call of either array, which clears the
    // vector.
    return &loaded_triggers[i];
}
void TriggerCreate(int count)
{
    FreeTexts();
    // Value-initialised records start with null pointers, which SR_TipGetString relies on when it
    // frees the old menu_style_name.
    loaded_triggers.assign(count, standin_trigger_s{});
}
void TriggerFinalise() { FreeTexts(); }

}  // namespace

// not built yet: the script list; a level without scripts has no script
// to refer to, so only the null reference is written and every other reads
// as none.
void SR_TriggerGetScript(void *storage, int index, const char *)
{
    // The string is read even though no script is looked up, so that the next field starts at the
    // right place in the file.
    char *text = SV_GetString();
    if (text)
        I_Warning("LOADGAME: No such RTS script !!\n");
    SV_FreeString(text);
    static_cast<void **>(storage)[index] = nullptr;
}

void SR_TriggerPutScript(const void *, int, const char *)
{
    SV_PutString(nullptr);
}

savestruct_s sv_struct_tip = {"drawtip_t", "dtip", tip_fields, nullptr};
savestruct_s sv_struct_trigger = {"rad_trigger_t", "trig", trigger_fields, nullptr};

// Ties the record layout to its callbacks; the order of the four functions is count, element,
// create, finalise.
savearray_s sv_array_tip = {"tip_slots", &sv_struct_tip, true,        TipCount,
                            TipElem,     TipCreate,      TipFinalise, nullptr};
savearray_s sv_array_trigger = {"r_triggers",  &sv_struct_trigger, true,
                                TriggerCount,  TriggerElem,        TriggerCreate,
                                TriggerFinalise, nullptr};
