// The image system's entry points for images that come from lump ranges.
#ifndef KRAG_W_IMAGE_H
#define KRAG_W_IMAGE_H

// Creates a replacement image from a TX_ range lump, or a high-resolution
// one (hires) from an HI_ range lump that replaces the image of that name.
void W_ImageAddTX(int lump, const char *name, bool hires);

#endif
