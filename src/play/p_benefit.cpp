// The benefit pass: what a benefit list gives a player or takes away, kind
// by kind: weapons, ammunition and its limits, keys, health, armour and
// powers.
#include "src/play/p_benefit.h"

#include <algorithm>

#include "qsl/benefits.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "src/play/p_mobj.h"
#include "src/play/p_weapon.h"

// Applies a list of benefits to a player, either giving or taking, and reports whether anything
// was used. One record travels through the pass: it holds the player, the item and the direction,
// and gathers what happened. Weapons go first, in a pass of their own, because the ammunition step
// needs to know whether a new weapon arrived or ammunition is barred. The other kinds follow in
// list order. This rate turns the seconds of a power into tics.
static constexpr int TICRATE = 35;
static constexpr int PW_SCUBA = 8;

// Clears the whole record first, so results of an earlier use cannot leak in. Both markers start
// at -1 because 0 is a valid slot and ammunition type. The item is cleared too and must be set
// after this call.
void pickup_info_t::Init(player_s *p, benefit_s *benefits, bool lose_them)
{
    *this = pickup_info_t{};
    list = benefits;
    lose = lose_them;
    player = p;
    new_weapon = -1;
    new_ammo = -1;
}

static void GiveWeapon(pickup_info_t *pu, benefit_s *be)
{
    weapondef_c *info = be->sub.weap;
    if (!info)
        I_Error("Assertion '%s' failed.\n", "info");

    player_s *p = pu->player;
    if (pu->lose)
    {
        if (P_RemoveWeapon(p, info))
            pu->got_it = true;
        return;
    }

    int slot;
    // Here the item is used up by whoever takes it. A weapon that is refused does not bar
    // ammunition, so its owner can still take the rounds.
    if (numplayers < 2 || deathmatch == 2 || !pu->item || pu->dropped)
    {
        if (P_AddWeapon(p, info, &slot))
        {
            pu->got_it = true;
            pu->new_weapon = slot;
        }
        return;
    }

    // A placed weapon in a game of several players stays for the others.
    if (P_AddWeapon(p, info, &slot))
    {
        pu->got_it = true;
        pu->keep_it = true;
        pu->new_weapon = slot;
    }
    else
    {
        // The weapon stays on the floor, so without this its owner could collect ammunition from
        // it again and again.
        pu->no_ammo = true;
    }
}

static bool ListHasWeapon(const benefit_s *list)
{
    for (const benefit_s *be = list; be; be = be->next)
        if (be->type == BENEFIT_WEAPON)
            return true;
    return false;
}

static void GiveAmmo(pickup_info_t *pu, benefit_s *be)
{
    if (pu->no_ammo)
        return;
    player_s *p = pu->player;

    // Adding a half rounds to the nearest whole number: 2.4 becomes 2 and 2.5 becomes 3.
    int num = static_cast<int>(be->amount + 0.5f);
    // In this mode a placed weapon brings two and a half times the rounds: 8 becomes 20.
    if (deathmatch == 1 && pu->item && !pu->dropped && ListHasWeapon(pu->list))
        num = static_cast<int>(be->amount * 2.5f + 0.5f);

    const int type = be->sub.type;
    if (num <= 0 || type == AM_DontCare)
        return;
    if (type < 0 || type >= NUMAMMO)
        I_Error("GiveAmmo: bad type %i", type);

    playerammo_t &ammo = p->ammo[type];
    if (pu->lose)
    {
        if (ammo.num > 0)
        {
            ammo.num = std::max(0, ammo.num - num);
            pu->got_it = true;
        }
        return;
    }

    // The skills of double ammunition double only what items give.
    if (pu->item && (gameskill == 0 || gameskill == 4))
        num *= 2;

    bool filled = false;
    if (pu->new_weapon >= 0)
    {
        // May use up part or all of the rounds through its pointer. With none left the ammunition
        // was taken, even if the player's reserve did not change.
        filled = P_TryFillNewWeapon(p, pu->new_weapon, type, &num);
        if (num == 0)
        {
            pu->got_it = true;
            return;
        }
    }

    // Dropped items give half, rounded down, but a single round is not lost: 5 gives 2 and 1 gives
    // 1. Doubling comes before the weapon is filled and halving after it, so the fill draws on the
    // full amount.
    if (pu->dropped && num > 1)
        num /= 2;

    if (ammo.num >= ammo.max)
    {
        if (filled)
            pu->got_it = true;
        return;
    }
    // Noted only when the reserve was empty.
    if (ammo.num == 0)
        pu->new_ammo = type;
    ammo.num = std::min(ammo.max, ammo.num + num);
    pu->got_it = true;
}

