// Mirrors and portals. A line with the mirror flag shows the level
// reflected in it; a line with a portal partner shows the space behind the
// partner as if the two lines were joined. When the walk meets such a line
// within fewer than MAX_MIRRORS nested ones, it pushes the line's transform,
// walks the whole tree again inside the line's span, and keeps what it
// found with the line; drawing goes through the same transform, clipped by
// GL clip planes, and lays a tinted (or textured) overlay over the line.
// Every part of the renderer that places things in the world passes
// positions, heights and angles through the active transforms.
#ifndef KRAG_R_MIRROR_H
#define KRAG_R_MIRROR_H

#include "src/engine/m_math.h"

class drawmirror_c;
class drawsub_c;
struct seg_s;

constexpr int MAX_MIRRORS = 3;

// One active transform: x' = xx x + xy y + xc, y' = yx x + yy y + yc,
// z' = z z_scale + zc.
struct active_mirror_s
{
    drawmirror_c *def;
    float xc, xx, xy;
    float yc, yx, yy;
    float zc, z_scale;
    float xy_scale;
    angle_t rotation;
};

// Index 0 is the outermost.
extern active_mirror_s active_mirrors[MAX_MIRRORS];
// How many mirrors and portals the view is looking through.
extern int num_active_mirrors;

// In place through one transform.
inline void MIR_Apply(const active_mirror_s &m, float &x, float &y)
{
    const float tx = m.xx * x + m.xy * y + m.xc;
    const float ty = m.yx * x + m.yy * y + m.yc;
    x = tx;
    y = ty;
}

// In place through every active transform, innermost first.
void MIR_Coordinate(float &x, float &y);
void MIR_Height(float &z);
angle_t MIR_Angle(angle_t ang);
// The products of the active mirrors' horizontal and vertical scales.
float MIR_XYScale();
float MIR_ZScale();
// Whether an odd number of the active mirrors reflect (portals do not).
bool MIR_Reflective();

// Pushes the transform of a mirror or portal line seen in the frame and
// sets the clip planes for what is now active; MIR_Pop undoes it.
void MIR_Push(drawmirror_c *mir);
void MIR_Pop();

// The walk met a mirror (or portal) seg spanning the view angles left to
// right (relative to the view angle): it walks the tree again through it.
void RGL_WalkMirror(drawsub_c *dsub, seg_s *seg, angle_t left, angle_t right, bool is_portal);

// Draws what was seen through each mirror of the subsector and the
// mirror's overlay; in the solid pass, before the subsector itself.
void RGL_DrawMirrors(drawsub_c *dsub);

#endif
