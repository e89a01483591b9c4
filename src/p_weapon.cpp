// Weapon actions of the play simulation: the routines that the states of
// weapons run for the player who holds the weapon.
#include "src/p_weapon.h"

// not built yet: the routines below do nothing until the play simulation lands.
void A_Raise(mobj_s *) {}
void A_Lower(mobj_s *) {}
void A_WeaponReady(mobj_s *) {}
void A_WeaponEmpty(mobj_s *) {}
void A_WeaponShoot(mobj_s *) {}
void A_WeaponEject(mobj_s *) {}
void A_ReFire(mobj_s *) {}
void A_NoFire(mobj_s *) {}
void A_NoFireReturn(mobj_s *) {}
void A_WeaponKick(mobj_s *) {}
void A_CheckReload(mobj_s *) {}
void A_WeaponPlaySound(mobj_s *) {}
void A_WeaponKillSound(mobj_s *) {}
void A_WeaponSetSkin(mobj_s *) {}
void A_WeaponJump(mobj_s *) {}
void A_WeaponUnzoom(mobj_s *) {}
void A_WeaponEnableRadTrig(mobj_s *) {}
void A_WeaponDisableRadTrig(mobj_s *) {}
void A_WeaponShootSA(mobj_s *) {}
void A_ReFireSA(mobj_s *) {}
void A_NoFireSA(mobj_s *) {}
void A_NoFireReturnSA(mobj_s *) {}
void A_CheckReloadSA(mobj_s *) {}
void A_GunFlash(mobj_s *) {}
void A_GunFlashSA(mobj_s *) {}
void A_Light0(mobj_s *) {}
void A_Light1(mobj_s *) {}
void A_Light2(mobj_s *) {}
void A_WeaponTransSet(mobj_s *) {}
void A_WeaponTransFade(mobj_s *) {}
void A_SetCrosshair(mobj_s *) {}
void A_TargetJump(mobj_s *) {}
void A_FriendJump(mobj_s *) {}
void A_SFXWeapon1(mobj_s *) {}
void A_SFXWeapon2(mobj_s *) {}
void A_SFXWeapon3(mobj_s *) {}

// not built yet: weapon sprites; no weapon is brought up.
void P_SetupPsprites(player_s *)
{
}
