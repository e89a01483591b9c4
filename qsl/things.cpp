// Thing definitions: the record's defaults, the THINGS field and keyword
// tables, the entry life cycle with its end-of-entry checks, the clean-up
// that resolves names between things, and the container's lookups.
#include "qsl/things.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qsl/attacks.h"
#include "qsl/main.h"
#include "qsl/readers.h"
#include "qsl/sounds.h"

mobjtype_container_c mobjtypes;
mobjtype_c *default_mobjtype = nullptr;
mobjtype_c *dynamic_mobj = nullptr;

// Warnings of oversized lights given so far in the run.
static int dlight_radius_warnings = 0;

constexpr float DLIGHT_RADIUS_LIMIT = 512.0f;
constexpr int MODEL_SKIN_LIMIT = 9;

//
// The record
//

mobjtype_c::mobjtype_c()
    : number(0), spawn_state(0), idle_state(0), chase_state(0), pain_state(0),
      missile_state(0), melee_state(0), death_state(0), overkill_state(0), raise_state(0),
      resurrect_state(0), meander_state(0), bounce_state(0), touch_state(0), gib_state(0),
      reload_state(0), reactiontime(0), painchance(0), spawnhealth(1000), speed(0),
      float_speed(2), radius(0), height(0), step_size(24), mass(100), flags(0),
      extendedflags(0), hyperflags(0), explode_radius(0), lose_benefits(nullptr),
      pickup_benefits(nullptr), pickup_effects(nullptr), initial_benefits(nullptr),
      castorder(0), respawntime(30 * 35), translucency(1.0f), min_attack_chance(0),
      palette_remap(nullptr), jump_delay(35), jumpheight(0), crouchheight(0),
      viewheight(0.75f), shotheight(0.64f), maxfall(0), fast(1.0f), scale(1.0f),
      aspect(1.0f), bounce_speed(0.5f), bounce_up(0.5f), sight_slope(16.0f),
      sight_angle(0x40000000), ride_friction(0.7f), shadow_translucency(0.5f),
      sighting_sound(nullptr), combat_sound(nullptr), painsound(nullptr), deathsound(nullptr),
      secretsound(nullptr), overkill_sound(nullptr), activesound(nullptr), walksound(nullptr),
      jump_sound(nullptr), falling_sound(nullptr), noway_sound(nullptr), oof_sound(nullptr),
      gasp_sound(nullptr), gloop_sound(nullptr), fuse(0), reload_shots(5),
      armour_protection(-1), armour_depletion(1.0f), armour_class(0x7FFFFFFF), side(0),
      playernum(0), sprite_yalign(SPYA_BOTTOMUP), model_skin(1), model_scale(1.0f),
      model_aspect(1.0f), model_bias(0), lung_capacity(20 * 35), gasp_start(2 * 35),
      bobbing(1.0f), immunity(0), resistance(0), ghost(0), resistance_multiply(0.4f),
      resistance_painchance(-1), closecombat(nullptr), rangeattack(nullptr),
      spareattack(nullptr), glow_type(GLOW_NONE), dropitem(nullptr), blood(nullptr),
      respawneffect(nullptr), spitspot(nullptr)
{
    explode_damage.Default(DAMAGE_DEFAULT_EXPLOSION);
    choke_damage.Default(DAMAGE_DEFAULT_CHOKE);
}

mobjtype_c::mobjtype_c(const char *name) : mobjtype_c()
{
    this->name = name;
}

mobjtype_c::~mobjtype_c()
{
    FreeChains();
}

void mobjtype_c::FreeChains()
{
    QSL_FreeBenefits(lose_benefits);
    QSL_FreeBenefits(pickup_benefits);
    QSL_FreeBenefits(initial_benefits);
    QSL_FreePickupEffects(pickup_effects);
    lose_benefits = pickup_benefits = initial_benefits = nullptr;
    pickup_effects = nullptr;
}

void mobjtype_c::Default()
{
    std::string keep = name;
    mobjtype_c fresh;
    FreeChains();
    *this = fresh;
    name = keep;
}

