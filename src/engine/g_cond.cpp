// The condition chains of radius trigger scripts: what a thing, and for
// most kinds its player, must have or be doing.
#include "src/engine/g_game.h"

#include "qsl/benefits.h"
#include "src/play/p_mobj.h"

// Set on a body by the player code while it crouches.
static constexpr int CROUCHING_FLAG = 0x2000000;

static int Rounded(float amount)
{
    return static_cast<int>(amount + 0.5f);
}

static bool HasWeapon(const player_s *p, const weapondef_c *weap)
{
    for (const playerweapon_t &w : p->weapons)
        if (w.owned && w.info == weap)
            return true;
    return false;
}

// The test of one condition for a thing with a player.
static bool PlayerTest(const condition_check_s *cond, const mobj_s *mo, const player_s *p)
{
    switch (cond->type)
    {
    case COND_ARMOUR:
        if (cond->sub.type == COND_ANY_ARMOUR)
            return Rounded(cond->amount) <= p->totalarmour;
        return cond->sub.type >= 0 && cond->sub.type < NUMARMOUR &&
               Rounded(cond->amount) <= p->armours[cond->sub.type];
    case COND_KEY:
        return (p->cards & cond->sub.type) != 0;
    case COND_WEAPON:
        return HasWeapon(p, cond->sub.weap);
    case COND_POWERUP:
        return cond->sub.type >= 0 && cond->sub.type < NUMPOWERS &&
               p->powers[cond->sub.type] > cond->amount;
    case COND_AMMO:
        return cond->sub.type >= 0 && cond->sub.type < NUMAMMO &&
               p->ammo[cond->sub.type].num >= Rounded(cond->amount);
    case COND_JUMPING:
        return p->jumpwait > 0;
    case COND_CROUCHING:
        return (mo->extendedflags & CROUCHING_FLAG) != 0;
    case COND_SWIMMING:
        return p->swimming;
    case COND_ATTACKING:
        return (p->cmd.button_bits & BUTTON_FIRE) || (p->cmd.xbutton_bits & XBUTTON_ALT_ATTACK);
    case COND_RAMPAGING:
        return p->attackdown_count > 69;
    case COND_USING:
        return (p->cmd.button_bits & BUTTON_USE) != 0;
    case COND_ACTION1:
        return (p->cmd.xbutton_bits & XBUTTON_ACTION1) != 0;
    case COND_ACTION2:
        return (p->cmd.xbutton_bits & XBUTTON_ACTION2) != 0;
    case COND_WALKING:
        return p->actual_speed > 1.0f && mo->floorz >= mo->z;
    default:
        return false;
    }
}

// A condition that needs a player fails for a thing without one, whether
// it is negated or not.
static bool ConditionHolds(const condition_check_s *cond, const mobj_s *mo)
{
    switch (cond->type)
    {
    case COND_NONE:
        return true;
    case COND_HEALTH:
        return (cond->amount <= mo->health) != cond->negate;
    default:
        if (!mo->player)
            return false;
        return PlayerTest(cond, mo, mo->player) != cond->negate;
    }
}

bool G_CheckConditions(mobj_s *mo, condition_check_s *chain)
{
    for (const condition_check_s *cond = chain; cond; cond = cond->next)
        if (!ConditionHolds(cond, mo))
            return false;
    return true;
}
