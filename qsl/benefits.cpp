// Benefits, pick-up effects and conditions: their keyword tables, the
// parsers of their "NAME(AMOUNT:LIMIT)" text forms, and the chains that
// thing definitions and scripts own.
#include "qsl/benefits.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "qsl/main.h"
#include "qsl/things.h"
#include "qsl/weapons.h"

// Parses short text values into linked records for what a pick-up gives, what it does besides, and
// what a condition tests. The three parsers share SplitValue, which separates the name from the
// bracketed part and reads up to two numbers, and then match the name against keyword tables and
// the weapon list. Benefits and effects are added to a chain the caller passes in, while a
// condition fills one record. Weapons must be defined before text that names them is parsed, as
// the lookup happens at once. The chain functions at the end copy and free the results.
const specflags_t keytype_names[] = {
    { "BLUECARD", 0x1, false },        { "YELLOWCARD", 0x2, false },
    { "REDCARD", 0x4, false },         { "GREENCARD", 0x8, false },
    { "BLUESKULL", 0x10, false },      { "YELLOWSKULL", 0x20, false },
    { "REDSKULL", 0x40, false },       { "GREENSKULL", 0x80, false },
    { "GOLD_KEY", 0x100, false },      { "SILVER_KEY", 0x200, false },
    { "BRASS_KEY", 0x400, false },     { "COPPER_KEY", 0x800, false },
    { "STEEL_KEY", 0x1000, false },    { "WOODEN_KEY", 0x2000, false },
    { "FIRE_KEY", 0x4000, false },     { "WATER_KEY", 0x8000, false },
    { "KEY_BLUECARD", 0x1, false },    { "KEY_YELLOWCARD", 0x2, false },
    { "KEY_REDCARD", 0x4, false },     { "KEY_GREENCARD", 0x8, false },
    { "KEY_BLUESKULL", 0x10, false },  { "KEY_YELLOWSKULL", 0x20, false },
    { "KEY_REDSKULL", 0x40, false },   { "KEY_GREENSKULL", 0x80, false },
    { nullptr, 0, false },
};

// Type 0 is special to TryArmour, which gives it a lower default limit than the others.
const specflags_t armourtype_names[] = {
    { "GREEN_ARMOUR", 0, false }, { "BLUE_ARMOUR", 1, false },   { "PURPLE_ARMOUR", 2, false },
    { "YELLOW_ARMOUR", 3, false }, { "RED_ARMOUR", 4, false },   { nullptr, 0, false },
};

// Both berserk names map to 1, which must stay equal to POWER_BERSERK. TryPower compares the text
// again to tell them apart.
const specflags_t powertype_names[] = {
    { "POWERUP_INVULNERABLE", 0, false }, { "POWERUP_BARE_BERSERK", 1, false },
    { "POWERUP_BERSERK", 1, false },      { "POWERUP_PARTINVIS", 2, false },
    { "POWERUP_ACIDSUIT", 3, false },     { "POWERUP_AUTOMAP", 4, false },
    { "POWERUP_LIGHTGOGGLES", 5, false }, { "POWERUP_JETPACK", 6, false },
    { "POWERUP_NIGHTVISION", 7, false },  { "POWERUP_SCUBA", 8, false },
    { nullptr, 0, false },
};

// The numbers are condition types themselves, stored directly in the type of the check with no
// sub-type.
const specflags_t simplecond_names[] = {
    { "JUMPING", COND_JUMPING, false },     { "CROUCHING", COND_CROUCHING, false },
    { "SWIMMING", COND_SWIMMING, false },   { "ATTACKING", COND_ATTACKING, false },
    { "RAMPAGING", COND_RAMPAGING, false }, { "USING", COND_USING, false },
    { "ACTION1", COND_ACTION1, false },     { "ACTION2", COND_ACTION2, false },
    { "WALKING", COND_WALKING, false },     { nullptr, 0, false },
};

constexpr int POWER_BERSERK = 1;
// Stands in for both the amount and the limit of a power when the text leaves them out.
constexpr float POWER_FOR_EVER = 999999.0f;

pickup_effect_c::pickup_effect_c(pickup_effect_type_e type, int sub, int slot, float time)
    : next(nullptr), type(type), slot(slot), time(time)
{
    this->sub.type = sub;
}

