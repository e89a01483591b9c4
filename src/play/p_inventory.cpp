// What a player carries: weapon slots, the armour total and the starting
// inventory.
#include "src/play/p_inventory.h"

#include <algorithm>

#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/play/p_benefit.h"
#include "src/play/p_weapon.h"

// Gives, takes and switches weapons in a player's fixed slots and sets up a reborn player. A slot
// is in use while its owned flag is set; a weapon taken out of the player's hands keeps its info
// and gets PLWEP_Removing, and P_AddWeapon passes over the slot while that flag stands. Giving and
// taking also redirect key_choices and pending_wp, so neither goes on naming a slot that lost its
// weapon. avail_weapons and totalarmour are derived from the slots and armour classes and must be
// rebuilt after a change to them.
static constexpr float MAX_TOTAL_ARMOUR = 999.0f;

void P_UpdateAvailWeapons(player_s *p)
{
    // Cleared first, since the loop only sets keys to 1; a key shared by several weapons stays on
    // while one of them is owned.
    std::fill(std::begin(p->avail_weapons), std::end(p->avail_weapons), 0);
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        const playerweapon_t &pw = p->weapons[i];
        if (!pw.owned)
            continue;
        // An owned slot must have its info, so ownership has to end before info is cleared.
        SYS_ASSERT(p->weapons[i].info);
        if (pw.info->bind_key >= 0 && pw.info->bind_key < NUMWEAPONKEYS)
            p->avail_weapons[pw.info->bind_key] = 1;
    }
}

void P_UpdateTotalArmour(player_s *p)
{
    float total = 0;
    for (int i = 0; i < NUMARMOUR; i++)
    {
        total += p->armours[i];
        if (p->armours[i] <= 0)
            p->armour_types[i] = nullptr;
    }
    // Classes of 600 and 500 give 999 here, while each class keeps its own amount.
    p->totalarmour = std::min(total, MAX_TOTAL_ARMOUR);
}

// Each refusal comes before the first write, so a false return leaves the player and `slot`
// unchanged.
bool P_AddWeapon(player_s *p, weapondef_c *info, int *slot)
{
    if (!P_CheckWeaponSprite(info))
        return false;

    int free_slot = -1;
    int upgraded = -1;
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        const playerweapon_t &pw = p->weapons[i];
        // Still being lowered: neither free nor owned.
        if (pw.flags & PLWEP_Removing)
            continue;
        if (!pw.owned)
        {
            if (free_slot < 0)
                free_slot = i;
            continue;
        }
        if (pw.info == info || QSL_WeaponIsUpgrade(pw.info, info))
            return false;
        // Only remembered here: the old weapon holds its slot until the new one is in place, so an
        // upgrade needs a free slot too.
        if (info->upgrade_weap && pw.info == info->upgrade_weap)
            upgraded = i;
    }
    if (free_slot < 0)
        return false;

    if (slot)
        *slot = free_slot;
    I_Debugf("P_AddWeapon: [%s] @ %d\n", info->name.c_str(), free_slot);

    playerweapon_t &pw = p->weapons[free_slot];
    pw.owned = true;
    pw.info = info;
    pw.flags = 0;
    pw.clip_size = 0;
    pw.sa_clip_size = 0;
    pw.model_skin = info->model_skin;
    P_UpdateAvailWeapons(p);

    // Both clips were just set to 0; only an attack with AM_DontCare is loaded here.
    if (info->ammo[0] == AM_DontCare && info->clip_size[0] > 0)
        pw.clip_size = info->clip_size[0];
    if (info->ammo[1] == AM_DontCare && info->clip_size[1] > 0)
        pw.sa_clip_size = info->clip_size[1];

    if (info->autogive)
        P_TryFillNewWeapon(p, free_slot, AMMO_ANY, nullptr);

    if (upgraded >= 0)
    {
        playerweapon_t &old = p->weapons[upgraded];
        old.owned = false;
        for (int &choice : p->key_choices)
            if (choice == upgraded)
                choice = free_slot;
        // A weapon in hand keeps its info while it is lowered, with the new slot pending;
        // otherwise the slot is free at once.
        if (p->ready_wp == upgraded)
        {
            old.flags |= PLWEP_Removing;
            p->pending_wp = free_slot;
        }
        else
        {
            old.info = nullptr;
        }
        if (p->pending_wp == upgraded)
            p->pending_wp = free_slot;
        // The old weapon was still owned at the first rebuild, so its key could stay on without
        // this second one.
        P_UpdateAvailWeapons(p);
    }
    return true;
}

bool P_RemoveWeapon(player_s *p, weapondef_c *info)
{
    int slot = -1;
    for (int i = 0; i < MAXWEAPONS; i++)
        if (p->weapons[i].owned && p->weapons[i].info == info)
        {
            slot = i;
            break;
        }
    if (slot < 0)
        return false;

    I_Debugf("P_RemoveWeapon: [%s] @ %d\n", info->name.c_str(), slot);
    playerweapon_t &pw = p->weapons[slot];
    // Must precede the rebuild, which would otherwise leave the weapon's key on.
    pw.owned = false;
    P_UpdateAvailWeapons(p);
    for (int &choice : p->key_choices)
        if (choice == slot)
            choice = -1;

    if (p->ready_wp == slot)
    {
        // Lowered first; the slot is reused only once the weapon is down.
        pw.flags |= PLWEP_Removing;
        // A change that is already pending is left to stand.
        if (p->pending_wp == WPSEL_NoChange)
            P_DropWeapon(p);
    }
    else
    {
        pw.info = nullptr;
    }

    // The player was about to switch to the weapon just taken.
    if (p->pending_wp == slot)
    {
        P_SelectNewWeapon(p, -100, AMMO_ANY);
        SYS_ASSERT(p->pending_wp != slot);
    }
    return true;
}

bool P_PlayerSwitchWeapon(player_s *p, weapondef_c *info)
{
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        if (!p->weapons[i].owned || p->weapons[i].info != info)
            continue;
        // The sign is tested first, because a negative ready_wp must not index the slots.
        if (p->ready_wp >= 0 && p->weapons[p->ready_wp].info == info)
            return false;
        p->pending_wp = i;
        return true;
    }
    return false;
}

void P_GiveInitialBenefits(player_s *p, const mobjtype_c *info)
{
    // Reset before anything is given, because P_AddWeapon reads and redirects these selections.
    p->ready_wp = WPSEL_None;
    p->pending_wp = WPSEL_NoChange;
    std::fill(std::begin(p->key_choices), std::end(p->key_choices), -1);

    for (playerammo_t &a : p->ammo)
        a = playerammo_t{};

    p->health = info->spawnhealth;
    p->air_in_lungs = info->lung_capacity;
    p->underwater = false;

    for (int i = 0; i < NUMARMOUR; i++)
    {
        p->armours[i] = 0;
        p->armour_types[i] = nullptr;
    }
    p->totalarmour = 0;
    p->cards = 0;

    P_GiveBenefitList(p, nullptr, info->initial_benefits, false);

    // Runs after the benefit list; P_AddWeapon refuses a weapon that is already owned or has an
    // owned upgrade.
    for (int i = 0; i < weapondefs.GetSize(); i++)
        if (weapondefs[i]->autogive)
            P_AddWeapon(p, weapondefs[i], nullptr);

    P_UpdateAvailWeapons(p);
}
