// The sky: the heights sky ceilings are drawn at, the depth-only sky
// surfaces the walk draws, and the sky itself drawn once behind them, as
// the flat strip or as a box of six faces around the eye.
#ifndef KRAG_R_SKY_H
#define KRAG_R_SKY_H

struct seg_s;
struct subsector_s;

// Sets every sector's sky_h for the loaded level: sky sectors joined by a
// line share the highest of their heights.
void R_ComputeSkyHeights();

void RGL_BeginSky();
void RGL_FinishSky();
// Depth-only sky surfaces, drawn during the walk.
void RGL_DrawSkyPlane(subsector_s *sub, float h);
void RGL_DrawSkyWall(seg_s *seg, float h1, float h2);

// (Re)builds the box faces when the sky or the effect colourmap changed;
// the face set in use (1 with an effect colourmap).
int RGL_UpdateSkyBoxTextures();
// Forgets both face sets, deleting the faces the sky built itself.
void DeleteSkyTextures();
void RGL_PreCacheSky();

// Whether the current sky has user face images.
extern bool custom_sky_box;

// What the sky box building exposes to its tests: the direction a face
// pixel looks along, and the blur of the top face's centre.
namespace sky_detail
{
void CalcSkyCoord(int face, float u, float v, float *dx, float *dy, float *dz);
}

#endif
