// Saving and loading a whole game or a hub visit.
#include "src/g_save.h"

#include "src/i_system.h"

// not built yet: save files; every save and load fails.
bool G_SaveGameToFile(const char *path, const char *)
{
    I_Printf("Unable to create savegame file: %s\n", path);
    return false;
}

bool G_LoadGameFromFile(const char *path, bool)
{
    I_Printf("LOAD-GAME: cannot open %s\n", path);
    return false;
}