void mobjtype_c::CopyDetail(const mobjtype_c &src)
{
    if (&src == this)
        return;

    std::string keep_name = name;
    int keep_number = number;
    FreeChains();

    // The member-wise copy shares the chains; each then gets its own.
    *this = src;
    lose_benefits = QSL_CopyBenefits(src.lose_benefits);
    pickup_benefits = QSL_CopyBenefits(src.pickup_benefits);
    initial_benefits = QSL_CopyBenefits(src.initial_benefits);
    pickup_effects = QSL_CopyPickupEffects(src.pickup_effects);

    name = keep_name;
    number = keep_number;
}

static int ScaleColour(int colour, float factor)
{
    int r = (int)(((colour >> 16) & 0xFF) * factor);
    int g = (int)(((colour >> 8) & 0xFF) * factor);
    int b = (int)((colour & 0xFF) * factor);
    return (r << 16) | (g << 8) | b;
}

void mobjtype_c::DLightCompatibility()
{
    for (dlight_info_c &light : dlight)
    {
        if (light.type == DLITE_LINEAR)
        {
            light.type = DLITE_MODULATE;
            light.colour = ScaleColour(light.colour, 0.8f);
            light.radius *= 1.3f;
        }
        else if (light.type == DLITE_QUADRATIC)
        {
            light.type = DLITE_MODULATE;
            light.colour = ScaleColour(light.colour, 0.8f);
            light.radius = 10.0f * sqrtf(light.radius);
            hyperflags |= HF_QUADRATIC_COMPAT;
        }
    }
}

//
// Keyword tables
//

static const specflags_t normal_specials[] = {
    { "AMBUSH", MF_AMBUSH, false },
    { "FUZZY", MF_FUZZY, false },
    { "SOLID", MF_SOLID, false },
    { "ON_CEILING", MF_SPAWNCEILING | MF_NOGRAVITY, false },
    { "FLOATER", MF_FLOAT | MF_NOGRAVITY, false },
    { "INERT", MF_NOBLOCKMAP, false },
    { "TELEPORT_TYPE", MF_NOGRAVITY, false },
    { "LINKS", MF_NOBLOCKMAP | MF_NOSECTOR, true },
    { "DAMAGESMOKE", MF_NOBLOOD, false },
    { "SHOOTABLE", MF_SHOOTABLE, false },
    { "COUNT_AS_KILL", MF_COUNTKILL, false },
    { "COUNT_AS_ITEM", MF_COUNTITEM, false },
    { "SKULLFLY", MF_SKULLFLY, false },
    { "SPECIAL", MF_SPECIAL, false },
    { "SECTOR", MF_NOSECTOR, true },
    { "BLOCKMAP", MF_NOBLOCKMAP, true },
    { "SPAWNCEILING", MF_SPAWNCEILING, false },
    { "GRAVITY", MF_NOGRAVITY, true },
    { "DROPOFF", MF_DROPOFF, false },
    { "PICKUP", MF_PICKUP, false },
    { "CLIP", MF_NOCLIP, true },
    { "SLIDER", MF_SLIDE, false },
    { "FLOAT", MF_FLOAT, false },
    { "TELEPORT", MF_TELEPORT, false },
    { "MISSILE", MF_MISSILE, false },
    { "BARE_MISSILE", MF_MISSILE, false },
    { "DROPPED", MF_DROPPED, false },
    { "CORPSE", MF_CORPSE, false },
    { "STEALTH", MF_STEALTH, false },
    { "DEATHMATCH", MF_NOTDMATCH, true },
    { "TOUCHY", MF_TOUCHY, false },
    { nullptr, 0, false },
};

