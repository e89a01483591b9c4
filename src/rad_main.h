// Radius trigger scripts: reading script files and RSCRIPT lumps.
#ifndef KRAG_RAD_MAIN_H
#define KRAG_RAD_MAIN_H

// Reads and parses a whole script file; one that cannot be opened is fatal.
void RAD_LoadFile(const char *path);
// Parses an RSCRIPT lump of `size` bytes, or the game directory's
// "rscript.rts" when `data` is null.
bool RAD_ReadScript(const void *data, int size);

struct event_t;
struct mobj_s;

// The live triggers of a level: freed, created from the level's scripts,
// ticked; the script menu and its input.
void RAD_ClearTriggers();
void RAD_SpawnTriggers(const char *map_name);
void RAD_Ticker();
bool RAD_Responder(event_t *ev);
// Closes an open script menu with a choice.
void RAD_FinishMenu(int choice);
extern bool rts_menuactive;
// Once a tic, after the players think.
void RAD_RunTriggers();

void RAD_Init();
// Draws the tips of the running scripts.
void RAD_Drawer();

// An object was killed: triggers waiting for tagged monsters to die count
// it.
void RAD_MonsterIsDead(mobj_s *mo);

// Enables (or, with `disable`, disables) the scripts of a tag.
void RAD_EnableByTag(mobj_s *actor, int tag, bool disable);

#endif
