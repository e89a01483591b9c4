// Resource files and the lump directory: mounting, lookup and reading.
#ifndef KRAG_W_WAD_H
#define KRAG_W_WAD_H

// The lump of that name in the latest data file, or -1.
int W_CheckNumForName2(const char *name);
int W_LumpLength(int lump);
// A new copy of the lump, freed with Z_Free.
void *W_LoadLumpNum(int lump);

// Console listings of the data files and of their lumps; `for_file`
// counts from 1 (0 or less: every file), `pattern` is a substring of the
// names (null or empty: every name).
void W_ShowFiles();
void W_ShowLumps(int for_file, const char *pattern);

#endif
