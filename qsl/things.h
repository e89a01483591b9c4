// Thing definitions: every kind of map object with its fields, flag
// keywords and states, the THINGS reader, and the container with its
// lookups by name, editor number, cast order and player number.
#ifndef KRAG_QSL_THINGS_H
#define KRAG_QSL_THINGS_H

#include <string>
#include <vector>

#include "qsl/benefits.h"
#include "qsl/containers.h"
#include "qsl/fields.h"
#include "qsl/states.h"

// Bits of `flags`.
enum
{
    MF_SPECIAL = 0x1,
    MF_SOLID = 0x2,
    MF_SHOOTABLE = 0x4,
    MF_NOSECTOR = 0x8,
    MF_NOBLOCKMAP = 0x10,
    MF_AMBUSH = 0x20,
    MF_SPAWNCEILING = 0x100,
    MF_NOGRAVITY = 0x200,
    MF_DROPOFF = 0x400,
    MF_PICKUP = 0x800,
    MF_NOCLIP = 0x1000,
    MF_SLIDE = 0x2000,
    MF_FLOAT = 0x4000,
    MF_TELEPORT = 0x8000,
    MF_MISSILE = 0x10000,
    MF_DROPPED = 0x20000,
    MF_FUZZY = 0x40000,
    MF_NOBLOOD = 0x80000,
    MF_CORPSE = 0x100000,
    MF_COUNTKILL = 0x400000,
    MF_COUNTITEM = 0x800000,
    MF_SKULLFLY = 0x1000000,
    MF_NOTDMATCH = 0x2000000,
    MF_STEALTH = 0x4000000,
    MF_TOUCHY = 0x10000000
};

// Bits of `extendedflags`.
enum
{
    EF_EXPLODEIMMUNE = 0x1,
    EF_NORESPAWN = 0x4,
    EF_NOGRAVKILL = 0x8,
    EF_DISLOYALTYPE = 0x10,
    EF_OWNATTACKHURTS = 0x20,
    EF_TRIGGERHAPPY = 0x100,
    EF_SIMPLEARMOUR = 0x100,
    EF_NEVERTARGET = 0x200,
    EF_NOGRUDGE = 0x400,
    EF_NORESURRECT = 0x1000,
    EF_BOUNCE = 0x2000,
    EF_EDGEWALKER = 0x4000,
    EF_GRAVFALL = 0x8000,
    EF_CLIMBABLE = 0x10000,
    EF_WATERWALKER = 0x20000,
    EF_MONSTER = 0x40000,
    EF_CROSSLINES = 0x80000,
    EF_NOFRICTION = 0x100000,
    EF_EXTRA = 0x200000,
    EF_USABLE = 0x800000,
    EF_BLOCKSHOTS = 0x1000000,
    EF_TUNNEL = 0x4000000,
    EF_ALWAYSLOUD = 0x20000000
};

// Bits of `hyperflags`.
enum
{
    HF_FORCEPICKUP = 0x1,
    HF_SIDEIMMUNE = 0x2,
    HF_SIDEGHOST = 0x4,
    HF_ULTRALOYAL = 0x8,
    HF_NOZBUFFER = 0x10,
    HF_HOVER = 0x20,
    HF_PUSHABLE = 0x40,
    HF_POINT_FORCE = 0x80,
    HF_PASSMISSILE = 0x100,
    HF_INVULNERABLE = 0x200,
    HF_VAMPIRE = 0x400,
    HF_QUADRATIC_COMPAT = 0x800,  // the light was converted from QUADRATIC
    HF_NO_AUTOAIM = 0x2000,
    HF_TILT = 0x8000
};

enum sprite_yalign_e
{
    SPYA_BOTTOMUP = 0,
    SPYA_MIDDLE = 1,
    SPYA_TOPDOWN = 2
};

enum glow_type_e
{
    GLOW_NONE = 0,
    GLOW_FLOOR = 1,
    GLOW_CEILING = 2,
    GLOW_WALL = 3
};

class mobjtype_c
{
public:
    mobjtype_c();
    explicit mobjtype_c(const char *name);
    ~mobjtype_c();

    mobjtype_c(const mobjtype_c &) = delete;

