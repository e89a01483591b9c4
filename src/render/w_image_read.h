// Reading an image's pixels into a new block, whatever its source: patches
// and PNG lumps, flats and raw pictures, composite textures, image
// definitions and the built-in dummies.
#ifndef KRAG_W_IMAGE_READ_H
#define KRAG_W_IMAGE_READ_H

#include "plib/file.h"
#include "plib/image_data.h"

class image_c;
class imagedef_c;

// A new block owned by the caller: palette indices (TRANS_PIXEL where no
// source covers a pixel), or RGB / RGBA for PNG and definition images.
plib::image_data_c *ReadAsPlibBlock(const image_c *image);

// The file or lump of a file or lump image definition; none when missing.
plib::file_c *OpenUserFileOrLump(imagedef_c *def);
void CloseUserFileOrLump(imagedef_c *def, plib::file_c *file);

// Draws one patch column, whose bytes end at `end`, into a palette block at
// column x with y origin y; a post running past `end` stops there.
void DrawColumnIntoPlibBlock(const image_c *image, plib::image_data_c *block,
                             const unsigned char *column, const unsigned char *end, int x, int y);

// Makes the uncovered pixels black: TRANS_PIXEL in a palette block becomes
// the palette's black, RGBA pixels with alpha 0 get RGB 0,0,0.
void R_BlackenClearAreas(plib::image_data_c *block);

#endif
