// What a player carries: weapons, ammunition, armour and the starting
// inventory.
#include "src/p_inventory.h"

#include "qsl/things.h"
#include "src/e_player.h"

// not built yet: the starting inventory; only the starting health is given.
void P_GiveInitialBenefits(player_s *p, const mobjtype_c *info)
{
    p->health = info->spawnhealth;
}
