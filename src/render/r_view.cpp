// The view state of the frame being drawn.
#include "src/render/r_view.h"

// Defines the shared view variables with neutral starting values, such as a view angle of 0 with
// sine 0 and cosine 1, and a clip scope of ANG180, which leaves the sides unclipped.
int viewwindow_x = 0, viewwindow_y = 0, viewwindow_w = 0, viewwindow_h = 0;

mobj_s *view_cam_mo = nullptr;

float view_x_slope = 1.0f, view_y_slope = 0.525f;
float view_expand_w = 1.0f;
bool viewiszoomed = false;

float viewx = 0, viewy = 0, viewz = 0;
angle_t viewangle = 0, viewvertangle = 0;
subsector_s *viewsubsector = nullptr;
region_properties_s *view_props = nullptr;

float viewsin = 0, viewcos = 1;
plib::vec3_c viewforward, viewup, viewright;

float sprite_skew = 0;

angle_t clip_left = 0, clip_right = 0, clip_scope = ANG180;

int framecount = 0;

float rgl_weapon_r = 0, rgl_weapon_g = 0, rgl_weapon_b = 0;
