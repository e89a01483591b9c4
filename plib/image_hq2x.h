// The hq2x scaler: enlarges a palette-index picture to twice its width and
// height in true colour, treating one palette index as transparent.
#ifndef PLIB_IMAGE_HQ2X_H
#define PLIB_IMAGE_HQ2X_H

#include <cstdint>

#include "plib/image_data.h"

namespace plib
{
namespace Hq2x
{
// Per palette index: the colour mixed into the output (A R G B, high byte
// first) and the value compared between pixels (A Y U V).
extern uint32_t PixelRGB[256];
extern uint32_t PixelYUV[256];

// Builds both tables from 256 R G B triples; `trans_pixel` outside
// 0 .. 255 makes no index transparent.
void Setup(const unsigned char *palette, int trans_pixel);

// A new block twice the source's full size: R G B when solid, else
// R G B A. With flip the result is mirrored top to bottom.
image_data_c *Convert(const image_data_c *img, bool solid, bool flip);

// The two output rows (2 x w pixels of R G B A each) of source row y.
void ConvertLine(int y, int w, int h, bool flip, unsigned char *out,
                 const unsigned char *src_row);

// Packs 2 x w R G B A pixels into R G B pixels.
void StripAlpha(unsigned char *out, const unsigned char *in, int w);

// Whether two palette indices count as different colours.
bool Diff(unsigned int p, unsigned int q);
}
}

#endif
