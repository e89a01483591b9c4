// Attack definitions: the ATTACKS field, style and special tables, the entry
// life cycle with the implicit thing that thing fields build, and the
// clean-up that resolves the things an attack spawns.
#include "qsl/attacks.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "qsl/main.h"
#include "qsl/readers.h"
#include "qsl/sounds.h"
#include "qsl/things.h"

// Turns attack entries into records that point at the things they use. While an entry is read,
// dynamic_atk is the attack being filled and dynamic_mobj its implicit thing, if it has one;
// fields that the attack table does not take go to that thing. Finishing an entry checks it and
// derives the values that depend on several fields. Names of spawned things and puffs stay as text
// until the clean-up, which therefore has to run after the things have been read.
atkdef_container_c atkdefs;

// Set by AttackStartEntry and null again after AttackFinishEntry; the field handlers use it
// without a test.
static atkdef_c *dynamic_atk = nullptr;

// DAMAGE_RANGE and DAMAGE_MULTI of the entry being read; -1 when not given.
static float a_damage_range = -1;
// Kept outside the record because the two fields may come in either order; AttackFinishEntry
// combines them. A TEMPLATE field does not disturb them.
static float a_damage_multi = -1;

// The implicit things belong to their attacks for the whole run; one that
// its attack forgets on a redefinition stays alive for whoever holds it.
static std::vector<std::unique_ptr<mobjtype_c>> implicit_things;

// One bit per letter, counted from A as bit 0: B is 2, C is 4 and M is 4096.
constexpr int CLASS_B = 1 << ('B' - 'A');
constexpr int CLASS_C = 1 << ('C' - 'A');
constexpr int CLASS_M = 1 << ('M' - 'A');

//
// The record
//

atkdef_c::atkdef_c()
    : attackstyle(ATK_NONE), flags(0), initsound(nullptr), sound(nullptr), accuracy_slope(0),
      accuracy_angle(0), xoffset(0), yoffset(0), angle_offset(0), slope_offset(0),
      trace_angle(0x0C000000), assault_speed(0), height(0), range(0), count(0), tooclose(0),
      berserk_mul(1.0f), attack_class(0), spawn_state(0), notracechance(0), keepfirechance(0),
      implicit_thing(nullptr), spawned_thing(nullptr), spawn_limit(0), puff(nullptr)
{
    damage.Default(DAMAGE_DEFAULT_ATTACK);
}

atkdef_c::atkdef_c(const char *name) : atkdef_c()
{
    this->name = name;
}

void atkdef_c::Default()
{
    // The assignment replaces the whole record, name included, so the name is saved first. It also
    // drops the pointer to the implicit thing, and later thing fields then build a new one.
    std::string keep = name;
    *this = atkdef_c();
    name = keep;
}

// The implicit thing is copied as a pointer, which leaves both attacks sharing one thing. A caller
// that goes on to edit the thing must give the copy its own, as the TEMPLATE field does.
void atkdef_c::CopyDetail(const atkdef_c &src)
{
    std::string keep = name;
    *this = src;
    name = keep;
}

atkdef_c *atkdef_container_c::Lookup(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    int index = FindFirst(name, 0);
    return index >= 0 ? (*this)[index] : nullptr;
}

//
// Tables
//

static const char *const attack_class[NUMATKCLASS] = {
    "NONE",          "PROJECTILE", "SPAWNER", "TRIPLE_SPAWNER", "FIXED_SPREADER",
    "RANDOM_SPREADER", "SHOT",     "TRACKER", "CLOSECOMBAT",    "SHOOTTOSPOT",
    "SKULLFLY",      "SMARTPROJECTILE", "SPRAY",
};

// TRIGGER_LINES and TARGET name the opposite of their bits, AF_NOTRIGGERLINES and AF_NOTARGET,
// hence the true in the last column. NOAMMO has a row but no bit.
static const specflags_t attack_specials[] = {
    { "SMOKING_TRACER", AF_TRACESMOKE, false },
    { "KILL_FAILED_SPAWN", AF_KILLFAILED, false },
    { "REMOVE_FAILED_SPAWN", AF_KILLFAILED, true },
    { "PRESTEP_SPAWN", AF_PRESTEP, false },
    { "SPAWN_TELEFRAGS", AF_SPAWNTELEFRAGS, false },
    { "NEED_SIGHT", AF_NEEDSIGHT, false },
    { "FACE_TARGET", AF_FACETARGET, false },
    { "FORCE_AIM", AF_FORCEAIM, false },
    { "ANGLED_SPAWN", AF_ANGLEDSPAWN, false },
    { "PLAYER_ATTACK", AF_PLAYER, false },
    { "TRIGGER_LINES", AF_NOTRIGGERLINES, true },
    { "SILENT_TO_MONSTERS", AF_SILENTTOMON, false },
    { "TARGET", AF_NOTARGET, true },
    { "VAMPIRE", AF_VAMPIRE, false },
    { "NOAMMO", 0, false },
    { nullptr, 0, false },
};