// Here sub holds a weapon pointer, while the other constructor stores a number in it, so a reader
// must look at the type of the effect before using sub.
pickup_effect_c::pickup_effect_c(pickup_effect_type_e type, weapondef_c *weap, int slot,
                                 float time)
    : next(nullptr), type(type), slot(slot), time(time)
{
    sub.weap = weap;
}

//
// The common text form
//

namespace
{
// "NAME" or "NAME(ARGS)", with the numbers that ARGS holds.
struct split_value_s
{
    std::string name;
    std::string args;
    // Tells a name without brackets from one whose brackets are empty; callers reject the second.
    bool has_args = false;
    int count = 0;  // numbers read from ARGS: 0, 1 or 2
    float num[2] = { 0, 0 };
};
}

// Splits `value`; false, after the `malformed` warning, when the brackets
// do not enclose the end of the text. NAME and ARGS keep at most
// `limit` - 1 characters.
static bool SplitValue(const char *value, split_value_s &out, size_t limit, const char *malformed)
{
    size_t length = strlen(value);
    const char *open = strchr(value, '(');

    // The shortest accepted form with brackets has four characters, such as "A(1)". The closing
    // bracket must be the very last character, so trailing blanks are malformed too.
    if (open && (length < 4 || value[length - 1] != ')'))
    {
        QSL_WarnError(malformed, value);
        return false;
    }

    if (!open)
        out.name = value;
    else
    {
        // "HEALTH(25:100)" gives the name "HEALTH" and the arguments "25:100".
        out.name.assign(value, open);
        out.args.assign(open + 1, value + length - 1);
        out.has_args = true;
    }
    if (out.name.size() >= limit)
        out.name.resize(limit - 1);
    if (out.args.size() >= limit)
        out.args.resize(limit - 1);

    if (out.has_args)
    {
        // Numbers that are not finite count as not given.
        int got = sscanf(out.args.c_str(), " %f : %f ", &out.num[0], &out.num[1]);
        // Counts from the front and stops at the first number that is not finite: "25:100" gives
        // 2, "25" gives 1, and "FIST" or "nan:5" gives 0. An empty text makes sscanf return a
        // negative result, which also ends as 0.
        out.count = 0;
        while (out.count < got && std::isfinite(out.num[out.count]))
            out.count++;
        // Clears whatever was not counted, so callers that read a number without checking the
        // count see 0 and not a leftover infinity.
        for (int i = out.count; i < 2; i++)
            out.num[i] = 0;
    }
    return true;
}

// The value is meant to be used after a true result; callers leave it uninitialised before the
// call.
static bool Matches(const std::string &name, const specflags_t *table, int *value)
{
    return QSL_MainCheckSpecialFlag(name.c_str(), table, value, false, false) != CHKF_UNKNOWN;
}

//
// Benefits
//

namespace
{
// The search ends on TRY_ACCEPTED alone. The other two results both move on to the next kind and
// differ in whether a message was already given.
enum try_result_e
{
    TRY_NOT_MINE,
    TRY_WARNED,
    TRY_ACCEPTED
};
}

// Each kind of benefit fills `b` when it takes the name without a warning;
// a warning does not end the search, so the next kind still tries.
typedef try_result_e (*benefit_kind_t)(const split_value_s &v, benefit_s &b);

// The amount every kind but weapons, keys and powers must be given.
static bool HasAmount(const split_value_s &v, const char *what)
{
    if (v.count >= 1)
        return true;
    QSL_WarnError("%s benefit used, but amount is missing.\n", what);
    return false;
}

// An ammunition type that can be given, or a warning.
static bool GivenAmmo(const split_value_s &v, const char *what, int type)
{
    if (type != AM_DontCare)
        return true;
    QSL_WarnError("Illegal %s benefit: %s\n", what, v.name.c_str());
    return false;
}

static try_result_e TryAmmo(const split_value_s &v, benefit_s &b)
{
    int type;
    if (!Matches(v.name, ammo_types, &type))
        return TRY_NOT_MINE;
    if (!GivenAmmo(v, "ammo", type) || !HasAmount(v, "Ammo"))
        return TRY_WARNED;

    b.type = BENEFIT_AMMO;
    b.sub.type = type;
    b.amount = v.num[0];
    // Without a limit, the amount serves as its own limit: 10 gives a limit of 10, and 10:50 gives
    // 50.
    b.limit = v.count == 2 ? v.num[1] : v.num[0];
    return TRY_ACCEPTED;
}

