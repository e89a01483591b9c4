// Radius trigger scripts: reading script files and RSCRIPT lumps.
#ifndef KRAG_RAD_MAIN_H
#define KRAG_RAD_MAIN_H

// Reads and parses a whole script file; one that cannot be opened is fatal.
void RAD_LoadFile(const char *path);
// Parses an RSCRIPT lump of `size` bytes, or the game directory's
// "rscript.rts" when `data` is null.
bool RAD_ReadScript(const void *data, int size);

void RAD_Init();
// Draws the tips of the running scripts.
void RAD_Drawer();

#endif
