// MD5 models: skeletal meshes drawn in the pose of a named animation's
// frame, blended from the previous state's pose, skinned every frame from
// static buffers.
#ifndef KRAG_R_MD5_H
#define KRAG_R_MD5_H

struct MD5animation;
class modeldef_c;
struct mobj_s;

constexpr int R_MAX_MD5_ANIMATIONS = 2000;
// Lump names of animations have at most 10 characters.
constexpr int MAX_ANIMATION_NAME_LENGTH = 11;
// The most vertices one mesh may have, and what the skin buffer holds.
constexpr int MD5_SKIN_BUFFER = 29999;
// Triangles of one render unit: its 4096 vertices hold 1365 of them.
constexpr int MD5_UNIT_TRIANGLES = 1365;

// The number of the MD5 animation stored in the lump of that name, loaded
// on first use; -1 when there is no such lump.
int R_LoadMD5AnimationName(const char *lumpname);
// The animation of a number, or none.
const MD5animation *R_GetMD5Animation(int number);

// Draws the model in the pose of (cur_anim, cur_frame), blended by lerp
// from the pose of (last_anim, last_frame) when that is a valid pose.
void MD5_RenderModel(modeldef_c *md, int last_anim, int last_frame, int cur_anim, int cur_frame,
                     float lerp, float x, float y, float z, float xscale, float yscale,
                     float zscale, mobj_s *mo);

// Draws the model in the pose of (anim, frame) flat at window position
// (x, y) of the 2D layer, `scale` pixels to the unit, facing the viewer;
// depth orders only its own faces.
void MD5_RenderModel_2D(modeldef_c *md, int anim, int frame, float x, float y, float scale);

#endif
