// Heap wrappers: the runtime heap with fatal failure.
#include "src/engine/z_zone.h"

#include <cstdlib>
#include <cstring>

#include "src/system/i_system.h"

void Z_Init()
{
}

// A negative size is a size computation that wrapped round; it fails as
// the heap would fail it, never passing for the null of size 0.
void *Z_Malloc2(int size)
{
    if (size == 0)
        return nullptr;

    void *memory = (size > 0) ? malloc(size) : nullptr;
    if (!memory)
        I_Error("Z_Malloc: failed on allocation of %i bytes", size);
    return memory;
}

void *Z_ReMalloc2(void *memory, int size)
{
    if (size == 0)
    {
        free(memory);
        return nullptr;
    }

    void *resized = (size > 0) ? realloc(memory, size) : nullptr;
    if (!resized)
        I_Error("Z_ReMalloc: failed on allocation of %i bytes", size);
    return resized;
}

void Z_Free(void *memory)
{
    free(memory);
}

char *Z_StrDup(const char *text)
{
    if (!text)
        return nullptr;

    size_t length = strlen(text) + 1;
    char *copy = static_cast<char *>(Z_Malloc2(static_cast<int>(length)));
    memcpy(copy, text, length);
    return copy;
}
