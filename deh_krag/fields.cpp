// Field tables of the text format's Thing, Frame, Weapon, Ammo, Sound,
// Pointer, [CODEPTR] and Misc sections, with the value checks per field type.
#include "deh_krag/fields.h"

#include "deh_krag/frames.h"
#include "deh_krag/patch.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/things.h"

#include <cstddef>
#include <cstring>

namespace Deh_Krag
{
// Turns one parsed "key = value" line into a remembered change. The parser leaves the key in
// Patch::line_buf and the object number in Patch::active_obj, and an Alter function picks the
// table cell, checks the value and hands both to Storage::RememberMod. The tables themselves stay
// untouched here, since changes are applied after all reading. Each function also marks the
// objects its change affects, which selects them for conversion.
enum field_type_e
{
    FT_ANY, FT_NONEG, FT_GTEQ1, FT_FRAME, FT_SOUND, FT_SPRITE, FT_SUBSPR, FT_AMMO, FT_BITS
};

struct fieldreference_t
{
    const char *deh_name;
    // The cell is later accessed through an int pointer, so a field listed in these tables must
    // have the size and layout of an int.
    int offset; // byte offset of the cell within its row
    int field_type;
};

#define MF(field) (int)offsetof(mobjinfo_t, field)
#define SF(field) (int)offsetof(state_t, field)
#define WF(field) (int)offsetof(weaponinfo_t, field)

// Searched from the top without regard to case; the entry with a null name ends the search, so it
// must stay last.
static const fieldreference_t mobj_field[] = {
    {"ID #", MF(ednum), FT_ANY},
    {"Initial frame", MF(spawnstate), FT_FRAME},
    {"Hit points", MF(spawnhealth), FT_GTEQ1},
    {"First moving frame", MF(seestate), FT_FRAME},
    {"Alert sound", MF(seesound), FT_SOUND},
    {"Reaction time", MF(reactiontime), FT_NONEG},
    {"Attack sound", MF(attacksound), FT_SOUND},
    {"Injury frame", MF(painstate), FT_FRAME},
    {"Pain chance", MF(painchance), FT_NONEG},
    {"Pain sound", MF(painsound), FT_SOUND},
    {"Close attack frame", MF(meleestate), FT_FRAME},
    {"Far attack frame", MF(missilestate), FT_FRAME},
    {"Death frame", MF(deathstate), FT_FRAME},
    {"Exploding frame", MF(xdeathstate), FT_FRAME},
    {"Death sound", MF(deathsound), FT_SOUND},
    {"Speed", MF(speed), FT_NONEG},
    {"Width", MF(radius), FT_NONEG},
    {"Height", MF(height), FT_NONEG},
    {"Mass", MF(mass), FT_NONEG},
    {"Missile damage", MF(damage), FT_NONEG},
    {"Action sound", MF(activesound), FT_SOUND},
    {"Bits", MF(flags), FT_BITS},
    {"Respawn frame", MF(raisestate), FT_FRAME},
    {nullptr, 0, 0},
};

static const fieldreference_t frame_field[] = {
    {"Sprite number", SF(sprite), FT_SPRITE},
    {"Sprite subnumber", SF(frame), FT_SUBSPR},
    {"Duration", SF(tics), FT_ANY},
    {"Next frame", SF(nextstate), FT_FRAME},
    {"Unknown 1", SF(misc1), FT_ANY},
    {"Unknown 2", SF(misc2), FT_ANY},
    {nullptr, 0, 0},
};

static const fieldreference_t weapon_field[] = {
    {"Ammo type", WF(ammo), FT_AMMO},
    {"Deselect frame", WF(upstate), FT_FRAME},
    {"Select frame", WF(downstate), FT_FRAME},
    {"Bobbing frame", WF(readystate), FT_FRAME},
    {"Shooting frame", WF(atkstate), FT_FRAME},
    {"Firing frame", WF(flashstate), FT_FRAME},
    {nullptr, 0, 0},
};

#undef MF
#undef SF
#undef WF

// Checks a value against its field type; prints the warning and returns
// false when it is refused. Flags come back masked.
static bool ValidateValue(const fieldreference_t *ref, int &value)
{
    // Format 6 and up may address the extended tables; older patches are held to the smaller base
    // limits.
    bool bex = Patch::patch_fmt >= 6;
    int shown = value;
    bool ok = true;

    // Negative values are refused for every type except plain numbers and flags, so the cases
    // below need only test the upper limit.
    if (ref->field_type != FT_ANY && ref->field_type != FT_BITS && value < 0)
        ok = false;

    switch (ref->field_type)
    {
    case FT_GTEQ1:
        ok = ok && value >= 1;
        break;
    case FT_FRAME:
        ok = ok && value <= (bex ? NUMSTATES_BEX : NUMSTATES_166) - 1;
        break;
    case FT_SOUND:
        ok = ok && value <= (bex ? NUMSFX_BEX : NUMSFX_166) - 1;
        break;
    case FT_SPRITE:
        ok = ok && value <= (bex ? NUMSPRITE_BEX : NUMSPRITE_166) - 1;
        break;
    case FT_SUBSPR:
        // Bit 15 is left out of the range check but stays in the stored value: 32773 is tested as
        // 5 and accepted, while 32 is refused. The warning shows the number without that bit.
        shown = value & ~32768;
        ok = ok && shown <= 31;
        break;
    case FT_AMMO:
        ok = ok && value <= 3;
        break;
    case FT_BITS:
        // Clears bits 6, 21, 28, 29 and 30. As value is a reference, the caller stores the masked
        // result; flags are never refused.
        value &= 0x8FDFFFBF;
        break;
    default:
        break;
    }

    if (!ok)
        PrintWarn("Line %d: bad value '%d' for %s\n", Patch::line_num, shown, ref->deh_name);
    return ok;
}

// Finds the key in the table; false when unknown. A known key's value is
// remembered for the cell of `row` when it passes the check.
static bool AlterOneField(const fieldreference_t *refs, const char *key, void *row, int value)
{
    for (; refs->deh_name; refs++)
    {
        if (StrCaseCmp(refs->deh_name, key) != 0)
            continue;

        // A refused value still returns true, because the result only tells whether the key is
        // known. The caller therefore prints no second warning, and still marks the object
        // although the cell keeps its value.
        if (ValidateValue(refs, value))
            Storage::RememberMod((int *)((char *)row + refs->offset), value);
        return true;
    }
    return false;
}

namespace Things
{
void AlterThing(int value)
{
    const char *key = Patch::line_buf;
    // Patches count things from 1 and the table from 0, so Thing 1 is row 0.
    int mt_num = Patch::active_obj - 1;
    DEH_ASSERT(0 <= mt_num && mt_num < NUMMOBJ_BEX);

    if (!AlterOneField(mobj_field, key, &mobjinfo[mt_num], value))
    {
        PrintWarn("UNKNOWN THING FIELD: %s\n", key);
        return;
    }
    MarkThing(mt_num);
}

void AlterBexBits(char *text)
{
    static const char *ignored[] = {"INFLOAT", "JUSTATTACKED", "JUSTHIT", "UNUSED1",
                                    "UNUSED2", "UNUSED3", "UNUSED4", nullptr};
    int mt_num = Patch::active_obj - 1;
    DEH_ASSERT(0 <= mt_num && mt_num < NUMMOBJ_BEX);

    // Starts from zero, so the line replaces the thing's whole flag set and does not add to it.
    // Unknown names are reported and contribute nothing; if no token is recognised, the flags
    // become 0.
    int bits = 0;
    // strtok writes terminators into text, so the caller's line is cut up afterwards. Runs of
    // separators count as one, which lets "SOLID + SHOOTABLE" yield two tokens.
    for (char *token = strtok(text, "+|, \t\f\r"); token; token = strtok(nullptr, "+|, \t\f\r"))
    {
        // A token starting with a digit is read as a number and may be mixed with names; both are
        // combined with OR.
        if (token[0] >= '0' && token[0] <= '9')
        {
            int number;
            if (Patch::ScanBits(token, &number))
                bits |= number;
            else
                PrintWarn("Line %d: unreadable BITS value: %s\n", Patch::line_num, token);
            continue;
        }

        int bit = FlagForBexName(token);
        if (bit != 0)
        {
            bits |= bit;
            continue;
        }

        // These names are accepted without a warning but set no bit.
        bool skip = false;
        for (int i = 0; ignored[i]; i++)
            if (StrCaseCmp(token, ignored[i]) == 0)
                skip = true;
        if (!skip)
            PrintWarn("Line %d: unknown BITS mnemonic: %s\n", Patch::line_num, token);
    }

    Storage::RememberMod(&mobjinfo[mt_num].flags, bits);
    MarkThing(mt_num);
}
}

namespace Frames
{
void AlterFrame(int value)
{
    const char *key = Patch::line_buf;
    // Frames are numbered from 0, so unlike things the number is used as the row directly.
    int st_num = Patch::active_obj;
    DEH_ASSERT(0 <= st_num && st_num < NUMSTATES_BEX);

    if (StrCaseCmp(key, "Action pointer") == 0)
    {
        PrintWarn("Line %d: raw Action pointer not supported.\n", Patch::line_num);
        return;
    }

    if (!AlterOneField(frame_field, key, &states[st_num], value))
    {
        PrintWarn("UNKNOWN FRAME FIELD: %s\n", key);
        return;
    }
    MarkState(st_num);
}

// Handles the older way of changing an action: the section names a pointer slot, pointerToFrame
// gives the state that owns it, and the value names the state whose action is copied.
void AlterPointer(int value)
{
    const char *key = Patch::line_buf;
    int ptr_num = Patch::active_obj;
    DEH_ASSERT(0 <= ptr_num && ptr_num < NUMPOINTERS_BEX);

    if (StrCaseCmp(key, "Codep Frame") != 0)
    {
        PrintWarn("UNKNOWN POINTER FIELD: %s\n", key);
        return;
    }

    // Checked here because value indexes the states table directly below, without passing through
    // ValidateValue.
    if (value < 0 || value >= NUMSTATES_BEX)
    {
        PrintWarn("Line %d: Illegal Codep frame number: %d\n", Patch::line_num, value);
        return;
    }

    // Reading happens before any change is applied, so the source state's
    // action is always its built-in one.
    int st_num = pointerToFrame[ptr_num];
    Storage::RememberMod(&states[st_num].action, states[value].action);
    MarkState(st_num);
}

void AlterBexCodePtr(const char *action_name)
{
    const char *key = Patch::line_buf;

    // The prefix is six characters including the space, so "FRAME 100" leaves "100" at key + 6.
    if (StrCaseCmpPartial(key, "FRAME ") != 0)
    {
        PrintWarn("Line %d: bad code pointer '%s' - must begin with FRAME.\n",
                  Patch::line_num, key);
        return;
    }

    int st_num;
    if (!Patch::ScanInt(key + 6, &st_num))
    {
        PrintWarn("Line %d: unreadable FRAME number: %s\n", Patch::line_num, key + 6);
        return;
    }
    if (st_num < 0 || st_num >= NUMSTATES_BEX)
    {
        PrintWarn("Line %d: illegal FRAME number: %d\n", Patch::line_num, st_num);
        return;
    }
    // Frame 0 is skipped without a message, even when the action name is unknown.
    if (st_num == 0)
        return;

    // A negative result means the name is unknown, so 0 remains usable as an action.
    int action = ActionForBexName(action_name);
    if (action < 0)
    {
        PrintWarn("Line %d: unknown action %s for CODEPTR.\n", Patch::line_num, action_name);
        return;
    }

    Storage::RememberMod(&states[st_num].action, action);
    MarkState(st_num);
}
}

namespace Weapons
{
void AlterWeapon(int value)
{
    const char *key = Patch::line_buf;
    int wp_num = Patch::active_obj;
    DEH_ASSERT(0 <= wp_num && wp_num < NUMWEAPONS);

    if (!AlterOneField(weapon_field, key, &weapon_info[wp_num], value))
    {
        PrintWarn("UNKNOWN WEAPON FIELD: %s\n", key);
        return;
    }
    MarkWeapon(wp_num);
}
}

namespace Ammo
{
// The two fields live in separate arrays indexed by ammo type, not in one row, so a cell is chosen
// by hand and the field table is not used.
void AlterAmmo(int value)
{
    const char *key = Patch::line_buf;
    int ammo_type = Patch::active_obj;
    DEH_ASSERT(0 <= ammo_type && ammo_type < NUMAMMO);

    int *cell;
    if (StrCaseCmp(key, "Max ammo") == 0)
        cell = &plr_max[ammo_type];
    else if (StrCaseCmp(key, "Per ammo") == 0)
        cell = &pickups[ammo_type];
    else
    {
        PrintWarn("UNKNOWN AMMO FIELD: %s\n", key);
        return;
    }

    // Negative amounts are dropped, leaving the ammo unmarked, while amounts that are too large
    // are lowered and kept: 25000 becomes 10000.
    if (value < 0)
    {
        PrintWarn("Bad value '%d' for AMMO field: %s\n", value, key);
        return;
    }
    if (value > 10000)
        value = 10000;

    Storage::RememberMod(cell, value);
    MarkAmmo(ammo_type);
}
}

namespace Sounds
{
void AlterSound(int value)
{
    const char *key = Patch::line_buf;
    int snd_num = Patch::active_obj;
    DEH_ASSERT(0 <= snd_num && snd_num < NUMSFX_BEX);

    // Matched by prefix, so numbered variants of these keys are skipped silently too.
    if (StrCaseCmpPartial(key, "Zero") == 0 || StrCaseCmpPartial(key, "Neg. One") == 0)
        return;

    if (StrCaseCmp(key, "Offset") == 0)
    {
        PrintWarn("Line %d: raw sound Offset not supported.\n", Patch::line_num);
        return;
    }

    if (StrCaseCmp(key, "Value") != 0)
    {
        PrintWarn("UNKNOWN SOUND FIELD: %s\n", key);
        return;
    }

    // Unlike a negative ammo amount, a negative priority is still stored, as 0, and the sound is
    // marked.
    if (value < 0)
    {
        PrintWarn("Line %d: bad sound priority value: %d.\n", Patch::line_num, value);
        value = 0;
    }

    Storage::RememberMod(&S_sfx[snd_num].priority, value);
    MarkSound(snd_num);
}
}

namespace Misc
{
struct misc_info_t
{
    const char *deh_name;
    int minimum;
    // Null for a field that is recognised but cannot be converted; it gets a milder message than
    // an unknown key.
    int *target;
    int mark[4]; // things to mark, -1 ends
};

static const misc_info_t misc_info[] = {
    {"Initial Bullets", 0, &init_ammo, {0, -1}},
    {"Max Health", 1, &max_health, {45, -1}},
    {"Max Armor", 1, &max_armour, {43, 44, 46, 62}},
    {"Green Armor Class", 0, &green_armour_class, {43, -1}},
    {"Blue Armor Class", 0, &blue_armour_class, {44, -1}},
    {"Max Soulsphere", 1, &soul_limit, {55, -1}},
    {"Soulsphere Health", 1, &soul_health, {55, -1}},
    {"Megasphere Health", 1, &mega_health, {62, -1}},
    // Values the converted definitions have no place for.
    {"God Mode Health", 0, nullptr, {-1}},
    {"QUIB Armor", 0, nullptr, {-1}},
    {"QUIB Armor Class", 0, nullptr, {-1}},
    {"WBRUM Armor", 0, nullptr, {-1}},
    {"WBRUM Armor Class", 0, nullptr, {-1}},
    // The same four as real patches spell them.
    {"IDFA Armor", 0, nullptr, {-1}},
    {"IDFA Armor Class", 0, nullptr, {-1}},
    {"IDKFA Armor", 0, nullptr, {-1}},
    {"IDKFA Armor Class", 0, nullptr, {-1}},
    {nullptr, 0, nullptr, {-1}},
};

// Three keys are handled separately because they need their own value checks or mark something
// other than a fixed list of things. The rest go through misc_info.
void AlterMisc(int value)
{
    const char *key = Patch::line_buf;

    if (StrCaseCmp(key, "Initial Health") == 0)
    {
        if (value <= 0)
        {
            PrintWarn("Bad value '%d' for MISC field: %s\n", value, key);
            return;
        }
        // This is the same cell that "Hit points" changes in the player's Thing section.
        Storage::RememberMod(&mobjinfo[MT_PLAYER].spawnhealth, value);
        Things::MarkThing(MT_PLAYER);
        return;
    }

    if (StrCaseCmp(key, "BFG Cells/Shot") == 0)
    {
        if (value <= 0)
        {
            PrintWarn("Bad value '%d' for MISC field: %s\n", value, key);
            return;
        }
        Storage::RememberMod(&bfg_cells_per_shot, value);
        Weapons::MarkWeapon(6);
        return;
    }

    if (StrCaseCmp(key, "Monsters Infight") == 0)
    {
        // Only the two values 221 and 202 are accepted; others are refused, not adjusted.
        if (value != 221 && value != 202)
        {
            PrintWarn("Bad value '%d' for MISC field: %s\n", value, key);
            return;
        }
        Storage::RememberMod(&monster_infight, value);

        // Turning infighting on affects every monster's definition, so all of them are marked. The
        // value 202 is remembered without marking anything. The loop starts at 1 and so passes
        // over row 0.
        if (value == 221)
            for (int i = 1; i < NUMMOBJ_BEX; i++)
                if (Things::CheckIsMonster(&mobjinfo[i], i, 0, false))
                    Things::MarkThing(i);
        return;
    }

    for (const misc_info_t *info = misc_info; info->deh_name; info++)
    {
        if (StrCaseCmp(key, info->deh_name) != 0)
            continue;

        if (!info->target)
        {
            PrintWarn("Ignoring MISC field: %s\n", key);
            return;
        }

        // Too small a value is raised and still stored: "Max Health" of 0 is reported and becomes
        // 1. The separately handled keys above reject theirs instead.
        if (value < info->minimum)
        {
            PrintWarn("Bad value '%d' for MISC field: %s\n", value, key);
            value = info->minimum;
        }
        Storage::RememberMod(info->target, value);

        // The limit of 4 is needed because "Max Armor" fills all four places and has no -1 to stop
        // at.
        for (int j = 0; j < 4 && info->mark[j] >= 0; j++)
            Things::MarkThing(info->mark[j]);
        return;
    }

    PrintWarn("UNKNOWN MISC FIELD: %s\n", key);
}
}
}
