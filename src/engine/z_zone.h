// Heap wrappers for engine code outside classes: allocation failure is
// fatal, so callers never check for null except where a size of 0 asks
// for it.
#ifndef KRAG_Z_ZONE_H
#define KRAG_Z_ZONE_H

#include <cstddef>

void Z_Init();
void *Z_Malloc2(int size);
void *Z_ReMalloc2(void *memory, int size);
void Z_Free(void *memory);
char *Z_StrDup(const char *text);

#endif