static try_result_e TryAmmoLimit(const split_value_s &v, benefit_s &b)
{
    size_t length = v.name.size();
    // The suffix is six characters long, and at least one more must precede it to leave a name for
    // the ammunition table.
    if (length <= 6 || QSL_CompareName(v.name.c_str() + length - 6, ".LIMIT") != 0)
        return TRY_NOT_MINE;

    int type;
    if (!Matches(v.name.substr(0, length - 6), ammo_types, &type))
        return TRY_NOT_MINE;
    if (!GivenAmmo(v, "ammolimit", type) || !HasAmount(v, "AmmoLimit"))
        return TRY_WARNED;
    // The amount is itself the change to a limit, so a second number is refused.
    if (v.count == 2)
    {
        QSL_WarnError("AmmoLimit benefit cannot have a limit value.\n");
        return TRY_WARNED;
    }

    b.type = BENEFIT_AMMOLIMIT;
    b.sub.type = type;
    b.amount = v.num[0];
    b.limit = 0;
    return TRY_ACCEPTED;
}

// Weapons and keys are had or not: an amount of 1 gives, 0 takes away.
static try_result_e HadOrNot(const split_value_s &v, benefit_s &b, const char *what)
{
    // No number means give. The two exact comparisons below are sound because 0 and 1 have exact
    // float values.
    b.amount = v.count >= 1 ? v.num[0] : 1.0f;
    b.limit = 1.0f;
    if (b.amount != 0.0f && b.amount != 1.0f)
    {
        QSL_WarnError("%s benefit used, bad amount value: %1.1f\n", what, b.amount);
        return TRY_WARNED;
    }
    if (v.count == 2)
    {
        QSL_WarnError("%s benefit cannot have a limit value.\n", what);
        return TRY_WARNED;
    }
    return TRY_ACCEPTED;
}

static try_result_e TryWeapon(const split_value_s &v, benefit_s &b)
{
    int index = weapondefs.FindFirst(v.name.c_str(), 0);
    if (index < 0)
        return TRY_NOT_MINE;
    // The record is filled before the amount is checked. That does no harm on a warning, since the
    // caller then discards it.
    b.type = BENEFIT_WEAPON;
    b.sub.weap = weapondefs[index];
    return HadOrNot(v, b, "Weapon");
}

static try_result_e TryKey(const split_value_s &v, benefit_s &b)
{
    int bits;
    if (!Matches(v.name, keytype_names, &bits))
        return TRY_NOT_MINE;
    b.type = BENEFIT_KEY;
    // Holds a key bit and not an index, so the "KEY_" spelling of a name gives the same sub-type
    // as the short one.
    b.sub.type = bits;
    return HadOrNot(v, b, "Key");
}

static try_result_e TryHealth(const split_value_s &v, benefit_s &b)
{
    if (QSL_CompareName(v.name.c_str(), "HEALTH") != 0)
        return TRY_NOT_MINE;
    if (!HasAmount(v, "Health"))
        return TRY_WARNED;

    b.type = BENEFIT_HEALTH;
    b.sub.type = 0;
    b.amount = v.num[0];
    // "HEALTH(25)" is limited to 100, while "HEALTH(25:200)" raises the limit to 200.
    b.limit = v.count == 2 ? v.num[1] : 100.0f;
    return TRY_ACCEPTED;
}

static try_result_e TryArmour(const split_value_s &v, benefit_s &b)
{
    int type;
    if (!Matches(v.name, armourtype_names, &type))
        return TRY_NOT_MINE;
    if (!HasAmount(v, "Armour"))
        return TRY_WARNED;

    b.type = BENEFIT_ARMOUR;
    b.sub.type = type;
    b.amount = v.num[0];
    // Without a limit, green armour stops at 100 and the other types at 200.
    b.limit = v.count == 2 ? v.num[1] : (type == 0 ? 100.0f : 200.0f);
    return TRY_ACCEPTED;
}

// Walks the links rather than the records, so an empty chain needs no special case and effects
// keep the order in which they were read.
static void AppendEffect(pickup_effect_c **chain, pickup_effect_c *fx)
{
    while (*chain)
        chain = &(*chain)->next;
    *chain = fx;
}

