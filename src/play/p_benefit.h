// The benefit pass: what a benefit list (of a pick-up, a thing's starting
// inventory or a script) gives a player or takes away.
#ifndef KRAG_P_BENEFIT_H
#define KRAG_P_BENEFIT_H

struct benefit_s;
struct mobj_s;
struct player_s;

// The state of one pass over a list, and what it found.
struct pickup_info_t
{
    benefit_s *list;
    bool lose;
    player_s *player;
    // The item picked up, or none.
    mobj_s *item;
    bool dropped;

    // The slot of a weapon given now, -1 none.
    int new_weapon;
    // An ammunition type that went from none to some, -1 none.
    int new_ammo;

    bool got_it;
    // The item stays for the other players.
    bool keep_it;
    bool silent;
    // A placed weapon that was not given gives no ammunition either.
    bool no_ammo;

    void Init(player_s *p, benefit_s *benefits, bool lose_them);
};

// Weapons first, then every other benefit in list order.
void P_RunBenefitPass(pickup_info_t *info);

// One pass with no item context beyond `item`; true when anything was
// given or taken.
bool P_GiveBenefitList(player_s *p, mobj_s *item, benefit_s *list, bool lose);

#endif
