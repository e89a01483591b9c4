// Ogg Vorbis bytes in memory as a source for the Vorbis file library's
// callback interface, shared by the sound cache and the Ogg music player.
#ifndef KRAG_S_OGG_SOURCE_H
#define KRAG_S_OGG_SOURCE_H

#include <vorbis/vorbisfile.h>

#include <cstddef>

struct ogg_memory_source_s
{
    const unsigned char *data;
    size_t pos;
    size_t size;
    // Whether closing the stream frees `data` (delete[]): the music player
    // hands its lump over, the sound cache keeps and frees its own bytes.
    bool owns_data;
};

// Read, seek, close and tell over an ogg_memory_source_s passed as the
// data source.
extern const ov_callbacks ogg_memory_callbacks;

#endif