static try_result_e TryPower(const split_value_s &v, benefit_s &b)
{
    int power;
    if (!Matches(v.name, powertype_names, &power))
        return TRY_NOT_MINE;
    b.type = BENEFIT_POWERUP;
    b.sub.type = power;
    b.amount = v.count >= 1 ? v.num[0] : POWER_FOR_EVER;
    b.limit = v.count == 2 ? v.num[1] : POWER_FOR_EVER;

    // The full berserk of a pick-up also puts the fist in the player's hand
    // and keeps the power after its time runs out.
    weapondef_c *fist = weapondefs.Lookup("FIST");
    // The effects are hung on the thing being read, not on the benefit chain of the caller, so
    // without a current thing they are skipped. POWERUP_BARE_BERSERK gives the same power without
    // them.
    if (dynamic_mobj && fist && QSL_CompareName(v.name.c_str(), "POWERUP_BERSERK") == 0)
    {
        AppendEffect(&dynamic_mobj->pickup_effects,
                     new pickup_effect_c(PICKUP_FX_SWITCH_WEAPON, fist, 0, 0));
        AppendEffect(&dynamic_mobj->pickup_effects,
                     new pickup_effect_c(PICKUP_FX_KEEP_POWERUP, POWER_BERSERK, 0, 0));
    }
    return TRY_ACCEPTED;
}

// The order decides between names that several kinds would take: the first to accept wins, so a
// weapon named like a key is read as the weapon.
static const benefit_kind_t benefit_kinds[] = {
    TryAmmo, TryAmmoLimit, TryWeapon, TryKey, TryHealth, TryArmour, TryPower,
};

// A benefit of the same type and sub-type is overwritten; weapons always
// add a new record.
static void StoreBenefit(benefit_s **chain, const benefit_s &b)
{
    for (; *chain; chain = &(*chain)->next)
    {
        benefit_s *cur = *chain;
        // Weapons are excluded before the sub-types are compared, because their sub holds a
        // pointer. For the rest, "HEALTH(10)" followed by "HEALTH(25:200)" leaves one record with
        // 25 and 200, in its original place.
        if (cur->type == b.type && cur->type != BENEFIT_WEAPON && cur->sub.type == b.sub.type)
        {
            cur->amount = b.amount;
            cur->limit = b.limit;
            return;
        }
    }
    *chain = new benefit_s(b);
    (*chain)->next = nullptr;
}

// Limits on the name and on the arguments separately; longer text is cut without a message, here
// to 199 characters.
constexpr size_t BENEFIT_TEXT_LIMIT = 200;
constexpr size_t CONDITION_TEXT_LIMIT = 100;

// Splits a benefit or pick-up effect; false, after a warning, when the
// text is malformed or its brackets are empty.
static bool SplitBenefit(const char *value, split_value_s &v)
{
    if (!SplitValue(value, v, BENEFIT_TEXT_LIMIT, "Malformed benefit string: %s\n"))
        return false;
    if (v.has_args && v.args.empty())
    {
        QSL_WarnError("Bad value in benefit string: %s\n", value);
        return false;
    }
    return true;
}

void QSL_MobjGetBenefit(const char *value, void *chain)
{
    PLIB_ASSERT(value && chain);

    split_value_s v;
    if (!SplitBenefit(value, v))
        return;

    for (benefit_kind_t kind : benefit_kinds)
    {
        // A fresh record for each kind, so that values left by one that warned do not reach the
        // next.
        benefit_s b = {};
        if (kind(v, b) == TRY_ACCEPTED)
        {
            StoreBenefit((benefit_s **)chain, b);
            return;
        }
    }
    // Also reached when a kind knew the name but warned, so "HEALTH" without an amount draws two
    // messages.
    QSL_WarnError("Unknown/Malformed benefit type: %s\n", v.name.c_str());
}

//
// Pick-up effects
//

namespace
{
// What an effect's parser gets: -1 values when ARGS is a word.
struct effect_args_s
{
    int count;
    float num[2];
    // Refers to the text held by the caller, so a parser must copy what it wants to keep beyond
    // the call.
    const std::string &word;
};
}

typedef pickup_effect_c *(*effect_parser_t)(const effect_args_s &a);

// Held to the int range first, so that a huge number still reads as a bad
// slot.
static int FxSlot(float number, const char *message)
{
    // Converting a float outside the int range is undefined in C++, hence the tests before the
    // cast. Both bounds are powers of two and exact as floats.
    int slot = number >= 2147483648.0f ? INT_MAX
               : number <= -2147483648.0f ? INT_MIN
                                          : (int)number;
    if (slot < 0 || slot >= NUMFXSLOTS)
        QSL_Error(message, slot);
    return slot;
}

