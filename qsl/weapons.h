// Weapon definitions: attacks, ammunition, clips and states of every
// weapon, the action table of weapon states, the WEAPONS reader and the
// container with its lookups.
#ifndef KRAG_QSL_WEAPONS_H
#define KRAG_QSL_WEAPONS_H

#include <string>
#include <vector>

#include "qsl/containers.h"
#include "qsl/fields.h"
#include "qsl/states.h"

enum ammotype_e
{
    AM_DontCare = -1,  // no ammunition
    AM_Bullet = 0,
    AM_Shell,
    AM_Rocket,
    AM_Cell,
    AM_Pellet,
    AM_Nail,
    AM_Grenade,
    AM_Gas,
    NUMAMMO = 16
};

// Weapon specials.
enum
{
    WPSP_SilentToMon = 0x1,
    WPSP_Animated = 0x2,
    WPSP_SwitchAway = 0x10,
    WPSP_Trigger = 0x100,
    WPSP_Fresh = 0x200,
    WPSP_Manual = 0x400,
    WPSP_Partial = 0x800
};

constexpr int DEFAULT_WPSP = WPSP_SwitchAway | WPSP_Trigger | WPSP_Manual | WPSP_Partial;
constexpr int DEFAULT_SEC_WPSP = WPSP_Trigger | WPSP_Manual | WPSP_Partial;

// The pairs below are indexed by attack: 0 primary, 1 secondary.
class weapondef_c
{
public:
    weapondef_c();
    explicit weapondef_c(const char *name);

    weapondef_c(const weapondef_c &) = delete;

    // Every field but the name back to its default, without states.
    void Default();
    // Every field but the name; both then run the same states.
    void CopyDetail(const weapondef_c &src);

    std::string name;

    atkdef_c *attack[2];
    int ammo[2];
    int ammopershot[2];
    int clip_size[2];
    bool autofire[2];
    float kick;

    std::vector<state_range_t> state_grp;

    int up_state;
    int down_state;
    int ready_state;
    int empty_state;
    int idle_state;
    int attack_state[2];
    int reload_state[2];
    int discard_state[2];
    int warmup_state[2];
    int flash_state[2];
    int crosshair;
    int zoom_state;

    bool cheat_excluded;  // the weapon-giving cheat skips it
    bool autogive;        // every player starts with it
    bool feedback;
    weapondef_c *upgrade_weap;
    int priority;
    bool dangerous;
    atkdef_c *eject_attack;
    sfx_s *idle;
    sfx_s *engaged;
    sfx_s *hit;
    sfx_s *start;
    sfx_s *sound1;
    sfx_s *sound2;
    sfx_s *sound3;
    bool nothrust;
    int bind_key;
    int specials[2];
    angle_t zoom_fov;
    bool refire_inacc;
    bool show_clip;
    bool shared_clip;
    float bobbing;
    float swaying;
    int idle_wait;
    float idle_chance;
    int model_skin;
    float model_aspect;
    float model_zaspect;
    float model_bias;
    float model_forward;
    float model_side;

private:
    weapondef_c &operator=(const weapondef_c &) = default;
};

class weapondef_container_c : public qsl_container_c<weapondef_c>
{
public:
    // The first weapon of that name, or null.
    weapondef_c *Lookup(const char *name);
};

extern weapondef_container_c weapondefs;

// NOAMMO, the named types and AMMO1..AMMO16.
extern const specflags_t ammo_types[];

void QSL_WeaponInit();
void QSL_WeaponCleanUp();

// True when `old` lies at most ten upgrade links down from `weapon`.
bool QSL_WeaponIsUpgrade(const weapondef_c *weapon, const weapondef_c *old);

#endif
