// What the image system's own source files share: little-endian fields of
// lump data and the one check of a patch header.
#ifndef KRAG_W_IMAGE_LOCAL_H
#define KRAG_W_IMAGE_LOCAL_H

#include <cstdint>
#include <cstdlib>

inline int W_LumpLe16(const unsigned char *p)
{
    return (int16_t)(p[0] | p[1] << 8);
}

inline int W_LumpLe32(const unsigned char *p)
{
    return (int)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// A patch header within the limits, with its column table inside the
// lump's `length` bytes: then nothing past the lump is read for it.
inline bool W_PatchHeaderFits(const unsigned char *data, int length)
{
    if (length < 8)
        return false;
    int width = W_LumpLe16(data);
    int height = W_LumpLe16(data + 2);
    return width >= 1 && width <= 2048 && height >= 1 && height <= 512 &&
           std::abs(W_LumpLe16(data + 4)) <= 2048 && std::abs(W_LumpLe16(data + 6)) <= 1024 &&
           8 + 4 * width <= length;
}

#endif