static pickup_effect_c *BA_ParseScreenEffect(const effect_args_s &a)
{
    int slot = FxSlot(a.num[0], "SCREEN_EFFECT: bad FX slot #%d\n");
    // A missing time reads as 0 and so is caught here as well.
    if (a.num[1] <= 0)
        QSL_Error("SCREEN_EFFECT: bad time value: %1.2f\n", a.num[1]);
    return new pickup_effect_c(PICKUP_FX_SCREEN, 0, slot, a.num[1]);
}

static pickup_effect_c *BA_ParseSwitchWeapon(const effect_args_s &a)
{
    // A count of -1 means that the brackets held a word; a bare name or a number is refused.
    if (a.count != -1)
        QSL_Error("SWITCH_WEAPON: missing weapon name !\n");

    // An unknown weapon would leave the effect with nothing to switch to.
    weapondef_c *weap = weapondefs.Lookup(a.word.c_str());
    if (!weap)
    {
        QSL_WarnError("SWITCH_WEAPON: unknown weapon '%s'\n", a.word.c_str());
        return nullptr;
    }
    return new pickup_effect_c(PICKUP_FX_SWITCH_WEAPON, weap, 0, 0);
}

static pickup_effect_c *BA_ParseKeepPowerup(const effect_args_s &a)
{
    if (a.count != -1)
        QSL_Error("KEEP_POWERUP: missing powerup name !\n");
    // The word must be "BERSERK", without the "POWERUP_" prefix that benefits use.
    if (QSL_CompareName(a.word.c_str(), "BERSERK") != 0)
        QSL_Error("KEEP_POWERUP: %s is not supported\n", a.word.c_str());
    return new pickup_effect_c(PICKUP_FX_KEEP_POWERUP, POWER_BERSERK, 0, 0);
}

struct pick_fx_parser_s
{
    const char *name;
    effect_parser_t parser;
};

static const pick_fx_parser_s pick_fx_parsers[] = {
    { "SCREEN_EFFECT", BA_ParseScreenEffect },
    { "SWITCH_WEAPON", BA_ParseSwitchWeapon },
    { "KEEP_POWERUP", BA_ParseKeepPowerup },
};

void QSL_MobjGetPickupEffect(const char *value, void *chain)
{
    PLIB_ASSERT(value && chain);

    split_value_s v;
    if (!SplitBenefit(value, v))
        return;

    // "SWITCH_WEAPON(FIST)" becomes -1 with the word "FIST", while a bare "SWITCH_WEAPON" stays 0.
    // That lets a parser tell a word from nothing at all.
    int count = (v.has_args && v.count == 0) ? -1 : v.count;
    effect_args_s a = { count, { v.num[0], v.num[1] }, v.args };

    pickup_effect_c *fx = nullptr;
    int power;
    bool known = false;
    for (const pick_fx_parser_s &row : pick_fx_parsers)
    {
        if (QSL_CompareName(v.name.c_str(), row.name) == 0)
        {
            fx = row.parser(a);
            known = true;
            break;
        }
    }
    // Power names are tried after the table. Without a number the slot is 0, because SplitValue
    // leaves its numbers cleared.
    if (!known && Matches(v.name, powertype_names, &power))
    {
        int slot = FxSlot(a.num[0], "POWERUP_EFFECT: bad FX slot #%d\n");
        fx = new pickup_effect_c(PICKUP_FX_POWERUP, power, slot, 0);
        known = true;
    }
    if (!known)
        QSL_Error("Unknown/Malformed benefit effect: %s\n", v.name.c_str());

    // Null when SWITCH_WEAPON named an unknown weapon; the chain then stays as it was.
    if (fx)
        AppendEffect((pickup_effect_c **)chain, fx);
}

//
// Conditions
//

