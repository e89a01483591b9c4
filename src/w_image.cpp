// The image system's entry points for images that come from lump ranges.
#include "src/w_image.h"

// not built yet: images from TX_ and HI_ lumps.
void W_ImageAddTX(int lump, const char *name, bool hires)
{
    (void)lump;
    (void)name;
    (void)hires;
}
