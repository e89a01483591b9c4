// What a player carries: weapons, ammunition, armour and the starting
// inventory.
#ifndef KRAG_P_INVENTORY_H
#define KRAG_P_INVENTORY_H

struct player_s;
class mobjtype_c;

// The starting state of a reborn player from its thing definition.
void P_GiveInitialBenefits(player_s *p, const mobjtype_c *info);

#endif
