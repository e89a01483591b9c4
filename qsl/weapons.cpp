// Weapon definitions: the WEAPONS field, special, ammunition and label
// tables, the entry life cycle with its clip and state checks,
// #CLEARALL's cheat exclusion, and the upgrade chain test.
#include "qsl/weapons.h"

#include "qsl/attacks.h"
#include "qsl/main.h"
#include "qsl/readers.h"
#include "qsl/sounds.h"

// Turns weapon text into weapondef_c records held in one container. QSL_ReadWeapons passes a table
// of callbacks to QSL_ReadKind: the start callback picks or creates the record, the parse callback
// fills it through the field and state tables, and the finish callback checks and corrects it. The
// three share dynamic_weapon, so a record must be started before it is parsed or finished. Records
// refer to each other by pointer, which is why a redefinition or #CLEARALL changes them in place.
weapondef_container_c weapondefs;

// Set by WeaponStartEntry and null again once WeaponFinishEntry has accepted the entry; parsing
// and finishing use it without a null test.
static weapondef_c *dynamic_weapon = nullptr;

// Upgrade links followed at most, so that a cycle ends.
constexpr int UPGRADE_LINK_LIMIT = 10;

//
// The record
//

weapondef_c::weapondef_c()
    : attack{ nullptr, nullptr }, ammo{ AM_DontCare, AM_DontCare }, ammopershot{ 0, 0 },
      clip_size{ 0, 0 }, autofire{ false, false }, kick(0), up_state(0), down_state(0),
      ready_state(0), empty_state(0), idle_state(0), attack_state{ 0, 0 },
      reload_state{ 0, 0 }, discard_state{ 0, 0 }, warmup_state{ 0, 0 }, flash_state{ 0, 0 },
      crosshair(0), zoom_state(0), cheat_excluded(false), autogive(false), feedback(false),
      upgrade_weap(nullptr), priority(0), dangerous(false), eject_attack(nullptr),
      idle(nullptr), engaged(nullptr), hit(nullptr), start(nullptr), sound1(nullptr),
      sound2(nullptr), sound3(nullptr), nothrust(false), bind_key(-1),
      specials{ DEFAULT_WPSP, DEFAULT_SEC_WPSP }, zoom_fov(0), refire_inacc(false),
      show_clip(false), shared_clip(false), bobbing(1.0f), swaying(1.0f), idle_wait(15 * 35),
      idle_chance(0.12f), model_skin(1), model_aspect(1.0f), model_zaspect(1.0f),
      model_bias(0), model_forward(0), model_side(0)
{
}

// Delegates to the default constructor so that the defaults stand in one place, which Default()
// also draws on.
weapondef_c::weapondef_c(const char *name) : weapondef_c()
{
    this->name = name;
}

void weapondef_c::Default()
{
    // The assignment replaces the whole record, name included, and the name is what later lookups
    // find it by.
    std::string keep = name;
    *this = weapondef_c();
    name = keep;
}

void weapondef_c::CopyDetail(const weapondef_c &src)
{
    std::string keep = name;
    *this = src;
    name = keep;
}

weapondef_c *weapondef_container_c::Lookup(const char *name)
{
    int index = FindFirst(name, 0);
    return index >= 0 ? (*this)[index] : nullptr;
}

// True if following upgrade_weap from `weapon` reaches `old`. If C upgrades B and B upgrades A,
// then C counts as an upgrade of A, but A is not one of C. A weapon is not an upgrade of itself,
// and null on either side gives false.
bool QSL_WeaponIsUpgrade(const weapondef_c *weapon, const weapondef_c *old)
{
    if (!weapon || !old || weapon == old)
        return false;

    // A chain normally ends at a null link. A redefined early weapon can name a later one, though,
    // and so close a loop, which the limit breaks. A weapon more than ten links away is therefore
    // not found.
    for (int link = 0; link < UPGRADE_LINK_LIMIT && weapon; link++)
    {
        // Steps before comparing, since equality at the start was ruled out above. A null link
        // cannot match `old` and ends the loop.
        weapon = weapon->upgrade_weap;
        if (weapon == old)
            return true;
    }
    return false;
}

