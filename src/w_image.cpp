// The image system's entry points for images that come from lump ranges.
#include "src/w_image.h"

// not built yet: images from TX_ and HI_ lumps.
void W_ImageAddTX(int lump, const char *name, bool hires)
{
    (void)lump;
    (void)name;
    (void)hires;
}

int hq2x_scaling = 0;

// not built yet: the image system's start-up steps.
void W_InitImages()
{
}

void W_InitFlats()
{
}

void W_InitTextures()
{
}

void W_ImageCreateUser()
{
}

void W_InitSprites()
{
}

void W_InitModels()
{
}

void W_InitPicAnims()
{
}

// not built yet: picture lookup; no picture is found.
const image_c *W_ImageLookup(const char *)
{
    return nullptr;
}

void W_ImageGetSize(const image_c *, float *w, float *h)
{
    *w = 0;
    *h = 0;
}

// not built yet: images of other namespaces and their animation.
const image_c *W_ImageLookup(const char *, image_namespace_e, int)
{
    return nullptr;
}

void W_UpdateImageAnims()
{
}
