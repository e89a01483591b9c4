// Thing actions of the play simulation: the routines that the states of
// things run when a map object enters them.
#include "src/p_action.h"

#include <algorithm>
#include <cmath>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/p_mobj.h"
#include "src/p_weapon.h"

// not built yet: the routines below do nothing until the play simulation lands.
void P_ActMakeCloseAttemptSound(mobj_s *) {}
void P_ActComboAttack(mobj_s *) {}
void P_ActFaceTarget(mobj_s *) {}
void P_ActPlaySound(mobj_s *) {}
void P_ActKillSound(mobj_s *) {}
void P_ActMakeAmbientSound(mobj_s *) {}
void P_ActMakeActiveSound(mobj_s *) {}
void P_ActMakeAmbientSoundRandom(mobj_s *) {}
void P_ActMakeDyingSound(mobj_s *) {}
void P_ActMakeIntoCorpse(mobj_s *) {}
void P_ActMakeOverKillSound(mobj_s *) {}
void P_ActMakePainSound(mobj_s *) {}
void P_ActPlayerScream(mobj_s *) {}
void P_ActMeleeAttack(mobj_s *) {}
void P_ActRangeAttack(mobj_s *) {}
void P_ActSpareAttack(mobj_s *) {}
void P_ActMakeRangeAttemptSound(mobj_s *) {}
void P_ActRefireCheck(mobj_s *) {}
void P_ActReloadCheck(mobj_s *) {}
void P_ActReloadReset(mobj_s *) {}
void P_ActStandardLook(mobj_s *) {}
void P_ActPlayerSupportLook(mobj_s *) {}
void P_ActStandardChase(mobj_s *) {}
void P_ActResurrectChase(mobj_s *) {}
void P_ActWalkSoundChase(mobj_s *) {}
void P_ActStandardMeander(mobj_s *) {}
void P_ActPlayerSupportMeander(mobj_s *) {}
void P_ActDamageExplosion(mobj_s *) {}
void P_ActThrust(mobj_s *) {}
void P_ActResetSpreadCount(mobj_s *) {}
void P_ActCheckBlood(mobj_s *) {}
void P_ActCheckMoving(mobj_s *) {}
void P_ActCheckActivity(mobj_s *) {}
void P_ActJump(mobj_s *) {}
void P_ActBecome(mobj_s *) {}
void P_ActExplode(mobj_s *) {}
void P_ActActivateLineType(mobj_s *) {}
void P_ActEnableRadTrig(mobj_s *) {}
void P_ActDisableRadTrig(mobj_s *) {}
void P_ActTouchyRearm(mobj_s *) {}
void P_ActTouchyDisarm(mobj_s *) {}
void P_ActBounceRearm(mobj_s *) {}
void P_ActBounceDisarm(mobj_s *) {}
void P_ActPathCheck(mobj_s *) {}
void P_ActPathFollow(mobj_s *) {}
void P_ActSetInvuln(mobj_s *) {}
void P_ActClearInvuln(mobj_s *) {}
void P_ActDropItem(mobj_s *) {}
void P_ActSpawn(mobj_s *) {}
void P_ActTransSet(mobj_s *) {}
void P_ActTransFade(mobj_s *) {}
void P_ActTransMore(mobj_s *) {}
void P_ActTransLess(mobj_s *) {}
void P_ActTransAlternate(mobj_s *) {}
void P_ActDLightRandom(mobj_s *) {}
void P_ActDLightColour(mobj_s *) {}
void P_ActSetSkin(mobj_s *) {}
void P_ActFaceDir(mobj_s *) {}
void P_ActTurnDir(mobj_s *) {}
void P_ActTurnRandom(mobj_s *) {}
void P_ActMlookFace(mobj_s *) {}
void P_ActMlookTurn(mobj_s *) {}
void P_ActMoveFwd(mobj_s *) {}
void P_ActMoveRight(mobj_s *) {}
void P_ActMoveUp(mobj_s *) {}
void P_ActStopMoving(mobj_s *) {}
void P_ActDie(mobj_s *) {}
void P_ActWunkDie(mobj_s *) {}
void P_ActBrainSpit(mobj_s *) {}
void P_ActCubeSpawn(mobj_s *) {}
void P_ActBrainScream(mobj_s *) {}
void P_ActBrainMissileExplode(mobj_s *) {}
void P_ActBrainDie(mobj_s *) {}

// not built yet: the shoot spots of aimed attacks.
void P_FreeShootSpots()
{
}

// not built yet: player attacks; a shot hurts nothing.
void P_PlayerAttack(mobj_s *, const atkdef_c *)
{
}

// not built yet: monsters hear nothing.
void P_NoiseAlert(player_s *)
{
}

// The light value of a light action: from the acting weapon sprite's state
// when a weapon runs the action, else from the object's own state. Types
// whose light was converted from the old kinds take it as a square root.
static bool DLightArgument(const mobj_s *mo, float *value)
{
    const state_s *st = P_RunningWeaponState(mo);
    if (!st)
        st = mo->state;
    if (!st || !st->action_arg)
        return false;
    float v = static_cast<float>(*static_cast<const int *>(st->action_arg));
    if (mo->info->hyperflags & HF_QUADRATIC_COMPAT)
        v = std::sqrt(std::max(0.0f, v)) * 10.0f;
    *value = v;
    return true;
}

void P_ActDLightSet(mobj_s *mo)
{
    float v;
    if (DLightArgument(mo, &v))
        mo->dlight.qty = mo->dlight.target = v;
}

void P_ActDLightFade(mobj_s *mo)
{
    float v;
    if (DLightArgument(mo, &v))
        mo->dlight.target = v;
}
