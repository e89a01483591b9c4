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

// not built yet: slots, their names and save files; no save file can be read.
void SV_CopySlot(const char *, const char *)
{
}

const char *SV_SlotName(int)
{
    return "slot";
}

std::string SV_FileName(const char *slot, const char *name)
{
    return std::string(slot) + "/" + name;
}

const char *SV_MapName(const mapdef_c *)
{
    return "map";
}

bool SV_OpenReadFile(const char *)
{
    return false;
}

bool SV_VerifyHeader(int *)
{
    return false;
}

bool SV_VerifyContents()
{
    return false;
}

void SV_CloseReadFile()
{
}
