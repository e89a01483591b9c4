// Ogg Vorbis bytes in memory as a Vorbis file library source.
#include "src/sound/s_ogg_source.h"

#include <cstdio>
#include <cstring>

// Serves the Vorbis library from a byte array, with `pos` as the state that reading and seeking
// share. Reading follows fread and copies whole items only: with 1000 bytes left, a request for
// 4096 one-byte items gives 1000, and at the end 0. A size of 0 is turned away before it can
// divide.
static size_t MemoryRead(void *ptr, size_t size, size_t nmemb, void *datasource)
{
    ogg_memory_source_s *src = static_cast<ogg_memory_source_s *>(datasource);
    if (size == 0 || src->pos >= src->size)
        return 0;
    size_t items = (src->size - src->pos) / size;
    if (items > nmemb)
        items = nmemb;
    memcpy(ptr, src->data + src->pos, items * size);
    src->pos += items * size;
    return items;
}

static int MemorySeek(void *datasource, ogg_int64_t offset, int whence)
{
    ogg_memory_source_s *src = static_cast<ogg_memory_source_s *>(datasource);
    ogg_int64_t base;
    switch (whence)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<ogg_int64_t>(src->pos);
        break;
    case SEEK_END:
        base = static_cast<ogg_int64_t>(src->size);
        break;
    default:
        return -1;
    }
    ogg_int64_t target = base + offset;
    // The end itself is a valid position, which lets the library seek there and ask for the
    // length. A refused seek leaves `pos` unchanged.
    if (target < 0 || target > static_cast<ogg_int64_t>(src->size))
        return -1;
    src->pos = static_cast<size_t>(target);
    return 0;
}

static int MemoryClose(void *datasource)
{
    ogg_memory_source_s *src = static_cast<ogg_memory_source_s *>(datasource);
    if (src->owns_data)
    {
        delete[] src->data;
        src->data = nullptr;
    }
    return 0;
}

static long MemoryTell(void *datasource)
{
    return static_cast<long>(static_cast<ogg_memory_source_s *>(datasource)->pos);
}

const ov_callbacks ogg_memory_callbacks = { MemoryRead, MemorySeek, MemoryClose, MemoryTell };