//
// Tables
//

const specflags_t ammo_types[] = {
    { "NOAMMO", AM_DontCare, false },
    { "BULLETS", AM_Bullet, false },
    { "SHELLS", AM_Shell, false },
    { "ROCKETS", AM_Rocket, false },
    { "CELLS", AM_Cell, false },
    { "PELLETS", AM_Pellet, false },
    { "NAILS", AM_Nail, false },
    { "GRENADES", AM_Grenade, false },
    { "GAS", AM_Gas, false },
    { "AMMO1", 0, false },
    { "AMMO2", 1, false },
    { "AMMO3", 2, false },
    { "AMMO4", 3, false },
    { "AMMO5", 4, false },
    { "AMMO6", 5, false },
    { "AMMO7", 6, false },
    { "AMMO8", 7, false },
    { "AMMO9", 8, false },
    { "AMMO10", 9, false },
    { "AMMO11", 10, false },
    { "AMMO12", 11, false },
    { "AMMO13", 12, false },
    { "AMMO14", 13, false },
    { "AMMO15", 14, false },
    { "AMMO16", 15, false },
    { nullptr, 0, false },
};

static const specflags_t weapon_specials[] = {
    { "SILENT_TO_MONSTERS", WPSP_SilentToMon, false },
    { "ANIMATED", WPSP_Animated, false },
    { "SWITCH", WPSP_SwitchAway, false },
    { "TRIGGER", WPSP_Trigger, false },
    { "FRESH", WPSP_Fresh, false },
    { "MANUAL", WPSP_Manual, false },
    { "PARTIAL", WPSP_Partial, false },
    { nullptr, 0, false },
};

static void QSL_WGetAmmo(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, ammo_types, "Unknown Ammo type '%s'\n");
}

// Specials are bits of a mask, where ammunition is a single value: CheckAttack tests WPSP_Partial
// with &.
static void QSL_WGetSpecialFlags(const char *value, void *destination)
{
    QSL_MainGetFlags(value, destination, weapon_specials,
                     "QSL_WGetSpecialFlags: Unknown Special: %s");
}

// Only weapons read before this one can be upgraded.
static void QSL_WGetUpgrade(const char *value, void *destination)
{
    // An unknown name only warns, but it still stores null, so it also removes an upgrade link
    // that came from a template or from the entry being extended.
    weapondef_c *weap = weapondefs.Lookup(value);
    *(weapondef_c **)destination = weap;
    if (!weap)
        QSL_Warning("Unknown weapon: %s\n", value);
}

// W names a plain member and W2 one element of a per-attack array, where 0 is the primary attack
// and 1 the secondary.
#define W(member) QSL_FIELD(weapondef_c, member)
#define W2(member, index) QSL_ELEMENT(weapondef_c, member, index)

