// Weapon actions of the play simulation: the routines that the states of
// weapons run for the player who holds the weapon.
#ifndef KRAG_P_WEAPON_H
#define KRAG_P_WEAPON_H

struct mobj_s;
struct player_s;

// Brings the weapon up at the start of a life.
void P_SetupPsprites(player_s *p);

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
