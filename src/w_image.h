// The image system's entry points: its start-up steps, images from lump
// ranges and picture lookup.
#ifndef KRAG_W_IMAGE_H
#define KRAG_W_IMAGE_H

// Creates a replacement image from a TX_ range lump, or a high-resolution
// one (hires) from an HI_ range lump that replaces the image of that name.
void W_ImageAddTX(int lump, const char *name, bool hires);

class image_c;

// Configuration setting: the hq2x scaling of small images, 0..3.
extern int hq2x_scaling;

// Start-up steps of the image system.
void W_InitImages();
void W_InitFlats();
void W_InitTextures();
void W_ImageCreateUser();
void W_InitSprites();
void W_InitModels();
void W_InitPicAnims();

enum image_namespace_e
{
    INS_Graphic = 0,
    INS_Texture = 1,
    INS_Flat = 2,
    INS_Sprite = 3
};

// The image of that name in a namespace.
const image_c *W_ImageLookup(const char *name, image_namespace_e ns, int flags);
// Advances animated images by one tic.
void W_UpdateImageAnims();

// The picture of that name in the graphics namespace; null when missing.
const image_c *W_ImageLookup(const char *name);
// The picture's size in HUD units (its pixel size times its scale).
void W_ImageGetSize(const image_c *image, float *w, float *h);

#endif