static const specflags_t extended_specials[] = {
    { "RESPAWN", EF_NORESPAWN, true },
    { "RESURRECT", EF_NORESURRECT, true },
    { "DISLOYAL", EF_DISLOYALTYPE, false },
    { "TRIGGER_HAPPY", EF_TRIGGERHAPPY, false },
    { "ATTACK_HURTS", EF_OWNATTACKHURTS, false },
    { "EXPLODE_IMMUNE", EF_EXPLODEIMMUNE, false },
    { "ALWAYS_LOUD", EF_ALWAYSLOUD, false },
    { "BOSSMAN", EF_EXPLODEIMMUNE | EF_ALWAYSLOUD, false },
    { "NEVERTARGETED", EF_NEVERTARGET, false },
    { "GRAV_KILL", EF_NOGRAVKILL, true },
    { "GRUDGE", EF_NOGRUDGE, true },
    { "BOUNCE", EF_BOUNCE, false },
    { "EDGEWALKER", EF_EDGEWALKER, false },
    { "GRAVFALL", EF_GRAVFALL, false },
    { "CLIMBABLE", EF_CLIMBABLE, false },
    { "WATERWALKER", EF_WATERWALKER, false },
    { "MONSTER", EF_MONSTER, false },
    { "CROSSLINES", EF_CROSSLINES, false },
    { "FRICTION", EF_NOFRICTION, true },
    { "USABLE", EF_USABLE, false },
    { "BLOCK_SHOTS", EF_BLOCKSHOTS, false },
    { "TUNNEL", EF_TUNNEL, false },
    { "SIMPLE_ARMOUR", EF_SIMPLEARMOUR, false },
    { nullptr, 0, false },
};

static const specflags_t hyper_specials[] = {
    { "FORCE_PICKUP", HF_FORCEPICKUP, false },
    { "SIDE_IMMUNE", HF_SIDEIMMUNE, false },
    { "SIDE_GHOST", HF_SIDEGHOST, false },
    { "ULTRA_LOYAL", HF_ULTRALOYAL, false },
    { "ZBUFFER", HF_NOZBUFFER, true },
    { "HOVER", HF_HOVER, false },
    { "PUSHABLE", HF_PUSHABLE, false },
    { "POINT_FORCE", HF_POINT_FORCE, false },
    { "PASS_MISSILE", HF_PASSMISSILE, false },
    { "INVULNERABLE", HF_INVULNERABLE, false },
    { "VAMPIRE", HF_VAMPIRE, false },
    { "AUTOAIM", HF_NO_AUTOAIM, true },
    { "TILT", HF_TILT, false },
    { nullptr, 0, false },
};

static const specflags_t sprite_yalign_names[] = {
    { "BOTTOM", SPYA_BOTTOMUP, false },
    { "MIDDLE", SPYA_MIDDLE, false },
    { "TOP", SPYA_TOPDOWN, false },
    { nullptr, 0, false },
};

static const specflags_t glow_type_names[] = {
    { "FLOOR", GLOW_FLOOR, false },
    { "CEILING", GLOW_CEILING, false },
    { "WALL", GLOW_WALL, false },
    { nullptr, 0, false },
};

//
// Field parsers of things
//

static void QSL_MobjGetExtra(const char *value, void *destination)
{
    int *flags = (int *)destination;
    if (QSL_CompareName(value, "NULL") == 0)
        *flags &= ~EF_EXTRA;
    else
        *flags |= EF_EXTRA;
}

static void QSL_MobjGetPlayer(const char *value, void *destination)
{
    QSL_MainGetNumeric(value, destination);
    if (*(int *)destination > 32)
        QSL_Warning("Player number '%d' will not work.", *(int *)destination);
}

static void QSL_MobjGetYAlign(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, sprite_yalign_names,
                       "QSL_MobjGetYAlign: Unknown alignment: %s\n");
}

static void QSL_MobjGetGlowType(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, glow_type_names,
                       "QSL_MobjGetGlowType: Unknown glow type: %s\n");
}

static void *SecondLight(void *record)
{
    return &static_cast<mobjtype_c *>(record)->dlight[1];
}

static void *ExplodeDamageValue(void *record)
{
    return &static_cast<mobjtype_c *>(record)->explode_damage.val;
}

// A thing's radius and height are its size: the play code takes every
// object's top to lie above its bottom, so a negative size is refused.
static void GetSize(const char *field, const char *value, void *destination)
{
    QSL_MainGetFloat(value, destination);
    if (*(float *)destination < 0)
        QSL_Error("Bad %s value '%s': Must not be negative\n", field, value);
}

static void GetRadius(const char *value, void *destination)
{
    GetSize("RADIUS", value, destination);
}

