// Save slots: the folders under the save directory that hold save games.
#include "src/sv_main.h"

// not built yet: clearing a slot folder belongs to the save games.
void SV_ClearSlot(const char *folder)
{
    (void)folder;
}

// not built yet: the save games' field tables.
void SV_MainInit()
{
}
