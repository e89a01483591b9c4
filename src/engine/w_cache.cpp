// Reading lumps: straight into memory, as a window onto their archive, and
// through the reference-counted cache, which keeps every lump it has read
// for the whole run in one circular list ordered by last release.
#include <cstdint>
#include <cstring>

#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/engine/w_local.h"
#include "src/engine/z_zone.h"

std::vector<lumpcache_t *> lumplookup;

// The list's sentinel: its next is the head, its prev the tail.
static lumpcache_t lumphead = {0, -1, &lumphead, &lumphead};

void W_CheckLumpNum(int lump, const char *func)
{
    if (lump >= numlumps)
        I_Error("%s: %i >= numlumps", func, lump);
    if (lump < 0)
        I_Error("%s: %i < 0", func, lump);
}

// The directory entry comes from the archive unchecked; a lump that does
// not lie inside its file is refused here, before anything is allocated
// for it or read. The file is measured each time, since it may have been
// cut short while mounted; the length found is returned for the caller.
static int CheckLumpExtent(int lump)
{
    const lumpinfo_t &info = lumpinfo[lump];
    data_file_c *df = data_files[info.file].get();
    int file_length = df->file->GetLength();
    bool inside = info.position >= 0 && info.size >= 0 &&
                  (info.size == 0 || (int64_t)info.position + info.size <= (int64_t)file_length);
    if (!inside)
        I_Error("Lump %d (%s) lies outside its file %s (offset %d, size %d)\n", lump, info.name,
                df->file_name.c_str(), info.position, info.size);
    return file_length;
}

static void ReadLump(int lump, void *dest)
{
    W_CheckLumpNum(lump, "W_ReadLump");
    CheckLumpExtent(lump);

    display_disk = true;

    const lumpinfo_t &info = lumpinfo[lump];
    plib::file_c *file = data_files[info.file]->file;
    if (info.size == 0)
        return;

    unsigned int got = 0;
    if (file->Seek(info.position, plib::FS_SEEK_START))
        got = file->Read(dest, (unsigned int)info.size);
    if (got != (unsigned int)info.size)
        I_Error("W_ReadLump: only read %i of %i on lump %i", (int)got, info.size, lump);
}

char *W_ReadLumpAlloc(int lump, int *length)
{
    W_CheckLumpNum(lump, "W_ReadLumpAlloc");
    CheckLumpExtent(lump);

    int size = lumpinfo[lump].size;
    char *data = new char[(size_t)size + 1];
    ReadLump(lump, data);
    data[size] = 0;
    *length = size;
    return data;
}

plib::sub_file_c *W_OpenLump(int lump)
{
    SYS_ASSERT(0 <= lump && lump < numlumps);
    data_file_c *df = data_files[lumpinfo[lump].file].get();
    SYS_ASSERT(df->file);
    // Measuring the file moves its stream and drops its read buffer: the
    // window takes the length just checked instead of measuring again.
    int file_length = CheckLumpExtent(lump);
    return new plib::sub_file_c(df->file, lumpinfo[lump].position, lumpinfo[lump].size,
                                file_length);
}

plib::sub_file_c *W_OpenLump(const char *name)
{
    return W_OpenLump(W_GetNumForName2(name));
}

void *W_LoadLumpNum(int lump)
{
    int size = W_LumpLength(lump);
    const void *cached = W_CacheLumpNum2(lump);
    void *copy = Z_Malloc2(size);
    if (size > 0)
        memcpy(copy, cached, (size_t)size);
    W_DoneWithLump(cached);
    return copy;
}

void *W_LoadLumpName(const char *name)
{
    return W_LoadLumpNum(W_GetNumForName2(name));
}

static void Unlink(lumpcache_t *block)
{
    block->prev->next = block->next;
    block->next->prev = block->prev;
}

static void LinkAfter(lumpcache_t *block, lumpcache_t *where)
{
    block->prev = where;
    block->next = where->next;
    where->next->prev = block;
    where->next = block;
}

static lumpcache_t *BlockOf(const void *data)
{
    SYS_ASSERT(data);
    lumpcache_t *block =
        reinterpret_cast<lumpcache_t *>(const_cast<char *>(static_cast<const char *>(data))) - 1;
    SYS_ASSERT(block->users > 0);
    return block;
}

const void *W_CacheLumpNum2(int lump)
{
    W_CheckLumpNum(lump, "W_CacheLumpNum2");

    lumpcache_t *block = lumplookup[lump];
    if (block)
    {
        block->users++;
        return block + 1;
    }

    CheckLumpExtent(lump);
    int size = W_LumpLength(lump);
    block = static_cast<lumpcache_t *>(Z_Malloc2((int)sizeof(lumpcache_t) + size));
    lumplookup[lump] = block;
    block->lump = lump;
    block->users = 1;
    LinkAfter(block, lumphead.prev);
    ReadLump(lump, block + 1);
    return block + 1;
}

const void *W_CacheLumpName2(const char *name)
{
    return W_CacheLumpNum2(W_GetNumForName2(name));
}

void W_DoneWithLump(const void *data)
{
    lumpcache_t *block = BlockOf(data);
    if (--block->users == 0)
    {
        Unlink(block);
        LinkAfter(block, lumphead.prev);
    }
}

void W_DoneWithLump_Flushable(const void *data)
{
    lumpcache_t *block = BlockOf(data);
    if (--block->users == 0)
    {
        Unlink(block);
        LinkAfter(block, &lumphead);
    }
}

void W_PreCacheLumpNum(int lump)
{
    W_DoneWithLump(W_CacheLumpNum2(lump));
}

void W_PreCacheLumpName(const char *name)
{
    W_PreCacheLumpNum(W_GetNumForName2(name));
}

int W_CacheInfo(int level)
{
    int total = 0;
    for (lumpcache_t *block = lumphead.next; block != &lumphead; block = block->next)
    {
        bool held = block->users > 0;
        if ((held && (level & 1)) || (!held && (level & 2)))
            total += lumpinfo[block->lump].size;
    }
    return total;
}

std::vector<int> W_CacheOrder()
{
    std::vector<int> order;
    for (lumpcache_t *block = lumphead.next; block != &lumphead; block = block->next)
        order.push_back(block->lump);
    return order;
}

void W_ClearCache()
{
    lumpcache_t *block = lumphead.next;
    while (block != &lumphead)
    {
        lumpcache_t *next = block->next;
        Z_Free(block);
        block = next;
    }
    lumphead.next = lumphead.prev = &lumphead;
    lumplookup.clear();
}

void W_GrowCache()
{
    lumplookup.resize((size_t)numlumps, nullptr);
}
