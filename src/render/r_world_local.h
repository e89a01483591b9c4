// What the wall and plane drawing of the world share.
#ifndef KRAG_R_WORLD_LOCAL_H
#define KRAG_R_WORLD_LOCAL_H

class image_c;
struct drawfloor_s;
struct sector_s;
struct seg_s;
struct surface_s;
struct slope_plane_s;

// The seg being drawn and its two sectors.
extern seg_s *cur_seg;
extern sector_s *frontsector, *backsector;

// The blending flags of a surface by its translucency and its image.
int R_SurfaceBlending(float trans, const image_c *image);
// Whether the surface is drawn in the translucent pass.
bool R_SurfaceBlended(float trans, const image_c *image);

float Slope_GetHeight(const slope_plane_s *slope, float x, float y);

// A floor (face_dir +1) or a ceiling (-1) of the slice at height h.
void RGL_DrawPlane(drawfloor_s *dfloor, float h, surface_s *surf, int face_dir);
// Fills the gap [h1, h2] along cur_seg with flood_ref's floor or ceiling.
void EmulateFloodPlane(const sector_s *flood_ref, int face_dir, float h1, float h2);

#endif
