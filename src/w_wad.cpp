// Resource files and the lump directory: mounting, lookup and reading.
#include "src/w_wad.h"

#include "src/i_system.h"

// not built yet: the resource files; the lump directory stays empty until they are mounted.
static int numlumps = 0;

int W_CheckNumForName2(const char *)
{
    return -1;
}

int W_LumpLength(int lump)
{
    if (lump >= numlumps)
        I_Error("W_LumpLength: %i >= numlumps", lump);
    return 0;
}

void *W_LoadLumpNum(int lump)
{
    if (lump >= numlumps)
        I_Error("W_LumpLength: %i >= numlumps", lump);
    return nullptr;
}

void W_ShowFiles()
{
    I_Printf("File list:\n");
}

void W_ShowLumps(int, const char *)
{
    I_Printf("Lump list:\n");
    I_Printf("Total: %d\n", 0);
}
