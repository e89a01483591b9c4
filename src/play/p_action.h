// Thing actions of the play simulation: the routines that the states of
// things run when a map object enters them.
#ifndef KRAG_P_ACTION_H
#define KRAG_P_ACTION_H

// Declares the actions that states run on a map object, with two entry points for players and one
// for the end of a level. Every action takes just the acting object and returns nothing, so its
// outcome lies in that object's fields or in the world. Attack actions depend on order: facing
// sets the angle that an attack then reads, and an attack leaves itself as the current one for a
// later refire check. Ending a level must drop the stored spots, as they are plain pointers to its
// objects.
struct mobj_s;
struct player_s;
class atkdef_c;

// Level end: the spots that aimed attacks were sent to go.
void P_FreeShootSpots();

void P_ActMakeCloseAttemptSound(mobj_s *mo);
// Chooses between the type's own close and range attacks by distance and sight, and does not read
// a state argument.
void P_ActComboAttack(mobj_s *mo);
void P_ActFaceTarget(mobj_s *mo);
void P_ActPlaySound(mobj_s *mo);
void P_ActKillSound(mobj_s *mo);
void P_ActMakeAmbientSound(mobj_s *mo);
void P_ActMakeActiveSound(mobj_s *mo);
void P_ActMakeAmbientSoundRandom(mobj_s *mo);
void P_ActMakeDyingSound(mobj_s *mo);
void P_ActMakeIntoCorpse(mobj_s *mo);
void P_ActMakeOverKillSound(mobj_s *mo);
void P_ActMakePainSound(mobj_s *mo);
void P_ActPlayerScream(mobj_s *mo);
// A state argument, where there is one, must point to an attack definition; it overrides the
// type's own attack. The range and spare attacks follow the same rule.
void P_ActMeleeAttack(mobj_s *mo);
void P_ActRangeAttack(mobj_s *mo);
void P_ActSpareAttack(mobj_s *mo);
void P_ActMakeRangeAttemptSound(mobj_s *mo);
// Belongs after an attack in a run of states, since it judges the attack last stored in the object
// and does nothing when there is none.
void P_ActRefireCheck(mobj_s *mo);
// Counts one shot for each call, so a firing sequence has to run it once per shot.
void P_ActReloadCheck(mobj_s *mo);
void P_ActReloadReset(mobj_s *mo);
void P_ActStandardLook(mobj_s *mo);
void P_ActPlayerSupportLook(mobj_s *mo);
void P_ActStandardChase(mobj_s *mo);
void P_ActResurrectChase(mobj_s *mo);
void P_ActWalkSoundChase(mobj_s *mo);
void P_ActStandardMeander(mobj_s *mo);
void P_ActPlayerSupportMeander(mobj_s *mo);
void P_ActDamageExplosion(mobj_s *mo);
void P_ActThrust(mobj_s *mo);
void P_ActHomingProjectile(mobj_s *mo);
void P_ActResetSpreadCount(mobj_s *mo);
void P_ActCreateSmokeTrail(mobj_s *mo);
void P_ActTrackerActive(mobj_s *mo);
void P_ActTrackerFollow(mobj_s *mo);
void P_ActTrackerStart(mobj_s *mo);
void P_ActEffectTracker(mobj_s *mo);
void P_ActCheckBlood(mobj_s *mo);
void P_ActCheckMoving(mobj_s *mo);
void P_ActCheckActivity(mobj_s *mo);
void P_ActJump(mobj_s *mo);
void P_ActBecome(mobj_s *mo);
void P_ActExplode(mobj_s *mo);
void P_ActActivateLineType(mobj_s *mo);
void P_ActEnableRadTrig(mobj_s *mo);
void P_ActDisableRadTrig(mobj_s *mo);
void P_ActTouchyRearm(mobj_s *mo);
void P_ActTouchyDisarm(mobj_s *mo);
void P_ActBounceRearm(mobj_s *mo);
void P_ActBounceDisarm(mobj_s *mo);
void P_ActPathCheck(mobj_s *mo);
void P_ActPathFollow(mobj_s *mo);
void P_ActSetInvuln(mobj_s *mo);
void P_ActClearInvuln(mobj_s *mo);
void P_ActDropItem(mobj_s *mo);
void P_ActSpawn(mobj_s *mo);
void P_ActTransSet(mobj_s *mo);
void P_ActTransFade(mobj_s *mo);
void P_ActTransMore(mobj_s *mo);
void P_ActTransLess(mobj_s *mo);
void P_ActTransAlternate(mobj_s *mo);
void P_ActDLightSet(mobj_s *mo);
void P_ActDLightFade(mobj_s *mo);
void P_ActDLightRandom(mobj_s *mo);
void P_ActDLightColour(mobj_s *mo);
void P_ActSetSkin(mobj_s *mo);
void P_ActFaceDir(mobj_s *mo);
void P_ActTurnDir(mobj_s *mo);
void P_ActTurnRandom(mobj_s *mo);
void P_ActMlookFace(mobj_s *mo);
void P_ActMlookTurn(mobj_s *mo);
void P_ActMoveFwd(mobj_s *mo);
void P_ActMoveRight(mobj_s *mo);
void P_ActMoveUp(mobj_s *mo);
void P_ActStopMoving(mobj_s *mo);
void P_ActDie(mobj_s *mo);
void P_ActWunkDie(mobj_s *mo);
void P_ActBrainSpit(mobj_s *mo);
void P_ActCubeSpawn(mobj_s *mo);
void P_ActHomeToSpot(mobj_s *mo);
void P_ActBrainScream(mobj_s *mo);
void P_ActBrainMissileExplode(mobj_s *mo);
void P_ActBrainDie(mobj_s *mo);

// The player's body fires the attack of its weapon.
void P_PlayerAttack(mobj_s *playerobj, const atkdef_c *attack);
// Wakes the monsters that can hear the player.
void P_NoiseAlert(player_s *p);

#endif
