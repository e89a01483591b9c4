// The sky's set-up for a level.
#include "src/r_sky.h"

// not built yet: sky heights and the sky box.
void R_ComputeSkyHeights()
{
}

void RGL_UpdateSkyBoxTextures()
{
}