// The SEC_ rows write element 1 of the same arrays as their plain counterparts. SECOND_ATTACK and
// SEC_ATTACK are two spellings for one field, attack[1].
static const commandlist_s weapon_commands[] = {
    { "AMMOTYPE", QSL_WGetAmmo, W2(ammo, 0), nullptr },
    { "AMMOPERSHOT", QSL_MainGetNumeric, W2(ammopershot, 0), nullptr },
    { "CLIPSIZE", QSL_MainGetNumeric, W2(clip_size, 0), nullptr },
    { "AUTOMATIC", QSL_MainGetBoolean, W2(autofire, 0), nullptr },
    { "ATTACK", QSL_MainRefAttack, W2(attack, 0), nullptr },
    { "SPECIAL", QSL_WGetSpecialFlags, W2(specials, 0), nullptr },
    { "SEC_AMMOTYPE", QSL_WGetAmmo, W2(ammo, 1), nullptr },
    { "SEC_AMMOPERSHOT", QSL_MainGetNumeric, W2(ammopershot, 1), nullptr },
    { "SEC_CLIPSIZE", QSL_MainGetNumeric, W2(clip_size, 1), nullptr },
    { "SEC_AUTOMATIC", QSL_MainGetBoolean, W2(autofire, 1), nullptr },
    { "SEC_ATTACK", QSL_MainRefAttack, W2(attack, 1), nullptr },
    { "SEC_SPECIAL", QSL_WGetSpecialFlags, W2(specials, 1), nullptr },
    { "EJECT_ATTACK", QSL_MainRefAttack, W(eject_attack), nullptr },
    { "FREE", QSL_MainGetBoolean, W(autogive), nullptr },
    { "BINDKEY", QSL_MainGetNumeric, W(bind_key), nullptr },
    { "PRIORITY", QSL_MainGetNumeric, W(priority), nullptr },
    { "DANGEROUS", QSL_MainGetBoolean, W(dangerous), nullptr },
    { "UPGRADES", QSL_WGetUpgrade, W(upgrade_weap), nullptr },
    { "IDLE_SOUND", QSL_MainLookupSound, W(idle), nullptr },
    { "ENGAGED_SOUND", QSL_MainLookupSound, W(engaged), nullptr },
    { "HIT_SOUND", QSL_MainLookupSound, W(hit), nullptr },
    { "START_SOUND", QSL_MainLookupSound, W(start), nullptr },
    { "NOTHRUST", QSL_MainGetBoolean, W(nothrust), nullptr },
    { "FEEDBACK", QSL_MainGetBoolean, W(feedback), nullptr },
    { "KICK", QSL_MainGetFloat, W(kick), nullptr },
    { "ZOOM_FOV", QSL_MainGetAngle, W(zoom_fov), nullptr },
    { "REFIRE_INACCURATE", QSL_MainGetBoolean, W(refire_inacc), nullptr },
    { "SHOW_CLIP", QSL_MainGetBoolean, W(show_clip), nullptr },
    { "SHARED_CLIP", QSL_MainGetBoolean, W(shared_clip), nullptr },
    { "BOBBING", QSL_MainGetPercent, W(bobbing), nullptr },
    { "SWAYING", QSL_MainGetPercent, W(swaying), nullptr },
    { "IDLE_WAIT", QSL_MainGetTime, W(idle_wait), nullptr },
    { "IDLE_CHANCE", QSL_MainGetPercent, W(idle_chance), nullptr },
    { "MODEL_SKIN", QSL_MainGetNumeric, W(model_skin), nullptr },
    { "MODEL_ASPECT", QSL_MainGetFloat, W(model_aspect), nullptr },
    { "MODEL_ZASPECT", QSL_MainGetFloat, W(model_zaspect), nullptr },
    { "MODEL_BIAS", QSL_MainGetFloat, W(model_bias), nullptr },
    { "MODEL_FORWARD", QSL_MainGetFloat, W(model_forward), nullptr },
    { "MODEL_SIDE", QSL_MainGetFloat, W(model_side), nullptr },
    { "SECOND_ATTACK", QSL_MainRefAttack, W2(attack, 1), nullptr },
    { "SOUND1", QSL_MainLookupSound, W(sound1), nullptr },
    { "SOUND2", QSL_MainLookupSound, W(sound2), nullptr },
    { "SOUND3", QSL_MainLookupSound, W(sound3), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// The fields named here start at 0, which the finishing checks take to mean that the weapon has no
// such states. The secondary rows pair with secondary labels where it matters: SECWARMUP names
// SECATTACK, not ATTACK.
static const state_starter_t weapon_starters[] = {
    { "UP", "UP", W(up_state) },
    { "DOWN", "DOWN", W(down_state) },
    { "READY", "READY", W(ready_state) },
    { "EMPTY", "EMPTY", W(empty_state) },
    { "IDLE", "READY", W(idle_state) },
    { "CROSSHAIR", "CROSSHAIR", W(crosshair) },
    { "ZOOM", "ZOOM", W(zoom_state) },
    { "ATTACK", "READY", W2(attack_state, 0) },
    { "RELOAD", "READY", W2(reload_state, 0) },
    { "DISCARD", "READY", W2(discard_state, 0) },
    { "WARMUP", "ATTACK", W2(warmup_state, 0) },
    { "FLASH", "REMOVE", W2(flash_state, 0) },
    { "SECATTACK", "READY", W2(attack_state, 1) },
    { "SECRELOAD", "READY", W2(reload_state, 1) },
    { "SECDISCARD", "READY", W2(discard_state, 1) },
    { "SECWARMUP", "SECATTACK", W2(warmup_state, 1) },
    { "SECFLASH", "REMOVE", W2(flash_state, 1) },
    { nullptr, nullptr, nullptr },
};

#undef W
#undef W2

//
// The entry life cycle
//

static void WeaponStartEntry(const char *buffer, bool extend)
{
    // Building a std::string from a null pointer is undefined, so null is treated as an empty
    // name.
    std::string name = buffer ? buffer : "";
    if (name.empty())
    {
        QSL_WarnError("New weapon entry is missing a name!\n");
        // Nameless entries all get this name, so a second one redefines the first.
        name = "WEAPON_WITH_NO_NAME";
    }

    int index = weapondefs.FindFirst(name.c_str(), 0);
    if (index >= 0)
    {
        // The existing object is reused, so its place in the container and the upgrade links
        // pointing at it stay valid.
        dynamic_weapon = weapondefs[index];
        // A redefinition starts from the defaults, which also clears cheat_excluded and makes a
        // weapon available again after #CLEARALL. An extension keeps its old values, that
        // exclusion included.
        if (!extend)
            dynamic_weapon->Default();
    }
    else
    {
        if (extend)
            QSL_Error("Unknown weapon to extend: %s\n", name.c_str());
        dynamic_weapon = weapondefs.Append(new weapondef_c(name.c_str()));
    }
    // Has to follow Default(), which replaces the whole record along with its state ranges.
    QSL_StateBeginRange(dynamic_weapon->state_grp);
}

static void WeaponParseField(const char *field, const char *contents, int index, bool is_last)
{
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        int other = weapondefs.FindFirst(contents, 0);
        // The current entry is already in the container, so it could find itself by name; copying
        // from itself is refused like an unknown name.
        if (other < 0 || weapondefs[other] == dynamic_weapon)
            QSL_Error("Unknown weapon template: '%s'\n", contents);

        // Overwrites everything but the name, so fields given before TEMPLATE are lost: CLIPSIZE
        // 30 followed by a template with 10 leaves 10.
        dynamic_weapon->CopyDetail(*weapondefs[other]);
        // The copy also replaced the range opened at the start of the entry, so states that follow
        // need a new one.
        QSL_StateBeginRange(dynamic_weapon->state_grp);
        return;
    }

    // Plain fields are tried first, and only a name they do not claim is tried as a state.
    if (QSL_MainParseField(weapon_commands, field, contents, dynamic_weapon))
        return;

    if (QSL_MainParseState(dynamic_weapon, dynamic_weapon->state_grp, field, contents, index,
                           is_last, true, weapon_starters, qsl_host.weapon_actions))
        return;

    QSL_WarnError("Unknown weapons.qsl command: %s\n", field);
}

// A range whose first state is 0 holds nothing. Ranges inherited from a template or an earlier
// definition count as well.
static bool HasStates(const std::vector<state_range_t> &ranges)
{
    for (const state_range_t &range : ranges)
        if (range.first != 0)
            return true;
    return false;
}

// The ammunition and clip rules of one attack.
static void CheckAttack(weapondef_c *w, int atk)
{
    const char *prefix = atk ? "SEC_" : "";

    if (w->ammopershot[atk] < 0)
    {
        QSL_WarnError("Bad %sAMMOPERSHOT value for weapon: %d\n", prefix, w->ammopershot[atk]);
        w->ammopershot[atk] = 0;
    }
    // A shot that costs nothing needs no ammunition type. This also protects the remainder below
    // from a division by zero: past this point, a type other than AM_DontCare means a cost of at
    // least 1.
    if (w->ammopershot[atk] == 0)
        w->ammo[atk] = AM_DontCare;

    if (w->clip_size[atk] < 0)
    {
        QSL_WarnError("Bad %sCLIPSIZE value for weapon: %d\n", prefix, w->clip_size[atk]);
        w->clip_size[atk] = 0;
    }
    else if (w->clip_size[atk] > 0 && w->ammo[atk] != AM_DontCare)
    {
        // A clip must empty in whole shots.
        if (w->clip_size[atk] < w->ammopershot[atk] ||
            w->clip_size[atk] % w->ammopershot[atk] != 0)
        {
            // With a clip of 10 and a cost of 3, one round would be left over, so the cost drops
            // to 1, which divides any clip. A clip of 12 would pass unchanged.
            QSL_WarnError("%sAMMOPERSHOT=%d incompatible with %sCLIPSIZE=%d\n", prefix,
                          w->ammopershot[atk], prefix, w->clip_size[atk]);
            w->ammopershot[atk] = 1;
        }
    }

    if (w->discard_state[atk] && !(w->specials[atk] & WPSP_Partial))
        QSL_Error("Cannot use %sDISCARD states with NO_PARTIAL special.\n", prefix);
}

static void WeaponFinishEntry()
{
    weapondef_c *w = dynamic_weapon;

    // An extension or a copy of a template may add no states of its own.
    if (!HasStates(w->state_grp))
        QSL_Error("Weapon `%s' has missing states.\n", w->name.c_str());

    QSL_StateFinishRange(w->state_grp);

    // Runs before the shared clip test because it tidies the values tested there: a SEC_AMMOTYPE
    // without a SEC_AMMOPERSHOT falls back to AM_DontCare and is then accepted.
    CheckAttack(w, 0);
    CheckAttack(w, 1);

    if (w->shared_clip)
    {
        // Both attacks draw on the primary clip, so that clip must exist and the secondary attack
        // may have no ammunition, cost or clip of its own.
        if (w->clip_size[0] == 0)
            QSL_Error("SHARED_CLIP requires a clip weapon (missing CLIPSIZE)\n");
        if (!w->attack_state[1])
            QSL_Error("SHARED_CLIP used without secondary attack states.\n");
        if (w->ammo[1] != AM_DontCare || w->ammopershot[1] != 0 || w->clip_size[1] != 0)
            QSL_Error("SHARED_CLIP cannot be used with SEC_AMMO or SEC_CLIPSIZE commands.\n");
    }

    // The cast turns a negative skin into a very large number, so one comparison covers both ends
    // of the range.
    if ((unsigned)w->model_skin > 9)
        QSL_Error("Bad MODEL_SKIN value %d in QSL (must be 0-9).\n", w->model_skin);

    // Any negative priority, not just -1, becomes 10 with the dangerous flag set.
    if (w->priority < 0)
    {
        QSL_WarnError("Using PRIORITY=-1 in weapons.qsl is obsolete !\n");
        w->dangerous = true;
        w->priority = 10;
    }

    dynamic_weapon = nullptr;
}

// Earlier weapons stay for the definitions that refer to them, but the
// weapon-giving cheat and the free start no longer hand them out.
static void WeaponClearAll()
{
    // Only the two flags change and nothing is removed, so indexes and pointers to these weapons
    // still hold. Weapons added afterwards start without the exclusion.
    for (int i = 0; i < weapondefs.GetSize(); i++)
    {
        weapondefs[i]->cheat_excluded = true;
        weapondefs[i]->autogive = false;
    }
}

static const readinfo_s weapons_readinfo = {
    "QSL_InitWeapons", "weapons.qsl", "QSLWEAP", "WEAPONS", nullptr, 0,
    WeaponStartEntry, WeaponParseField, WeaponFinishEntry, WeaponClearAll,
};

bool QSL_ReadWeapons(const void *text, int length)
{
    return QSL_ReadKind(weapons_readinfo, text, length);
}

void QSL_WeaponInit()
{
    weapondefs.Clear();
    // An entry that never reached its finish would otherwise leave this pointing at a weapon from
    // the emptied list.
    dynamic_weapon = nullptr;
}

void QSL_WeaponCleanUp()
{
    weapondefs.Trim();
}
