// What a player carries: weapon slots, the armour total and the starting
// inventory.
#ifndef KRAG_P_INVENTORY_H
#define KRAG_P_INVENTORY_H

struct player_s;
class mobjtype_c;
class weapondef_c;

// Gives a weapon; true when given, with the slot used in `slot` when
// asked. A full inventory, a weapon without sprites, an owned duplicate or
// an owned upgrade give nothing.
bool P_AddWeapon(player_s *p, weapondef_c *info, int *slot);
// Takes an owned weapon away; true when it was owned.
bool P_RemoveWeapon(player_s *p, weapondef_c *info);
// Makes an owned weapon the pending one; true when a change was asked.
bool P_PlayerSwitchWeapon(player_s *p, weapondef_c *info);
// Which weapon keys have an owned weapon.
void P_UpdateAvailWeapons(player_s *p);
// The armour total, at most 999; classes without armour lose their type.
void P_UpdateTotalArmour(player_s *p);
// The starting state of a reborn player from its thing definition.
void P_GiveInitialBenefits(player_s *p, const mobjtype_c *info);

#endif
