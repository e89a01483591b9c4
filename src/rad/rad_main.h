// Radius trigger scripts: what the rest of the engine calls. Reading script
// files and RSCRIPT lumps at start-up, the live triggers of a level, the
// tips and the script menu.
#ifndef KRAG_RAD_MAIN_H
#define KRAG_RAD_MAIN_H

struct event_t;
struct mobj_s;
struct rad_script_s;
struct rad_state_s;
struct rad_trigger_s;

// Reads and parses a whole script file; one that cannot be opened is fatal.
void RAD_LoadFile(const char *path);
// Parses an RSCRIPT lump of `size` bytes, or the definition directory's
// "rscript.rts" when `data` is null (false when that file is absent).
bool RAD_ReadScript(const void *data, int size);

// Frees every script and #DEFINE read so far, with what a text that ended
// in an error left behind.
void RAD_FreeScripts();

// Start-up: the tip slots.
void RAD_Init();

// The live triggers of a level: freed (with the level-bound caches and the
// tips), created from the scripts of a map, one trigger put into the group
// of its tag (after a saved game restored it).
void RAD_ClearTriggers();
void RAD_SpawnTriggers(const char *map_name);
void RAD_GroupTriggerTags(rad_trigger_s *trig);
// Once a play tic, after the players think.
void RAD_RunTriggers();

// Enables (or, with `disable`, disables) every trigger of the tag's group.
void RAD_EnableByTag(mobj_s *actor, int tag, bool disable);
// A killed thing: counts down the WAIT_UNTIL_DEAD that marked it.
void RAD_MonsterIsDead(mobj_s *mo);
// For a thing following a path: whether it reached its script's area
// (which then sends it on along the path).
bool RAD_CheckReachedTrigger(mobj_s *mo);
bool RAD_WithinRadius(const mobj_s *mo, const rad_script_s *scr);

rad_trigger_s *RAD_FindTriggerByName(const char *name);
rad_trigger_s *RAD_FindTriggerByScript(const rad_script_s *scr);
rad_script_s *RAD_FindScriptByName(const char *map, const char *name);
rad_state_s *RAD_FindStateByLabel(rad_script_s *scr, const char *label);

// Tips: reset at start-up, reset freeing their texts, counted down once a
// tic, drawn once a frame.
void RAD_InitTips();
void RAD_ResetTips();
void RAD_Ticker();
void RAD_DisplayTips();

// The script menu: shown while rts_menuactive; its keys; closing it with a
// choice (0 cancels).
extern bool rts_menuactive;
bool RAD_Responder(event_t *ev);
void RAD_FinishMenu(int result);

// Once a frame in a level: the tips and the menu.
void RAD_Drawer();

// A name's hash: letters 0..25 and digits 26..35 in base 36.
int RAD_StringHashFunc(const char *s);

#endif
