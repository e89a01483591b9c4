// What the resource-file manager's own source files share with each other
// and nobody else: the lump cache's block list and the checks every lump
// entry point makes before it touches the directory.
#ifndef KRAG_W_LOCAL_H
#define KRAG_W_LOCAL_H

#include "src/engine/w_wad.h"

// A cached lump is one allocation: this header, then the lump's bytes.
struct lumpcache_t
{
    int users;
    int lump;
    lumpcache_t *next;
    lumpcache_t *prev;
};

// One block pointer per lump, null while the lump is not cached.
extern std::vector<lumpcache_t *> lumplookup;

// Frees every cached block and empties the list.
void W_ClearCache();
// Makes room in lumplookup for every lump; cached blocks stay.
void W_GrowCache();

// Mounts one file as the next data file; dyn_index is the WAD a GWA file
// belongs to, -1 for every other file.
void W_AddFile(const char *filename, int kind, int dyn_index);
// After a file's lumps are in the directory: its GL-node file and its
// converted patch, each mounted as the next data file.
void W_AddCompanions(int index, int dyn_index);

// Fatal "<func>: <lump> >= numlumps" (or "< 0") for a lump outside the
// directory.
void W_CheckLumpNum(int lump, const char *func);

#endif