    // Every field but the name back to its default.
    void Default();
    // Every field but the name and the number; texts and chains are
    // copied, so later changes to either definition leave the other alone.
    void CopyDetail(const mobjtype_c &src);
    // Lights of the old LINEAR and QUADRATIC types become MODULATE ones.
    void DLightCompatibility();

    std::string name;
    int number;

    std::vector<state_range_t> state_grp;

    int spawn_state;
    int idle_state;
    int chase_state;
    int pain_state;
    int missile_state;
    int melee_state;
    int death_state;
    int overkill_state;
    int raise_state;
    int resurrect_state;
    int meander_state;
    int bounce_state;
    int touch_state;
    int gib_state;
    int reload_state;

    int reactiontime;
    float painchance;
    float spawnhealth;
    float speed;
    float float_speed;
    float radius;
    float height;
    float step_size;
    float mass;

    int flags;
    int extendedflags;
    int hyperflags;

    damage_c explode_damage;
    float explode_radius;

    benefit_s *lose_benefits;
    benefit_s *pickup_benefits;
    pickup_effect_c *pickup_effects;
    plib::strent_c pickup_message;
    benefit_s *initial_benefits;

    int castorder;
    plib::strent_c cast_title;
    int respawntime;
    float translucency;
    float min_attack_chance;
    colourmap_c *palette_remap;

    int jump_delay;
    float jumpheight;
    float crouchheight;
    float viewheight;  // fraction of the height
    float shotheight;  // fraction of the height
    float maxfall;
    float fast;
    float scale;
    float aspect;
    float bounce_speed;
    float bounce_up;
    float sight_slope;
    angle_t sight_angle;
    float ride_friction;
    float shadow_translucency;

    sfx_s *sighting_sound;
    sfx_s *combat_sound;
    sfx_s *painsound;
    sfx_s *deathsound;
    sfx_s *secretsound;
    sfx_s *overkill_sound;
    sfx_s *activesound;
    sfx_s *walksound;
    sfx_s *jump_sound;
    sfx_s *falling_sound;
    sfx_s *noway_sound;
    sfx_s *oof_sound;
    sfx_s *gasp_sound;
    sfx_s *gloop_sound;

    int fuse;
    int reload_shots;
    float armour_protection;
    float armour_depletion;
    int armour_class;
    int side;
    int playernum;
    int sprite_yalign;
    int model_skin;
    float model_scale;
    float model_aspect;
    float model_bias;
    int lung_capacity;
    int gasp_start;
    damage_c choke_damage;
    float bobbing;
    int immunity;
    int resistance;
    int ghost;
    float resistance_multiply;
    float resistance_painchance;

    atkdef_c *closecombat;
    atkdef_c *rangeattack;
    atkdef_c *spareattack;

    dlight_info_c dlight[2];
    int glow_type;
    weakness_info_c weak;

    // Filled from the names by the clean-up.
    mobjtype_c *dropitem;
    plib::strent_c dropitem_name;
    mobjtype_c *blood;
    plib::strent_c blood_name;
    mobjtype_c *respawneffect;
    plib::strent_c respawn_effect_name;
    mobjtype_c *spitspot;
    plib::strent_c spit_spot_name;

private:
    mobjtype_c &operator=(const mobjtype_c &) = default;
    void FreeChains();
};

// By number, 0 is the default thing and an unknown number gives null.
class mobjtype_container_c : public qsl_numbered_container_c<mobjtype_c>
{
public:
    mobjtype_container_c();

    using qsl_numbered_container_c<mobjtype_c>::Lookup;
    // The most recent definition of the name; an unknown name is fatal,
    // or the default thing under lax errors.
    mobjtype_c *Lookup(const char *name);
    // The cast member of that place, the next one after it, or the first.
    mobjtype_c *LookupCastMember(int castnum);
    // The last definition of that player; none is fatal.
    mobjtype_c *LookupPlayer(int playernum);
};

extern mobjtype_container_c mobjtypes;
// The thing every unknown name stands for under lax errors; not part of
// the container.
extern mobjtype_c *default_mobjtype;
// The definition being filled, by this reader or the attack reader; null
// outside the reading of a thing.
extern mobjtype_c *dynamic_mobj;

void QSL_MobjInit();
void QSL_MobjCleanUp();

// Also takes the thing fields of an attack, with dynamic_mobj pointing at
// the attack's own thing.
void ThingParseField(const char *field, const char *contents, int index, bool is_last);

#endif
