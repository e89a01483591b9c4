// The renderer's frame: the view set-up, the walk of the level's BSP tree
// that collects the visible subsectors with their slices and segs, and the
// per-frame draw records, handed out by pools that stop growing once they
// hold the largest frame seen.
#ifndef KRAG_R_BSP_H
#define KRAG_R_BSP_H

#include <vector>

#include "src/engine/m_math.h"

class image_c;
struct mobj_s;
struct seg_s;
struct subsector_s;
struct sector_s;
struct surface_s;
struct extrafloor_s;
struct region_properties_s;
struct drawthing_s;
class drawmirror_c;

// One vertical slice of a subsector, between a floor and a ceiling.
struct drawfloor_s
{
    short is_lowest, is_highest;
    drawfloor_s *render_next, *render_prev;
    float f_h, c_h;
    // The top of the extrafloor whose bottom is this slice's ceiling; c_h
    // for the top slice.
    float top_h;
    surface_s *floor, *ceil;
    // The extrafloor whose bottom is the ceiling; none for the top slice.
    extrafloor_s *ef;
    region_properties_s *props;
    drawthing_s *things;
};

class drawseg_c
{
public:
    seg_s *seg;
};

// One visible subsector.
class drawsub_c
{
public:
    subsector_s *sub;
    // Lowest slice first.
    std::vector<drawfloor_s *> floors;
    // The first slice in drawing order (chained by render_next).
    drawfloor_s *render_head;
    std::vector<drawseg_c *> segs;
    std::vector<drawmirror_c *> mirrors;
};

// One mirror or portal line seen in the frame.
class drawmirror_c
{
public:
    seg_s *seg;
    angle_t left, right;
    bool is_portal;
    std::vector<drawsub_c *> drawsubs;
};

// One visible object, filled by the things in the scene.
struct drawthing_s
{
    drawthing_s *next, *prev;
    mobj_s *mo;
    bool is_model;
    float mx, my, mz;
    float top, bottom;
    int clip_mode;
    const image_c *image;
    bool flip;
    float tr_y, tr_x;
    region_properties_s *props;
    float left_dx, left_dy, right_dx, right_dy;
    float full_top, full_bottom;
    drawthing_s *sort_left, *sort_right, *sort_prev, *sort_next;
};

// The subsectors of the real view in walk order (near to far).
extern std::vector<drawsub_c *> drawsubs;
// True while the solid pass draws.
extern bool solid_mode;
// The subsector being walked or drawn.
extern subsector_s *cur_sub;

drawthing_s *R_GetDrawThing();
drawfloor_s *R_GetDrawFloor();
drawseg_c *R_GetDrawSeg();
drawsub_c *R_GetDrawSub();
drawmirror_c *R_GetDrawMirror();
// Restarts every pool (at each frame start).
void R2_ClearBSP();
void R2_InitUtil();

// How many records each pool holds, for the tests of pool growth.
int R2_PoolSize();

// Whether any part of the box (top, bottom, left, right) can be visible.
bool RGL_CheckBBox(const float *bbox);

// Walks the tree from the root, collecting into drawsubs.
void RGL_WalkLevel();
// Walks a subtree, collecting into drawsubs or, through mirrors, into the
// innermost mirror's subsectors.
void RGL_WalkBSPNode(unsigned bspnum);

// Draws the view of `camera` into the rectangle (GL window pixels, origin
// bottom left).
void R_Render(int x, int y, int w, int h, mobj_s *camera, bool full_height = false,
              float expand_w = 1.0f);

// Draws one collected subsector in the current pass.
void RGL_DrawSubsector(drawsub_c *dsub);

#endif
