// Attack definitions: bullets, projectiles, close-combat blows and spawners,
// each with the implicit thing that its thing fields build, the ATTACKS
// reader and the container with its lookup by name.
#ifndef KRAG_QSL_ATTACKS_H
#define KRAG_QSL_ATTACKS_H

#include "qsl/containers.h"
#include "qsl/fields.h"

enum attackstyle_e
{
    ATK_NONE = 0,
    ATK_PROJECTILE,
    ATK_SPAWNER,
    ATK_TRIPLESPAWNER,
    ATK_SPREADER,
    ATK_RANDOMSPREAD,
    ATK_SHOT,
    ATK_TRACKER,
    ATK_CLOSECOMBAT,
    ATK_SHOOTTOSPOT,
    ATK_SKULLFLY,
    ATK_SMARTPROJECTILE,
    ATK_SPRAY,
    NUMATKCLASS
};

// Bits of `flags`.
enum
{
    AF_TRACESMOKE = 0x1,
    AF_KILLFAILED = 0x2,
    AF_PRESTEP = 0x4,
    AF_SPAWNTELEFRAGS = 0x8,
    AF_NEEDSIGHT = 0x10,
    AF_FACETARGET = 0x20,
    AF_PLAYER = 0x40,
    AF_FORCEAIM = 0x80,
    AF_ANGLEDSPAWN = 0x100,
    AF_NOTRIGGERLINES = 0x200,
    AF_SILENTTOMON = 0x400,
    AF_NOTARGET = 0x800,
    AF_VAMPIRE = 0x1000
};

// The thing number of every implicit thing.
constexpr int IMPLICIT_THING_NUMBER = -7777;

class atkdef_c
{
public:
    atkdef_c();
    explicit atkdef_c(const char *name);

    atkdef_c(const atkdef_c &) = delete;

    // Every field but the name back to its default.
    void Default();
    // Every field but the name.
    void CopyDetail(const atkdef_c &src);

    std::string name;

    int attackstyle;
    int flags;
    sfx_s *initsound;
    sfx_s *sound;
    float accuracy_slope;
    angle_t accuracy_angle;
    float xoffset;
    float yoffset;
    angle_t angle_offset;
    float slope_offset;
    angle_t trace_angle;
    float assault_speed;
    float height;
    float range;
    int count;
    int tooclose;
    float berserk_mul;
    damage_c damage;
    int attack_class;

    int spawn_state;  // first state of the spawned thing, from the clean-up
    plib::strent_c spawn_object_state;
    float notracechance;
    float keepfirechance;

    mobjtype_c *implicit_thing;
    mobjtype_c *spawned_thing;  // from spawned_obj_name, by the clean-up
    plib::strent_c spawned_obj_name;
    int spawn_limit;
    mobjtype_c *puff;  // from puff_ref, by the clean-up
    plib::strent_c puff_ref;

private:
    atkdef_c &operator=(const atkdef_c &) = default;
};

class atkdef_container_c : public qsl_container_c<atkdef_c>
{
public:
    // The first attack of that name; null for none or an empty name.
    atkdef_c *Lookup(const char *name);
};

extern atkdef_container_c atkdefs;

void QSL_AttackInit();
void QSL_AttackCleanUp();

#endif
