// The view state of the frame being drawn: the view rectangle, the eye and
// its angles, the view slopes and vectors, the clip angles and the frame
// counter. The frame set-up writes them; all of the renderer reads them.
#ifndef KRAG_R_VIEW_H
#define KRAG_R_VIEW_H

#include "plib/math_vector.h"
#include "src/engine/m_math.h"

struct mobj_s;
struct subsector_s;
struct region_properties_s;

// The view rectangle in GL window pixels, origin bottom left.
extern int viewwindow_x, viewwindow_y, viewwindow_w, viewwindow_h;

extern mobj_s *view_cam_mo;

// Half the width and half the height of the view at distance 1.
extern float view_x_slope, view_y_slope;
extern float view_expand_w;
extern bool viewiszoomed;

extern float viewx, viewy, viewz;
extern angle_t viewangle, viewvertangle;
extern subsector_s *viewsubsector;
extern region_properties_s *view_props;

extern float viewsin, viewcos;
extern plib::vec3_c viewforward, viewup, viewright;

// The sprite tilt of the view pitch.
extern float sprite_skew;

// Relative to viewangle; a scope of exactly ANG180 means the view's sides
// do not clip.
extern angle_t clip_left, clip_right, clip_scope;

// Grows by one every frame.
extern int framecount;

// The weapon's light, summed while the frame is drawn.
extern float rgl_weapon_r, rgl_weapon_g, rgl_weapon_b;

#endif
