// Radius trigger scripts inside the module: the reader's reporting and
// argument conventions shared by the keyword parsers, the state list
// builder, and the action routines the states run.
#ifndef KRAG_RAD_LOCAL_H
#define KRAG_RAD_LOCAL_H

#include "src/i_system.h"
#include "src/rad_defs.h"

// Script errors are fatal and name the line; warnings name it too;
// RAD_WarnError is fatal under strict definition checking.
[[noreturn]] void RAD_Error(const char *fmt, ...) KRAG_PRINTF(1, 2);
void RAD_Warning(const char *fmt, ...) KRAG_PRINTF(1, 2);
void RAD_WarnError(const char *fmt, ...) KRAG_PRINTF(1, 2);

// Argument conventions; each is fatal on a text it cannot read except
// RAD_CheckForTime, which warns and leaves `storage` as it was.
void RAD_CheckForInt(const char *info, int *storage);
void RAD_CheckForFloat(const char *info, float *storage);
// A percentage as a fraction; `range` holds it to 0..100%.
void RAD_CheckForPercent(const char *info, float *storage, bool range = true);
void RAD_CheckForTime(const char *info, int *storage);
void RAD_CheckForBoolean(const char *info, bool *storage);
// A thing by editor number or name: exactly one of the two is set.
void RAD_CheckForThing(const char *info, char **name, int *number);
// The text between the quotes of a string argument, backslash-n a line
// feed, as a Z_StrDup copy.
char *RAD_UnquoteString(const char *s);
// A 32-bit angle from an integer: degrees within -360..360, else the
// angle's top 16 bits.
angle_t RAD_IntegerAngle(int n);

// The script being built and the map block around it.
extern rad_script_s *this_rad;
extern const char *this_map;

// Appends a state to the script being built, with the pending wait and
// label.
void RAD_AddState(rad_action_t action, void *param, int param_kind);

// Frees a script and everything it owns; a state's parameter record.
void RAD_FreeScript(rad_script_s *scr);
void RAD_FreeParam(int kind, void *param);

// Copies made with array new (null stays null), the kind the save games
// make and free.
char *RAD_CopyText(const char *text);
void RAD_FreeText(char *text);

// Action routines.
void RAD_ActNOP(rad_trigger_s *trig, void *param);
void RAD_ActTip(rad_trigger_s *trig, void *param);
void RAD_ActTipProps(rad_trigger_s *trig, void *param);
void RAD_ActSpawnThing(rad_trigger_s *trig, void *param);
void RAD_ActPlaySound(rad_trigger_s *trig, void *param);
void RAD_ActKillSound(rad_trigger_s *trig, void *param);
void RAD_ActChangeMusic(rad_trigger_s *trig, void *param);
void RAD_ActHealPlayers(rad_trigger_s *trig, void *param);
void RAD_ActArmourPlayers(rad_trigger_s *trig, void *param);
void RAD_ActDamagePlayers(rad_trigger_s *trig, void *param);
void RAD_ActBenefitPlayers(rad_trigger_s *trig, void *param);
void RAD_ActDamageMonsters(rad_trigger_s *trig, void *param);
void RAD_ActThingEvent(rad_trigger_s *trig, void *param);
void RAD_ActWaitUntilDead(rad_trigger_s *trig, void *param);
void RAD_ActExitLevel(rad_trigger_s *trig, void *param);
void RAD_ActGotoMap(rad_trigger_s *trig, void *param);
void RAD_ActSkill(rad_trigger_s *trig, void *param);
void RAD_ActMoveSector(rad_trigger_s *trig, void *param);
void RAD_ActLightSector(rad_trigger_s *trig, void *param);
void RAD_ActChangeTex(rad_trigger_s *trig, void *param);
void RAD_ActEnableScript(rad_trigger_s *trig, void *param);
void RAD_ActActivateLinetype(rad_trigger_s *trig, void *param);
void RAD_ActUnblockLines(rad_trigger_s *trig, void *param);
void RAD_ActBlockLines(rad_trigger_s *trig, void *param);
void RAD_ActJump(rad_trigger_s *trig, void *param);
void RAD_ActSleep(rad_trigger_s *trig, void *param);
void RAD_ActRetrigger(rad_trigger_s *trig, void *param);
void RAD_ActShowMenu(rad_trigger_s *trig, void *param);
void RAD_ActMenuStyle(rad_trigger_s *trig, void *param);
void RAD_ActJumpOn(rad_trigger_s *trig, void *param);

// The menu forgets a trigger that is freed while it is shown.
void RAD_MenuForgetTrigger(const rad_trigger_s *trig);

#endif