static void GetHeight(const char *value, void *destination)
{
    GetSize("HEIGHT", value, destination);
}

#define M(member) QSL_FIELD(mobjtype_c, member)

static const commandlist_s thing_commands[] = {
    { "*DLIGHT", nullptr, QSL_ELEMENT(mobjtype_c, dlight, 0), dlight_commands },
    { "*DLIGHT2", nullptr, SecondLight, dlight_commands },
    { "*WEAKNESS", nullptr, M(weak), weakness_commands },
    { "*EXPLODE_DAMAGE", nullptr, M(explode_damage), damage_commands },
    { "*CHOKE_DAMAGE", nullptr, M(choke_damage), damage_commands },
    { "SPAWNHEALTH", QSL_MainGetFloat, M(spawnhealth), nullptr },
    { "RADIUS", GetRadius, M(radius), nullptr },
    { "HEIGHT", GetHeight, M(height), nullptr },
    { "MASS", QSL_MainGetFloat, M(mass), nullptr },
    { "SPEED", QSL_MainGetFloat, M(speed), nullptr },
    { "FAST", QSL_MainGetFloat, M(fast), nullptr },
    { "EXTRA", QSL_MobjGetExtra, M(extendedflags), nullptr },
    { "RESPAWN_TIME", QSL_MainGetTime, M(respawntime), nullptr },
    { "FUSE", QSL_MainGetTime, M(fuse), nullptr },
    { "LIFESPAN", QSL_MainGetTime, M(fuse), nullptr },
    { "PALETTE_REMAP", QSL_MainGetColourmap, M(palette_remap), nullptr },
    { "TRANSLUCENCY", QSL_MainGetPercent, M(translucency), nullptr },
    { "INITIAL_BENEFIT", QSL_MobjGetBenefit, M(initial_benefits), nullptr },
    { "LOSE_BENEFIT", QSL_MobjGetBenefit, M(lose_benefits), nullptr },
    { "PICKUP_BENEFIT", QSL_MobjGetBenefit, M(pickup_benefits), nullptr },
    { "PICKUP_MESSAGE", QSL_MainGetString, M(pickup_message), nullptr },
    { "PICKUP_EFFECT", QSL_MobjGetPickupEffect, M(pickup_effects), nullptr },
    { "PAINCHANCE", QSL_MainGetPercent, M(painchance), nullptr },
    { "MINATTACK_CHANCE", QSL_MainGetPercent, M(min_attack_chance), nullptr },
    { "REACTION_TIME", QSL_MainGetTime, M(reactiontime), nullptr },
    { "JUMP_DELAY", QSL_MainGetTime, M(jump_delay), nullptr },
    { "JUMP_HEIGHT", QSL_MainGetFloat, M(jumpheight), nullptr },
    { "CROUCH_HEIGHT", QSL_MainGetFloat, M(crouchheight), nullptr },
    { "VIEW_HEIGHT", QSL_MainGetPercent, M(viewheight), nullptr },
    { "SHOT_HEIGHT", QSL_MainGetPercent, M(shotheight), nullptr },
    { "MAX_FALL", QSL_MainGetFloat, M(maxfall), nullptr },
    { "CASTORDER", QSL_MainGetNumeric, M(castorder), nullptr },
    { "CAST_TITLE", QSL_MainGetString, M(cast_title), nullptr },
    { "PLAYER", QSL_MobjGetPlayer, M(playernum), nullptr },
    { "SIDE", QSL_MainGetBitSet, M(side), nullptr },
    { "CLOSE_ATTACK", QSL_MainRefAttack, M(closecombat), nullptr },
    { "RANGE_ATTACK", QSL_MainRefAttack, M(rangeattack), nullptr },
    { "SPARE_ATTACK", QSL_MainRefAttack, M(spareattack), nullptr },
    { "DROPITEM", QSL_MainGetString, M(dropitem_name), nullptr },
    { "BLOOD", QSL_MainGetString, M(blood_name), nullptr },
    { "RESPAWN_EFFECT", QSL_MainGetString, M(respawn_effect_name), nullptr },
    { "SPIT_SPOT", QSL_MainGetString, M(spit_spot_name), nullptr },
    { "PICKUP_SOUND", QSL_MainLookupSound, M(activesound), nullptr },
    { "ACTIVE_SOUND", QSL_MainLookupSound, M(activesound), nullptr },
    { "LAUNCH_SOUND", QSL_MainLookupSound, M(sighting_sound), nullptr },
    { "AMBIENT_SOUND", QSL_MainLookupSound, M(sighting_sound), nullptr },
    { "SIGHTING_SOUND", QSL_MainLookupSound, M(sighting_sound), nullptr },
    { "DEATH_SOUND", QSL_MainLookupSound, M(deathsound), nullptr },
    { "SECRET_SOUND", QSL_MainLookupSound, M(secretsound), nullptr },
    { "OVERKILL_SOUND", QSL_MainLookupSound, M(overkill_sound), nullptr },
    { "PAIN_SOUND", QSL_MainLookupSound, M(painsound), nullptr },
    { "STARTCOMBAT_SOUND", QSL_MainLookupSound, M(combat_sound), nullptr },
    { "WALK_SOUND", QSL_MainLookupSound, M(walksound), nullptr },
    { "JUMP_SOUND", QSL_MainLookupSound, M(jump_sound), nullptr },
    { "FALLING_SOUND", QSL_MainLookupSound, M(falling_sound), nullptr },
    { "NOWAY_SOUND", QSL_MainLookupSound, M(noway_sound), nullptr },
    { "OOF_SOUND", QSL_MainLookupSound, M(oof_sound), nullptr },
    { "GASP_SOUND", QSL_MainLookupSound, M(gasp_sound), nullptr },
    { "GLOOP_SOUND", QSL_MainLookupSound, M(gloop_sound), nullptr },
    { "FLOAT_SPEED", QSL_MainGetFloat, M(float_speed), nullptr },
    { "STEP_SIZE", QSL_MainGetFloat, M(step_size), nullptr },
    { "SPRITE_SCALE", QSL_MainGetFloat, M(scale), nullptr },
    { "SPRITE_ASPECT", QSL_MainGetFloat, M(aspect), nullptr },
    { "SPRITE_YALIGN", QSL_MobjGetYAlign, M(sprite_yalign), nullptr },
    { "MODEL_SKIN", QSL_MainGetNumeric, M(model_skin), nullptr },
    { "MODEL_SCALE", QSL_MainGetFloat, M(model_scale), nullptr },
    { "MODEL_ASPECT", QSL_MainGetFloat, M(model_aspect), nullptr },
    { "MODEL_BIAS", QSL_MainGetFloat, M(model_bias), nullptr },
    { "BOUNCE_SPEED", QSL_MainGetFloat, M(bounce_speed), nullptr },
    { "BOUNCE_UP", QSL_MainGetFloat, M(bounce_up), nullptr },
    { "SIGHT_SLOPE", QSL_MainGetSlope, M(sight_slope), nullptr },
    { "SIGHT_ANGLE", QSL_MainGetAngle, M(sight_angle), nullptr },
    { "RIDE_FRICTION", QSL_MainGetFloat, M(ride_friction), nullptr },
    { "BOBBING", QSL_MainGetPercent, M(bobbing), nullptr },
    { "IMMUNITY_CLASS", QSL_MainGetBitSet, M(immunity), nullptr },
    { "RESISTANCE_CLASS", QSL_MainGetBitSet, M(resistance), nullptr },
    { "RESISTANCE_MULTIPLY", QSL_MainGetFloat, M(resistance_multiply), nullptr },
    { "RESISTANCE_PAINCHANCE", QSL_MainGetPercent, M(resistance_painchance), nullptr },
    { "GHOST_CLASS", QSL_MainGetBitSet, M(ghost), nullptr },
    { "SHADOW_TRANSLUCENCY", QSL_MainGetPercent, M(shadow_translucency), nullptr },
    { "LUNG_CAPACITY", QSL_MainGetTime, M(lung_capacity), nullptr },
    { "GASP_START", QSL_MainGetTime, M(gasp_start), nullptr },
    { "EXPLODE_RADIUS", QSL_MainGetFloat, M(explode_radius), nullptr },
    { "RELOAD_SHOTS", QSL_MainGetNumeric, M(reload_shots), nullptr },
    { "GLOW_TYPE", QSL_MobjGetGlowType, M(glow_type), nullptr },
    { "ARMOUR_PROTECTION", QSL_MainGetPercent, M(armour_protection), nullptr },
    { "ARMOUR_DEPLETION", QSL_MainGetPercentAny, M(armour_depletion), nullptr },
    { "ARMOUR_CLASS", QSL_MainGetBitSet, M(armour_class), nullptr },
    { "EXPLOD_DAMAGE", QSL_MainGetFloat, ExplodeDamageValue, nullptr },
    { "EXPLOSION_DAMAGE", QSL_MainGetFloat, ExplodeDamageValue, nullptr },
    { "EXPLOD_DAMAGERANGE", QSL_MainGetFloat, ExplodeDamageValue, nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const state_starter_t thing_starters[] = {
    { "SPAWN", "IDLE", M(spawn_state) },
    { "IDLE", "IDLE", M(idle_state) },
    { "CHASE", "CHASE", M(chase_state) },
    { "PAIN", "IDLE", M(pain_state) },
    { "MISSILE", "IDLE", M(missile_state) },
    { "MELEE", "IDLE", M(melee_state) },
    { "DEATH", "REMOVE", M(death_state) },
    { "OVERKILL", "REMOVE", M(overkill_state) },
    { "RESPAWN", "IDLE", M(raise_state) },
    { "RESURRECT", "IDLE", M(resurrect_state) },
    { "MEANDER", "MEANDER", M(meander_state) },
    { "BOUNCE", "IDLE", M(bounce_state) },
    { "TOUCH", "IDLE", M(touch_state) },
    { "RELOAD", "IDLE", M(reload_state) },
    { "GIB", "REMOVE", M(gib_state) },
    { nullptr, nullptr, nullptr },
};

#undef M

//
// The entry life cycle
//

static void ThingStartEntry(const char *buffer, bool extend)
{
    static const char no_name[] = "THING_WITH_NO_NAME";

    std::string name = buffer ? buffer : "";
    int number = 0;

    size_t colon = name.find(':');
    if (colon != std::string::npos)
    {
        const char *text = name.c_str() + colon + 1;
        const char *end;
        if (!QSL_ReadInt(text, &number, 10, &end) || *end)
            QSL_WarnError("Bad thing number: %s (%d used)\n", text, number);
        name.resize(colon);
    }
    if (name.empty())
    {
        QSL_WarnError("New thing entry is missing a name!\n");
        name = no_name;
    }

    // A redefinition keeps the object, so pointers held elsewhere stay
    // valid, but moves it to the end where lookups by name find it first.
    int index = mobjtypes.FindFirst(name.c_str(), 0);
    if (index >= 0)
    {
        mobjtypes.MoveToEnd(index);
        dynamic_mobj = mobjtypes[mobjtypes.GetSize() - 1];
    }
    else
        dynamic_mobj = nullptr;

    if (extend)
    {
        if (!dynamic_mobj)
            QSL_Error("Unknown thing to extend: %s\n", name.c_str());
        if (number > 0)
            dynamic_mobj->number = number;
    }
    else if (dynamic_mobj)
    {
        dynamic_mobj->Default();
        dynamic_mobj->number = number;
    }
    else
    {
        dynamic_mobj = mobjtypes.Append(new mobjtype_c(name.c_str()));
        dynamic_mobj->number = number;
    }
    QSL_StateBeginRange(dynamic_mobj->state_grp);
}

static void ParseSpecial(mobjtype_c *mobj, const char *keyword)
{
    if (QSL_CompareName(keyword, "INVISIBLE") == 0)
    {
        mobj->translucency = 0;
        return;
    }
    if (QSL_CompareName(keyword, "NOSHADOW") == 0)
    {
        mobj->shadow_translucency = 0;
        return;
    }
    if (QSL_CompareName(keyword, "MISSILE") == 0)
    {
        mobj->flags |= MF_MISSILE;
        mobj->extendedflags |= EF_CROSSLINES | EF_NOFRICTION;
        return;
    }

    struct flag_set_s
    {
        const specflags_t *table;
        int *flags;
    };
    const flag_set_s sets[] = {
        { normal_specials, &mobj->flags },
        { extended_specials, &mobj->extendedflags },
        { hyper_specials, &mobj->hyperflags },
    };
    for (const flag_set_s &set : sets)
        if (QSL_MainSetFlag(keyword, set.table, set.flags))
            return;
    QSL_WarnError("QSL_MobjGetSpecial: Unknown special '%s'\n", keyword);
}

void ThingParseField(const char *field, const char *contents, int index, bool is_last)
{
    PLIB_ASSERT(dynamic_mobj);

    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        int other = mobjtypes.FindFirst(contents, 0);
        if (other < 0)
            QSL_Error("Unknown thing template: '%s'\n", contents);
        if (mobjtypes[other] == dynamic_mobj)
            QSL_Error("Bad thing template: '%s'\n", contents);

        dynamic_mobj->CopyDetail(*mobjtypes[other]);
        QSL_StateBeginRange(dynamic_mobj->state_grp);
        return;
    }

    if (QSL_CompareName(field, "SPECIAL") == 0 || QSL_CompareName(field, "PROJECTILE_SPECIAL") == 0)
    {
        ParseSpecial(dynamic_mobj, contents);
        return;
    }

    if (QSL_MainParseField(thing_commands, field, contents, dynamic_mobj))
        return;

    if (QSL_MainParseState(dynamic_mobj, dynamic_mobj->state_grp, field, contents, index,
                           is_last, false, thing_starters, qsl_host.thing_actions))
        return;

    QSL_WarnError("Unknown thing/attack command: %s\n", field);
}

static void ThingFinishEntry()
{
    mobjtype_c *m = dynamic_mobj;

    QSL_StateFinishRange(m->state_grp);

    if (m->flags & MF_COUNTKILL)
        m->extendedflags |= EF_MONSTER;
    if (m->flags & MF_COUNTITEM)
        m->hyperflags |= HF_FORCEPICKUP;
    if (m->flags & MF_SHOOTABLE)
        m->hyperflags |= HF_PUSHABLE;

    if (m->mass < 1)
    {
        QSL_WarnError("Bad MASS value %f in QSL.\n", m->mass);
        m->mass = 1;
    }

    if (m->castorder > 0)
    {
        if (!m->chase_state)
            QSL_Error("Cast object must have CHASE states !\n");
        if (!m->death_state)
            QSL_Error("Cast object must have DEATH states !\n");
    }

    if (m->explode_damage.val < 0)
        QSL_WarnError("Bad EXPLODE_DAMAGE.VAL value %f in QSL.\n", m->explode_damage.val);
    if (m->explode_radius < 0)
        QSL_Error("Bad EXPLODE_RADIUS value %f in QSL.\n", m->explode_radius);
    if (m->reload_shots <= 0)
        QSL_Error("Bad RELOAD_SHOTS value %d in QSL.\n", m->reload_shots);
    if (m->choke_damage.val < 0)
        QSL_WarnError("Bad CHOKE_DAMAGE.VAL value %f in QSL.\n", m->choke_damage.val);
    if (m->model_skin < 0 || m->model_skin > MODEL_SKIN_LIMIT)
        QSL_Error("Bad MODEL_SKIN value %d in QSL (must be 0-9).\n", m->model_skin);

    // Only the first few are worth a line each.
    if (m->dlight[0].radius > DLIGHT_RADIUS_LIMIT)
    {
        if (dlight_radius_warnings < 3)
            QSL_Warning("DLIGHT_RADIUS value %1.1f too large (over 512).\n", m->dlight[0].radius);
        else if (dlight_radius_warnings == 3)
            plib::Warning("More too large DLIGHT_RADIUS values found....\n");
        dlight_radius_warnings++;
    }

    if (!m->idle_state)
        m->idle_state = m->spawn_state;

    m->DLightCompatibility();

    dynamic_mobj = nullptr;
}

static void ThingClearAll()
{
    plib::Warning("Ignoring #CLEARALL in things.qsl\n");
}

static const readinfo_s things_readinfo = {
    "QSL_InitThings", "things.qsl", "QSLTHING", "THINGS", nullptr, 0,
    ThingStartEntry, ThingParseField, ThingFinishEntry, ThingClearAll,
};

bool QSL_ReadThings(const void *text, int length)
{
    return QSL_ReadKind(things_readinfo, text, length);
}

//
// Start and clean-up
//

static mobjtype_c *LookupThingName(const char *name)
{
    return mobjtypes.Lookup(name);
}

void QSL_MobjInit()
{
    mobjtypes.Clear();

    delete default_mobjtype;
    default_mobjtype = new mobjtype_c("__DEFAULT_MOBJ");
    dynamic_mobj = nullptr;
    dlight_radius_warnings = 0;

    qsl_lookups.thing = LookupThingName;
}

// The names a thing refers to other things by; the blood and the respawn
// effect have defaults of their own.
static void ResolveReferences(mobjtype_c *m)
{
    auto named = [](const plib::strent_c &name) {
        return name.GetString() && name.GetString()[0];
    };

    m->dropitem = named(m->dropitem_name) ? mobjtypes.Lookup(m->dropitem_name) : nullptr;
    m->blood = mobjtypes.Lookup(named(m->blood_name) ? m->blood_name.GetString() : "BLOOD");

    if (named(m->respawn_effect_name))
        m->respawneffect = mobjtypes.Lookup(m->respawn_effect_name);
    else
        m->respawneffect = mobjtypes.Lookup((m->flags & MF_SPECIAL) ? "ITEM_RESPAWN"
                                                                    : "RESPAWN_FLASH");

    m->spitspot = named(m->spit_spot_name) ? mobjtypes.Lookup(m->spit_spot_name) : nullptr;
}

static void SetEntryName(const std::string &name, const char *file)
{
    cur_qsl_entryname = "[" + name + "]  (" + file + ")";
}

void QSL_MobjCleanUp()
{
    for (int i = 0; i < mobjtypes.GetSize(); i++)
    {
        SetEntryName(mobjtypes[i]->name, "things.qsl");
        ResolveReferences(mobjtypes[i]);
    }

    // The things of attacks are spawned like any other, so they need the
    // same references; their flags stay as their attack left them.
    for (int i = 0; i < atkdefs.GetSize(); i++)
    {
        mobjtype_c *m = atkdefs[i]->implicit_thing;
        if (!m)
            continue;
        SetEntryName(atkdefs[i]->name, "attacks.qsl");
        ResolveReferences(m);
        if (!m->idle_state)
            m->idle_state = m->spawn_state;
    }

    cur_qsl_entryname.clear();
    mobjtypes.Trim();
}

//
// The container
//

mobjtype_container_c::mobjtype_container_c()
    : qsl_numbered_container_c<mobjtype_c>(&default_mobjtype)
{
}

mobjtype_c *mobjtype_container_c::Lookup(const char *name)
{
    PLIB_ASSERT(name);

    int index = FindLast(name, -1);
    if (index >= 0)
        return (*this)[index];

    if (lax_errors)
        return default_mobjtype;
    QSL_Error("Unknown thing type: %s\n", name);
}

mobjtype_c *mobjtype_container_c::LookupCastMember(int castnum)
{
    mobjtype_c *next = nullptr;   // smallest cast order above castnum
    mobjtype_c *first = nullptr;  // smallest cast order of all

    for (int i = GetSize() - 1; i >= 0; i--)
    {
        mobjtype_c *m = (*this)[i];
        if (m->castorder <= 0)
            continue;
        if (m->castorder == castnum)
            return m;
        if (m->castorder > castnum && (!next || m->castorder < next->castorder))
            next = m;
        if (!first || m->castorder < first->castorder)
            first = m;
    }
    return next ? next : first;
}

mobjtype_c *mobjtype_container_c::LookupPlayer(int playernum)
{
    for (int i = GetSize() - 1; i >= 0; i--)
        if ((*this)[i]->playernum == playernum)
            return (*this)[i];

    QSL_Error("Missing QSL entry for player number %d\n", playernum);
}