bool QSL_MainParseCondition(const char *text, condition_check_s *check)
{
    PLIB_ASSERT(text && check);

    // Set before any check can fail, so the record has definite values even when the result is
    // false. The amount of 1 is what a condition without a number tests against.
    check->negate = false;
    check->type = COND_NONE;
    check->sub.type = 0;
    check->amount = 1.0f;

    static const char malformed[] = "Malformed condition string: %s\n";
    // SplitValue looks for an opening bracket only, so an empty name and a closing bracket on its
    // own have to be caught here.
    if (text[0] == '(' || (!strchr(text, '(') && strchr(text, ')')))
    {
        QSL_WarnError(malformed, text);
        return false;
    }

    split_value_s v;
    if (!SplitValue(text, v, CONDITION_TEXT_LIMIT, malformed))
        return false;
    if (v.has_args && v.args.empty())
    {
        QSL_WarnError(malformed, text);
        return false;
    }

    // Removed before the lookups, because the tables hold plain names: "NOT_JUMPING" becomes
    // "JUMPING" with negate set. One prefix is taken off, in upper or lower case.
    if (strncasecmp(v.name.c_str(), "NOT_", 4) == 0)
    {
        check->negate = true;
        v.name.erase(0, 4);
    }
    const char *name = v.name.c_str();
    bool given = v.count >= 1;

    int value;
    if (Matches(v.name, ammo_types, &value))
    {
        // The wildcard type cannot be tested for. After the warning the name still goes through
        // the remaining kinds.
        if (value == AM_DontCare)
            QSL_WarnError("Illegal ammo in condition: %s\n", text);
        else
        {
            check->type = COND_AMMO;
            check->sub.type = value;
            if (given)
                check->amount = v.num[0];
            return true;
        }
    }

    int index = weapondefs.FindFirst(name, 0);
    if (index >= 0)
    {
        check->type = COND_WEAPON;
        check->sub.weap = weapondefs[index];
        // Bracketed numbers are ignored for weapons, as they are for keys and simple conditions;
        // the amount stays 1.
        return true;
    }

    if (Matches(v.name, keytype_names, &value))
    {
        check->type = COND_KEY;
        check->sub.type = value;
        return true;
    }

    if (QSL_CompareName(name, "HEALTH") == 0)
    {
        check->type = COND_HEALTH;
        if (given)
            check->amount = v.num[0];
        return true;
    }

    // The general name is tested first and the table is then not searched, which leaves `value`
    // unset; COND_ANY_ARMOUR is stored in that case.
    bool any_armour = QSL_CompareName(name, "ARMOUR") == 0;
    if (any_armour || Matches(v.name, armourtype_names, &value))
    {
        check->type = COND_ARMOUR;
        check->sub.type = any_armour ? COND_ANY_ARMOUR : value;
        if (given)
            check->amount = v.num[0];
        return true;
    }

    // "POWERUP_SCUBA(10)" tests for 10 * 35 = 350 tics. Without a number the amount stays at 1,
    // which is a single tic and not a second.
    if (Matches(v.name, powertype_names, &value))
    {
        check->type = COND_POWERUP;
        check->sub.type = value;
        // Given in seconds, tested in tics.
        if (given)
            check->amount = v.num[0] * 35.0f;
        return true;
    }

    if (Matches(v.name, simplecond_names, &value))
    {
        check->type = value;
        return true;
    }

    QSL_WarnError("Unknown/Malformed condition type: %s\n", name);
    return false;
}

//
// Chains
//

template <class T>
static T *CopyChain(const T *chain)
{
    // Copies record by record through the address of the last link, which keeps the order and
    // returns null for an empty chain. Each copied link is cut at once, since it would otherwise
    // lead back into the source. Weapon pointers inside the records are shared with the source.
    T *head = nullptr;
    T **tail = &head;
    for (; chain; chain = chain->next)
    {
        *tail = new T(*chain);
        (*tail)->next = nullptr;
        tail = &(*tail)->next;
    }
    return head;
}

template <class T>
static void FreeChain(T *chain)
{
    while (chain)
    {
        // Read before the delete, as the record cannot be touched afterwards.
        T *next = chain->next;
        delete chain;
        chain = next;
    }
}

// The copy shares no records with the source, so each chain must be freed separately, through
// QSL_FreeBenefits.
benefit_s *QSL_CopyBenefits(const benefit_s *chain)
{
    return CopyChain(chain);
}

void QSL_FreeBenefits(benefit_s *chain)
{
    FreeChain(chain);
}

pickup_effect_c *QSL_CopyPickupEffects(const pickup_effect_c *chain)
{
    return CopyChain(chain);
}

void QSL_FreePickupEffects(pickup_effect_c *chain)
{
    FreeChain(chain);
}
