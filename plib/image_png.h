// PNG pictures through libpng: loading any colour type into RGB or RGBA
// blocks, reading the header alone, and saving blocks (screenshots).
#ifndef PLIB_IMAGE_PNG_H
#define PLIB_IMAGE_PNG_H

#include <cstdio>

#include "plib/file.h"
#include "plib/image_data.h"

namespace plib
{
// A new block (bottom-up rows), or null on any failure.
image_data_c *PNG_Load(file_c *f, int flags);

bool PNG_GetInfo(file_c *f, int *width, int *height, bool *solid);

// Writes the used area of a block of bpp 3 or 4; `compress` is zlib's
// level, 0 .. 9. The caller opened `fp` for binary writing and closes it.
bool PNG_Save(FILE *fp, const image_data_c *img, int compress);

// Whether the bytes begin like a PNG signature.
bool PNG_IsDataPNG(const unsigned char *data, int length);
}

#endif