static void GiveAmmoLimit(pickup_info_t *pu, benefit_s *be)
{
    const int limit = static_cast<int>(be->amount + 0.5f);
    const int type = be->sub.type;
    if (type < 0 || type >= NUMAMMO)
        I_Error("GiveAmmoLimit: bad type %i", type);

    playerammo_t &ammo = pu->player->ammo[type];
    // Giving can only raise the maximum and taking can only lower it. Taking with a limit of 200
    // from a maximum of 400 leaves 200, and 350 rounds held are then cut to 200.
    if (pu->lose ? limit < ammo.max : limit > ammo.max)
        ammo.max = limit;
    ammo.num = std::min(ammo.num, ammo.max);
    pu->got_it = true;
}

static void GiveKey(pickup_info_t *pu, benefit_s *be)
{
    player_s *p = pu->player;
    const int bits = be->sub.type;
    bool changed;
    if (pu->lose)
    {
        changed = (p->cards & bits) != 0;
        if (changed)
            p->cards &= ~bits;
    }
    else
    {
        changed = !(p->cards & bits);
        if (changed)
            p->cards |= bits;
    }

    // Keys stay for the others in a co-operative game; one that changed
    // nothing is not picked up again on every tic its holder touches it.
    if (!deathmatch && numplayers > 1)
    {
        pu->keep_it = true;
        if (changed)
            pu->got_it = true;
        return;
    }
    // In other games the key is used up even by a player who already holds it.
    pu->got_it = true;
}

static void GiveHealth(pickup_info_t *pu, benefit_s *be)
{
    player_s *p = pu->player;
    if (pu->lose)
    {
        // Loss goes through the normal damage routine instead of a plain subtraction, so the usual
        // effects of being hurt apply.
        P_DamageMobj(p->mo, pu->item, nullptr, be->amount, nullptr, false);
        pu->got_it = true;
        return;
    }
    if (p->health >= be->limit)
        return;
    // Health exists on the player and on the body, and both must change together. At 95 with a
    // limit of 100, a gift of 10 gives 100; at or above the limit the item is left alone.
    p->health = std::min(be->limit, p->health + be->amount);
    if (p->mo)
        p->mo->health = p->health;
    pu->got_it = true;
}

static void TakeArmourType(pickup_info_t *pu, int a_class)
{
    // Armour given without an item, or by one with negative protection, leaves the recorded type
    // as it was.
    const mobjtype_c *item = pu->item ? pu->item->info : nullptr;
    if (item && item->armour_protection >= 0)
        pu->player->armour_types[a_class] = item;
}

