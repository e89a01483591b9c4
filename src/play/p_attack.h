// Attacks: every attack a monster, a player's weapon or a projectile makes
// is an attack definition carried out here by its type (projectiles, shots,
// blows, spawners, trackers, sprays, body slams, shots at boss spots). The
// attack actions of the thing table and P_PlayerAttack are declared in
// p_action.h.
#ifndef KRAG_P_ATTACK_H
#define KRAG_P_ATTACK_H

#include <vector>

class mobjtype_c;
struct mobj_s;

// Bit of `extendedflags`: a projectile launched at a target that has not
// made its first homing step yet.
constexpr int EF_FIRST_TRACE = 0x40;

// The spots the boss brain's cubes are aimed at: number -1 until the first
// aimed attack of the level looks them up, 0 when there are none. The
// objects are not counted.
struct brain_spots_s
{
    int number = -1;
    std::vector<mobj_s *> targets;
};
extern brain_spots_s brain_spots;
// The spot last shot at; kept across levels.
extern int current_spot;

// Lists every object of that type, in object-list order.
void P_LookForShootSpots(const mobjtype_c *spot_type);

#endif
