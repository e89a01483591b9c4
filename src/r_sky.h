// The sky: the heights sky ceilings are drawn at and the sky box.
#ifndef KRAG_R_SKY_H
#define KRAG_R_SKY_H

// Sets every sector's sky_h for the loaded level.
void R_ComputeSkyHeights();
// Picks the sky box textures for the level's sky.
void RGL_UpdateSkyBoxTextures();

#endif