static void GiveArmour(pickup_info_t *pu, benefit_s *be)
{
    player_s *p = pu->player;
    const int a_class = be->sub.type;
    if (!(0 <= a_class && a_class < NUMARMOUR))
        I_Error("Assertion '%s' failed.\n", "0 <= a_class && a_class < NUMARMOUR");

    float amount = be->amount;
    if (pu->lose)
    {
        if (p->armours[a_class] > 0)
        {
            p->armours[a_class] = std::max(0.0f, p->armours[a_class] - amount);
            P_UpdateTotalArmour(p);
            pu->got_it = true;
        }
        return;
    }

    const bool simple = !pu->item || (pu->item->info->extendedflags & EF_SIMPLEARMOUR);
    // Simple armour looks only at its own class: it fills the room there and leaves the other
    // classes and the total out of it.
    if (simple)
    {
        amount = std::min(amount, be->limit - p->armours[a_class]);
        if (amount <= 0)
            return;
        p->armours[a_class] += amount;
        TakeArmourType(pu, a_class);
        P_UpdateTotalArmour(p);
        pu->got_it = true;
        return;
    }

    // Upgrade mode: the lower classes' armour turns into this class, and
    // the total grows only by the room under the limit.
    const float room = be->limit - p->totalarmour;
    if (room < 0)
        return;
    float upgrade = 0;
    for (int c = 0; c < a_class; c++)
        upgrade += p->armours[c];
    // With 100 in class 0, a gift of 200 to class 1 and a limit of 200, the room is 100 and the
    // upgrade 100, so all 200 are granted. Class 0 then drops to 0 and the total ends at 200.
    upgrade = std::min(upgrade, amount);
    amount = std::min(amount, room + upgrade);
    if (amount == 0 && upgrade == 0)
        return;
    SYS_ASSERT(amount >= 0);
    SYS_ASSERT(upgrade >= 0);

    p->armours[a_class] += amount;
    TakeArmourType(pu, a_class);
    // Drains the nearest lower class first and works downward until the upgraded amount is paid
    // for.
    for (int c = a_class - 1; c >= 0 && upgrade > 0; c--)
    {
        const float take = std::min(upgrade, p->armours[c]);
        p->armours[c] -= take;
        upgrade -= take;
    }
    // The total is a stored sum, read above to find the room, so each change to a class must
    // refresh it.
    P_UpdateTotalArmour(p);
    pu->got_it = true;
}

static void GivePower(pickup_info_t *pu, benefit_s *be)
{
    player_s *p = pu->player;
    const int pw = be->sub.type;
    // An unknown power is ignored, while an unknown ammunition type is an error.
    if (pw < 0 || pw >= NUMPOWERS)
        return;
    float &power = p->powers[pw];
    if (pu->lose)
    {
        if (power > 0)
        {
            power = std::max(0.0f, power - be->amount * TICRATE);
            pu->got_it = true;
        }
        return;
    }
    // Powers are kept in tics: an amount of 30 adds 1050. One already at its limit leaves the item
    // untouched.
    const float limit = be->limit * TICRATE;
    if (power >= limit)
        return;
    power = std::min(limit, power + be->amount * TICRATE);
    // Gaining this power also fills the lungs to the body's full capacity.
    if (pw == PW_SCUBA && p->mo)
        p->air_in_lungs = p->mo->info->lung_capacity;
    pu->got_it = true;
}

void P_RunBenefitPass(pickup_info_t *pu)
{
    for (benefit_s *be = pu->list; be; be = be->next)
        if (be->type == BENEFIT_WEAPON && be->amount >= 0)
            GiveWeapon(pu, be);

    for (benefit_s *be = pu->list; be; be = be->next)
    {
        // Only powers read a negative amount.
        if (be->amount < 0 && be->type != BENEFIT_POWERUP)
            continue;
        switch (be->type)
        {
        case BENEFIT_AMMO:
            GiveAmmo(pu, be);
            break;
        case BENEFIT_AMMOLIMIT:
            GiveAmmoLimit(pu, be);
            break;
        case BENEFIT_KEY:
            GiveKey(pu, be);
            break;
        case BENEFIT_HEALTH:
            GiveHealth(pu, be);
            break;
        case BENEFIT_ARMOUR:
            GiveArmour(pu, be);
            break;
        case BENEFIT_POWERUP:
            GivePower(pu, be);
            break;
        // Weapons land here on the second walk and are not given twice.
        default:
            break;
        }
    }
}

bool P_GiveBenefitList(player_s *p, mobj_s *item, benefit_s *list, bool lose)
{
    pickup_info_t pu;
    pu.Init(p, list, lose);
    // Set after Init, which wipes it. A null item marks a gift without a pickup, which gets no
    // skill doubling and treats armour as simple.
    pu.item = item;
    P_RunBenefitPass(&pu);
    return pu.got_it;
}
