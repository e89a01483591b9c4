// Radius trigger scripts: reading script files and RSCRIPT lumps.
#include "src/rad_main.h"

// not built yet: parsing a script file.
void RAD_LoadFile(const char *path)
{
    (void)path;
}

// not built yet: parsing an RSCRIPT lump or the default script file.
bool RAD_ReadScript(const void *data, int size)
{
    (void)data;
    (void)size;
    return true;
}

// not built yet: the trigger scripts' start-up and tips.
void RAD_Init()
{
}

void RAD_Drawer()
{
}

// not built yet: live triggers and the script menu.
bool rts_menuactive = false;

void RAD_ClearTriggers()
{
}

void RAD_SpawnTriggers(const char *)
{
}

void RAD_Ticker()
{
}

// not built yet: no trigger runs.
void RAD_RunTriggers()
{
}

bool RAD_Responder(event_t *)
{
    return false;
}

void RAD_FinishMenu(int)
{
}

// not built yet: there are no scripts to enable.
void RAD_EnableByTag(mobj_s *, int, bool)
{
}

// not built yet: no trigger waits for a death.
void RAD_MonsterIsDead(mobj_s *)
{
}
