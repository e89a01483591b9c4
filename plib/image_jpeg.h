// JPEG pictures through libjpeg: loading into RGB blocks, reading the
// header alone, and saving RGB blocks (screenshots).
#ifndef PLIB_IMAGE_JPEG_H
#define PLIB_IMAGE_JPEG_H

#include <cstdio>

#include "plib/file.h"
#include "plib/image_data.h"

namespace plib
{
// A new three-byte block (bottom-up rows), or null when the data cannot
// be decoded.
image_data_c *JPEG_Load(file_c *f, int flags);

// Size from the header; solid is always true. False when the header
// cannot be read.
bool JPEG_GetInfo(file_c *f, int *width, int *height, bool *solid);

// Writes the used area of a three-byte block at the given quality
// (0 .. 100). The caller opened `fp` for binary writing and closes it.
bool JPEG_Save(FILE *fp, const image_data_c *img, int quality);
}

#endif
