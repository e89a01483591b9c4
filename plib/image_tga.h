// The TGA decoder: colour-mapped and true-colour pictures, plain or
// run-length coded, into image blocks.
#ifndef PLIB_IMAGE_TGA_H
#define PLIB_IMAGE_TGA_H

#include "plib/file.h"
#include "plib/image_data.h"

namespace plib
{
// A new block (bottom-up rows), or null when the header is refused.
image_data_c *TGA_Load(file_c *f, int flags);

// Size and whether the picture has no alpha, from the header alone.
bool TGA_GetInfo(file_c *f, int *width, int *height, bool *solid);
}

#endif
