// Radius trigger scripts inside the module: the reader's reporting and
// argument conventions shared by the keyword parsers, the state list
// builder, and the action routines the states run.
#ifndef KRAG_RAD_LOCAL_H
#define KRAG_RAD_LOCAL_H

#include <string>
#include <vector>

#include "src/system/i_system.h"
#include "src/rad/rad_defs.h"

class style_c;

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
// Rounds halves away from zero, held to the int range.
int RAD_RoundToInt(double value);
// A 32-bit angle from an integer: degrees within -360..360, else the
// angle's top 16 bits.
angle_t RAD_IntegerAngle(int n);

// The script being built and the map block around it.
extern rad_script_s *this_rad;
extern const char *this_map;

// "label[:offset]" as a label and its 0-based offset.
void RAD_ReadLabelOffset(const char *keyword, const char *info, char **label, int *offset);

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

// The parsers of the action keywords, for the reader's table: each takes
// the line's token count and tokens, the keyword first.
void RAD_ParseTip(int pnum, const char **pars);
void RAD_ParseTipLDF(int pnum, const char **pars);
void RAD_ParseTipGraphic(int pnum, const char **pars);
void RAD_ParseTipSlot(int pnum, const char **pars);
void RAD_ParseTipPos(int pnum, const char **pars);
void RAD_ParseTipColour(int pnum, const char **pars);
void RAD_ParseTipTrans(int pnum, const char **pars);
void RAD_ParseTipAlign(int pnum, const char **pars);
void RAD_ParseExit(int pnum, const char **pars);
void RAD_ParseGotoMap(int pnum, const char **pars);
void RAD_ParseHubExit(int pnum, const char **pars);
void RAD_ParseSkill(int pnum, const char **pars);
void RAD_ParseSpawnThing(int pnum, const char **pars);
void RAD_ParseDamageMonsters(int pnum, const char **pars);
void RAD_ParseThingEvent(int pnum, const char **pars);
void RAD_ParseWaitUntilDead(int pnum, const char **pars);
void RAD_ParsePlaySound(int pnum, const char **pars);
void RAD_ParseKillSound(int pnum, const char **pars);
void RAD_ParseChangeMusic(int pnum, const char **pars);
void RAD_ParseHealPlayer(int pnum, const char **pars);
void RAD_ParseGiveArmour(int pnum, const char **pars);
void RAD_ParseDamagePlayer(int pnum, const char **pars);
void RAD_ParseBenefit(int pnum, const char **pars);
void RAD_ParseMoveSector(int pnum, const char **pars);
void RAD_ParseLightSector(int pnum, const char **pars);
void RAD_ParseChangeTex(int pnum, const char **pars);
void RAD_ParseActivateLinetype(int pnum, const char **pars);
void RAD_ParseBlockLines(int pnum, const char **pars);
void RAD_ParseEnableScript(int pnum, const char **pars);
void RAD_ParseEnableTagged(int pnum, const char **pars);
void RAD_ParseJump(int pnum, const char **pars);
void RAD_ParseSleep(int pnum, const char **pars);
void RAD_ParseRetrigger(int pnum, const char **pars);
void RAD_ParseShowMenu(int pnum, const char **pars);
void RAD_ParseMenuStyle(int pnum, const char **pars);
void RAD_ParseJumpOn(int pnum, const char **pars);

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

// The shown script menu. Its trigger may end before the menu closes (a
// script whose last state shows it, a level loaded meanwhile): it is then
// null and the answer goes nowhere.
struct rad_menu_c
{
    rad_trigger_s *trigger;
    style_c *style;
    std::string title;
    // The option lines as drawn.
    std::vector<std::string> items;
};
extern rad_menu_c *rts_curr_menu;

// The menu forgets a trigger that is freed while it is shown.
void RAD_MenuForgetTrigger(const rad_trigger_s *trig);

#endif
