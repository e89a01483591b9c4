// Weapon sprites of the play simulation: the weapon in hand and its flash
// and crosshair, choosing and switching weapons, clips and reloads, and
// the routines that the states of weapons run for the player who holds
// the weapon.
#ifndef KRAG_P_WEAPON_H
#define KRAG_P_WEAPON_H

#include "src/engine/m_math.h"

struct mobj_s;
struct player_s;
struct state_s;
class weapondef_c;

// Weapon-slot selectors of `pending_wp` (and `ready_wp` for none).
enum
{
    WPSEL_None = -1,
    WPSEL_NoChange = -2
};

// The weapon sprites: the weapon, its flash, the crosshair and a spare.
enum
{
    ps_weapon = 0,
    ps_flash = 1,
    ps_crosshair = 2
};

// Bit of `playerweapon_t::flags`: taken away while still in hand.
constexpr int PLWEP_Removing = 1;

// The ammunition type that stands for any in the choices below.
constexpr int AMMO_ANY = -2;

// Clears the sprites at spawn and brings up the ready weapon, or the best
// usable one.
void P_SetupPsprites(player_s *p);
// One tic of the weapon sprites.
void P_MovePsprites(player_s *p);
// A weapon key (0..9) was pressed.
void P_DesireWeaponChange(player_s *p, int key);
// Next (dir >= 1) or previous weapon.
void P_NextPrevWeapon(player_s *p, int dir);
// Chooses the best usable weapon at or above a priority, of that
// ammunition type or of any.
void P_SelectNewWeapon(player_s *p, int priority, int ammotype);
// After a weapon (slot >= 0) or ammunition (slot -1) was picked up.
void P_TrySwitchNewWeapon(player_s *p, int new_weap, int new_ammo);
// Fills a new weapon's clips from the player's ammunition (any type) or
// from a picked-up amount of one type; true when a clip was filled.
bool P_TryFillNewWeapon(player_s *p, int slot, int ammotype, int *qty);
// Fills both clips to their sizes.
void P_FillWeapon(player_s *p, int slot);
// Puts the weapon in hand down (death, removal, telefrag).
void P_DropWeapon(player_s *p);
// The weapon has an UP state and sprites for its states.
bool P_CheckWeaponSprite(const weapondef_c *info);

// Brings `pending_wp` into the hand.
void P_BringUpWeapon(player_s *p);
// Sends a sprite to a state now; a state of another weapon's range goes
// to the same label of `info` when it has one.
void P_SetPsprite(player_s *p, int position, int state, const weapondef_c *info);
// The change happens at the sprite's next tic; state 0 clears it.
void P_SetPspriteDeferred(player_s *p, int position, int state);

// Attack atk of the weapon in the slot can fire now.
bool P_WeaponCanFire(const player_s *p, int slot, int atk);
// Its clip can be refilled from the reserve.
bool P_WeaponCanRefill(const player_s *p, int slot, int atk);
// The weapon can fire its primary attack now or after a reload.
bool P_WeaponUsable(const player_s *p, int slot);

// A weapon's ZOOM_FOV angle in whole degrees.
int P_ZoomDegrees(angle_t zoom_fov);

// The weapon state whose action is running for that body, or none: the
// actions shared with things read their argument from it.
const state_s *P_RunningWeaponState(const mobj_s *mo);

void A_Raise(mobj_s *mo);
void A_Lower(mobj_s *mo);
void A_WeaponReady(mobj_s *mo);
void A_WeaponEmpty(mobj_s *mo);
void A_WeaponShoot(mobj_s *mo);
void A_WeaponEject(mobj_s *mo);
void A_ReFire(mobj_s *mo);
void A_NoFire(mobj_s *mo);
void A_NoFireReturn(mobj_s *mo);
void A_WeaponKick(mobj_s *mo);
void A_CheckReload(mobj_s *mo);
void A_WeaponPlaySound(mobj_s *mo);
void A_WeaponKillSound(mobj_s *mo);
void A_WeaponSetSkin(mobj_s *mo);
void A_WeaponJump(mobj_s *mo);
void A_WeaponUnzoom(mobj_s *mo);
void A_WeaponEnableRadTrig(mobj_s *mo);
void A_WeaponDisableRadTrig(mobj_s *mo);
void A_WeaponShootSA(mobj_s *mo);
void A_ReFireSA(mobj_s *mo);
void A_NoFireSA(mobj_s *mo);
void A_NoFireReturnSA(mobj_s *mo);
void A_CheckReloadSA(mobj_s *mo);
void A_GunFlash(mobj_s *mo);
void A_GunFlashSA(mobj_s *mo);
void A_Light0(mobj_s *mo);
void A_Light1(mobj_s *mo);
void A_Light2(mobj_s *mo);
void A_WeaponTransSet(mobj_s *mo);
void A_WeaponTransFade(mobj_s *mo);
void A_SetCrosshair(mobj_s *mo);
void A_TargetJump(mobj_s *mo);
void A_FriendJump(mobj_s *mo);
void A_SFXWeapon1(mobj_s *mo);
void A_SFXWeapon2(mobj_s *mo);
void A_SFXWeapon3(mobj_s *mo);

#endif