static void QSL_AtkGetType(const char *value, void *destination)
{
    // The position in the table is the value stored, so the names must keep the order of
    // attackstyle_e: "SHOT" is at index 6, which is ATK_SHOT.
    for (int i = 0; i < NUMATKCLASS; i++)
    {
        if (QSL_CompareName(value, attack_class[i]) == 0)
        {
            *(int *)destination = i;
            return;
        }
    }
    QSL_WarnError("QSL_AtkGetType: No such attack type '%s'\n", value);
    *(int *)destination = ATK_SHOT;
}

static void QSL_AtkGetSpecial(const char *value, void *destination)
{
    QSL_MainGetFlags(value, destination, attack_specials,
                     "QSL_AtkGetSpecials: Unknown Attack Special: %s\n");
}

// Lets the plain DAMAGE field write the base value inside the nested damage record, which is one
// level deeper than a member of the attack itself.
static void *DamageValue(void *record)
{
    return &static_cast<atkdef_c *>(record)->damage.val;
}

#define A(member) QSL_FIELD(atkdef_c, member)

static const commandlist_s attack_commands[] = {
    { "*DAMAGE", nullptr, A(damage), damage_commands },
    { "ATTACKTYPE", QSL_AtkGetType, A(attackstyle), nullptr },
    { "ATTACK_SPECIAL", QSL_AtkGetSpecial, A(flags), nullptr },
    { "ACCURACY_SLOPE", QSL_MainGetSlope, A(accuracy_slope), nullptr },
    { "ACCURACY_ANGLE", QSL_MainGetAngle, A(accuracy_angle), nullptr },
    { "ATTACK_HEIGHT", QSL_MainGetFloat, A(height), nullptr },
    { "SHOTCOUNT", QSL_MainGetNumeric, A(count), nullptr },
    { "X_OFFSET", QSL_MainGetFloat, A(xoffset), nullptr },
    { "Y_OFFSET", QSL_MainGetFloat, A(yoffset), nullptr },
    { "ANGLE_OFFSET", QSL_MainGetAngle, A(angle_offset), nullptr },
    { "SLOPE_OFFSET", QSL_MainGetSlope, A(slope_offset), nullptr },
    { "ATTACKRANGE", QSL_MainGetFloat, A(range), nullptr },
    { "TOO_CLOSE_RANGE", QSL_MainGetNumeric, A(tooclose), nullptr },
    { "BERSERK_MULTIPLY", QSL_MainGetFloat, A(berserk_mul), nullptr },
    { "NO_TRACE_CHANCE", QSL_MainGetPercent, A(notracechance), nullptr },
    { "KEEP_FIRING_CHANCE", QSL_MainGetPercent, A(keepfirechance), nullptr },
    { "TRACE_ANGLE", QSL_MainGetAngle, A(trace_angle), nullptr },
    { "ASSAULT_SPEED", QSL_MainGetFloat, A(assault_speed), nullptr },
    { "ATTEMPT_SOUND", QSL_MainLookupSound, A(initsound), nullptr },
    { "ENGAGED_SOUND", QSL_MainLookupSound, A(sound), nullptr },
    { "SPAWNED_OBJECT", QSL_MainGetString, A(spawned_obj_name), nullptr },
    { "SPAWN_OBJECT_STATE", QSL_MainGetString, A(spawn_object_state), nullptr },
    { "SPAWN_LIMIT", QSL_MainGetNumeric, A(spawn_limit), nullptr },
    { "PUFF", QSL_MainGetString, A(puff_ref), nullptr },
    { "ATTACK_CLASS", QSL_MainGetBitSet, A(attack_class), nullptr },
    { "DAMAGE", QSL_MainGetFloat, DamageValue, nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

#undef A

//
// The entry life cycle
//

// A new thing of the current attack, made the thing being filled.
static mobjtype_c *CreateImplicitThing()
{
    constexpr int NAME_BUFFER = 256;
    constexpr int NAME_LIMIT = 254;

    char name[NAME_BUFFER];
    // At most 253 characters are kept, so after the "atk:" prefix a long attack name is cut to its
    // first 249.
    snprintf(name, NAME_LIMIT, "atk:%s", dynamic_atk->name.c_str());

    // The vector holds pointers, so its growth does not move the things and the raw pointers kept
    // by attacks stay valid.
    implicit_things.push_back(std::make_unique<mobjtype_c>(name));
    mobjtype_c *thing = implicit_things.back().get();
    thing->number = IMPLICIT_THING_NUMBER;

    dynamic_atk->implicit_thing = thing;
    dynamic_mobj = thing;
    QSL_StateBeginRange(thing->state_grp);
    return thing;
}

static void AttackStartEntry(const char *buffer, bool extend)
{
    std::string name = buffer ? buffer : "";
    if (name.empty())
    {
        QSL_WarnError("New attack entry is missing a name!\n");
        name = "ATTACK_WITH_NO_NAME";
    }

    // Cleared for each entry, so that neither a thing nor damage numbers from the previous attack
    // leak into this one.
    dynamic_mobj = nullptr;
    a_damage_range = -1;
    a_damage_multi = -1;

    int index = atkdefs.FindFirst(name.c_str(), 0);
    if (index >= 0)
    {
        dynamic_atk = atkdefs[index];
        if (extend)
        {
            // An extended attack goes on filling the thing it already has, and its new states need
            // a range of their own.
            dynamic_mobj = dynamic_atk->implicit_thing;
            if (dynamic_mobj)
                QSL_StateBeginRange(dynamic_mobj->state_grp);
        }
        else
            dynamic_atk->Default();
        return;
    }

    if (extend)
        QSL_Error("Unknown attack to extend: %s\n", name.c_str());
    dynamic_atk = atkdefs.Append(new atkdef_c(name.c_str()));
}

// A number that is not finite counts as none given.
static float DecimalValue(const char *text)
{
    float value;
    return QSL_ReadFloat(text, &value) ? value : 0;
}

static void AttackParseField(const char *field, const char *contents, int index, bool is_last)
{
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        int other = contents[0] ? atkdefs.FindFirst(contents, 0) : -1;
        // Refuses an empty name, an unknown one and the entry itself.
        if (other < 0 || atkdefs[other] == dynamic_atk)
            QSL_Error("Unknown attack template: '%s'\n", contents);

        atkdef_c *templ = atkdefs[other];
        // Overwrites the fields read so far, so TEMPLATE belongs at the start of an entry.
        dynamic_atk->CopyDetail(*templ);

        // The copied pointer is the template's own thing. It is dropped before anything is
        // written, and a fresh thing takes a copy of the contents, so later fields cannot alter
        // the template.
        dynamic_atk->implicit_thing = nullptr;
        dynamic_mobj = nullptr;
        if (templ->implicit_thing)
        {
            mobjtype_c *thing = CreateImplicitThing();
            thing->CopyDetail(*templ->implicit_thing);
            // The copy replaced the ranges, so the entry's own states open
            // a range after those of the template.
            QSL_StateBeginRange(thing->state_grp);
        }
        return;
    }

    if (QSL_CompareName(field, "DAMAGE_RANGE") == 0)
    {
        a_damage_range = DecimalValue(contents);
        return;
    }
    if (QSL_CompareName(field, "DAMAGE_MULTI") == 0)
    {
        a_damage_multi = DecimalValue(contents);
        return;
    }

    // The attack table has first claim on a field name; what it does not know is taken to be a
    // field of the implicit thing.
    if (QSL_MainParseField(attack_commands, field, contents, dynamic_atk))
        return;

    // Made on the first thing field, so an attack without such fields keeps a null pointer.
    // AttackFinishEntry relies on that when it chooses the attack class.
    if (!dynamic_atk->implicit_thing)
        CreateImplicitThing();
    ThingParseField(field, contents, index, is_last);
}

static void AttackFinishEntry()
{
    atkdef_c *a = dynamic_atk;
    mobjtype_c *thing = a->implicit_thing;

    if (thing)
    {
        QSL_StateFinishRange(thing->state_grp);

        if (thing->explode_damage.val < 0)
            QSL_WarnError("Bad EXPLODE_DAMAGE.VAL value %f in QSL.\n", thing->explode_damage.val);
        if (thing->explode_radius < 0)
            QSL_WarnError("Bad EXPLODE_RADIUS value %f in QSL.\n", thing->explode_radius);
        // The cast turns a negative number into a huge one, so one comparison covers both ends of
        // 0 to 9.
        if ((unsigned)thing->model_skin > 9)
            QSL_Error("Bad MODEL_SKIN value %d in QSL (must be 0-9).\n", thing->model_skin);
        if (thing->dlight[0].radius > 512)
            QSL_Warning("DLIGHT RADIUS value %1.1f too large (over 512).\n",
                        thing->dlight[0].radius);
    }

    if (a->damage.val < 0)
        QSL_WarnError("Bad DAMAGE.VAL value %f in QSL.\n", a->damage.val);

    // Zero means that no class was given. An implicit thing decides first, before the style is
    // looked at: a close-combat attack with thing fields gets CLASS_M, not CLASS_C.
    if (a->attack_class == 0)
    {
        if (thing)
            a->attack_class = CLASS_M;
        else if (a->attackstyle == ATK_CLOSECOMBAT || a->attackstyle == ATK_SKULLFLY)
            a->attack_class = CLASS_C;
        else
            a->attack_class = CLASS_B;
    }

    // DAMAGE_RANGE replaces a DAMAGE value wherever the two stood in the entry. A range of 20 with
    // a multiplier of 3 gives val 20 and max 60; a multiplier without a range has no effect.
    if (a_damage_range > 0)
    {
        a->damage.val = a_damage_range;
        if (a_damage_multi > 0)
            a->damage.max = a_damage_range * a_damage_multi;
    }

    // The player's own fist is what the berserk power strengthens.
    if (QSL_CompareName(a->name.c_str(), "PLAYER_PUNCH") == 0 && a->berserk_mul == 1.0f)
        a->berserk_mul = 10.0f;

    dynamic_mobj = nullptr;
    dynamic_atk = nullptr;
}

// The attacks already read stay in place; the directive draws a warning and nothing else.
static void AttackClearAll()
{
    plib::Warning("Ignoring #CLEARALL in attacks.qsl\n");
}

static const readinfo_s attacks_readinfo = {
    "QSL_InitAttacks", "attacks.qsl", "QSLATK", "ATTACKS", nullptr, 0,
    AttackStartEntry, AttackParseField, AttackFinishEntry, AttackClearAll,
};

bool QSL_ReadAtks(const void *text, int length)
{
    return QSL_ReadKind(attacks_readinfo, text, length);
}

//
// Start and clean-up
//

static atkdef_c *LookupAttackName(const char *name)
{
    return atkdefs.Lookup(name);
}

void QSL_AttackInit()
{
    atkdefs.Clear();
    // Destroys the implicit things, so pointers to them from an earlier load must not be used
    // after this.
    implicit_things.clear();
    dynamic_atk = nullptr;
    qsl_lookups.attack = LookupAttackName;
}

static bool Named(const plib::strent_c &name)
{
    return name.GetString() && name.GetString()[0];
}

void QSL_AttackCleanUp()
{
    for (int i = 0; i < atkdefs.GetSize(); i++)
    {
        atkdef_c *a = atkdefs[i];
        cur_qsl_entryname = "[" + a->name + "]  (attacks.qsl)";

        // An empty reference gives a null puff. The pointer is set afresh on each run, so it does
        // not keep an earlier result.
        a->puff = Named(a->puff_ref) ? mobjtypes.Lookup(a->puff_ref) : nullptr;

        a->spawned_thing = nullptr;
        if (Named(a->spawned_obj_name))
        {
            a->spawned_thing = mobjtypes.Lookup(a->spawned_obj_name);
            // A named state is looked up among the spawned thing's own states; without a name the
            // thing's usual spawn state is taken. If the thing was not found, spawn_state is left
            // as it was.
            if (a->spawned_thing)
                a->spawn_state = Named(a->spawn_object_state)
                                     ? QSL_MainLookupDirector(a->spawned_thing->state_grp,
                                                              a->spawn_object_state)
                                     : a->spawned_thing->spawn_state;
        }

        cur_qsl_entryname.clear();
    }
    atkdefs.Trim();
}
