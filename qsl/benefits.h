// What a player gains, loses or needs: benefit chains of things and
// scripts, the side effects of picking a thing up, and the conditions that
// radius trigger scripts test, with the parsers of their text forms.
#ifndef KRAG_QSL_BENEFITS_H
#define KRAG_QSL_BENEFITS_H

#include "qsl/fields.h"

class weapondef_c;

enum benefit_type_e
{
    BENEFIT_NONE = 0,
    BENEFIT_AMMO = 1,
    BENEFIT_AMMOLIMIT = 2,
    BENEFIT_WEAPON = 3,
    BENEFIT_KEY = 4,
    BENEFIT_HEALTH = 5,
    BENEFIT_ARMOUR = 6,
    BENEFIT_POWERUP = 7
};

// Ammo type, key bits, armour type or power number; the weapon for weapons.
union benefit_sub_u
{
    int type;
    weapondef_c *weap;
};

struct benefit_s
{
    benefit_s *next;
    int type;
    benefit_sub_u sub;
    float amount;
    float limit;  // the most this benefit raises the player's value to
};

enum pickup_effect_type_e
{
    PICKUP_FX_NONE = 0,
    PICKUP_FX_POWERUP = 1,
    PICKUP_FX_SCREEN = 2,
    PICKUP_FX_SWITCH_WEAPON = 3,
    PICKUP_FX_KEEP_POWERUP = 4
};

class pickup_effect_c
{
public:
    pickup_effect_c(pickup_effect_type_e type, int sub, int slot, float time);
    pickup_effect_c(pickup_effect_type_e type, weapondef_c *weap, int slot, float time);

    pickup_effect_c *next;
    pickup_effect_type_e type;
    benefit_sub_u sub;  // power number, or the weapon to switch to
    int slot;           // screen effect slot 0-29
    float time;
};

enum condition_type_e
{
    COND_NONE = 0,
    COND_HEALTH = 1,
    COND_ARMOUR = 2,
    COND_KEY = 3,
    COND_WEAPON = 4,
    COND_POWERUP = 5,
    COND_AMMO = 6,
    COND_JUMPING = 7,
    COND_CROUCHING = 8,
    COND_SWIMMING = 9,
    COND_ATTACKING = 10,
    COND_RAMPAGING = 11,
    COND_USING = 12,
    COND_ACTION1 = 13,
    COND_ACTION2 = 14,
    COND_WALKING = 15
};

// The armour sub-type of a condition that any armour satisfies.
constexpr int COND_ANY_ARMOUR = 5;

struct condition_check_s
{
    condition_check_s *next;  // set by the caller
    bool negate;
    int type;
    benefit_sub_u sub;
    float amount;
};

enum
{
    NUMPOWERS = 16,
    NUMFXSLOTS = 30
};

extern const specflags_t keytype_names[];
extern const specflags_t armourtype_names[];
extern const specflags_t powertype_names[];
extern const specflags_t simplecond_names[];

// Parser of INITIAL_BENEFIT, PICKUP_BENEFIT and LOSE_BENEFIT: one value
// into the chain at `chain` (a benefit_s *). While a thing definition is
// being read (dynamic_mobj set) POWERUP_BERSERK also gives that thing the
// effects of switching to the fist and keeping the berserk power.
void QSL_MobjGetBenefit(const char *value, void *chain);
// Parser of PICKUP_EFFECT: one value into the chain at `chain` (a
// pickup_effect_c *).
void QSL_MobjGetPickupEffect(const char *value, void *chain);
// False, after a warning, when the text is not a condition.
bool QSL_MainParseCondition(const char *text, condition_check_s *check);

// Chains are owned by the record holding them.
benefit_s *QSL_CopyBenefits(const benefit_s *chain);
void QSL_FreeBenefits(benefit_s *chain);
pickup_effect_c *QSL_CopyPickupEffects(const pickup_effect_c *chain);
void QSL_FreePickupEffects(pickup_effect_c *chain);

#endif
