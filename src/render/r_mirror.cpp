// Mirrors and portals: the transform stack, the walk through a mirror, the
// clip planes and the drawing of what was seen with its overlay.
#include "src/render/r_mirror.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "qsl/lines.h"
#include "src/system/i_system.h"
#include "src/engine/n_network.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/render/r_texgl.h"
#include "src/render/r_tiling.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"

// Places what is seen through mirrors and portals where the viewer sees it, using one stack of
// transforms shared by the walk and the drawing. MIR_Push fills the next entry and MIR_Pop drops
// it, and both set the clip planes anew. The walk pushes a line, walks the tree behind it and
// pops; drawing later pushes the same line again and draws the subsectors kept with it. Pushes and
// pops must pair up, or everything converted afterwards lands in the wrong place.
active_mirror_s active_mirrors[MAX_MIRRORS];
// Also the index of the next free entry; what lies at or above it is stale.
int num_active_mirrors = 0;

namespace
{
bool IsPortal(const active_mirror_s &m)
{
    return m.def->is_portal;
}

// Reflection about the seg's line.
void ComputeMirror(active_mirror_s *m, const seg_s *seg)
{
    const double x1 = seg->v1->x, y1 = seg->v1->y;
    const double dx = double(seg->v2->x) - x1, dy = double(seg->v2->y) - y1;
    // The floor avoids dividing by zero for a seg without length. For a seg from (10,0) to (10,5),
    // c is -1 and b is 0, so x' = 20 - x and y' = y: the point (3,4) goes to (17,4).
    const double len2 = std::max(dx * dx + dy * dy, 1e-12);
    const double c = (dx * dx - dy * dy) / len2;
    const double b = 2 * dx * dy / len2;
    m->xx = float(c);
    m->xy = float(b);
    m->yx = float(b);
    m->yy = float(-c);
    m->xc = float(x1 * (1 - c) - y1 * b);
    m->yc = float((c + 1) * y1 - b * x1);
    m->zc = 0;
    m->z_scale = 1;
    m->xy_scale = 1;
    // A reflection turns angle a into twice the line's angle minus a; MIR_Angle does the
    // subtraction.
    m->rotation = seg->angle * 2;
}

// The space behind the partner line, turned, scaled and raised so that
// the partner meets the seg's line.
void ComputePortal(active_mirror_s *m, const seg_s *seg)
{
    const line_s *ld = seg->linedef;
    const line_s *other = ld->portal_pair;
    SYS_ASSERT(other);

    // The lines meet face to face, so the partner is compared with the seg's direction turned by
    // half a circle. A seg at 0 degrees and a partner at 180 give no rotation.
    m->rotation = R_PointToAngle(0, 0, other->dx, other->dy) - (seg->angle + ANG180);
    const float cs = M_Cos(m->rotation), sn = M_Sin(m->rotation);
    m->xx = cs;
    m->xy = sn;
    m->yx = -sn;
    m->yy = cs;

    float t1, t2;
    // The seg may be just a piece of its line, so its ends are taken as fractions of the line.
    // Dividing by the longer component keeps an axis-aligned line from dividing by zero.
    if (std::fabs(ld->dx) >= std::fabs(ld->dy))
    {
        t1 = (seg->v1->x - ld->v1->x) / ld->dx;
        t2 = (seg->v2->x - ld->v1->x) / ld->dx;
    }
    else
    {
        t1 = (seg->v1->y - ld->v1->y) / ld->dy;
        t2 = (seg->v2->y - ld->v1->y) / ld->dy;
    }
    // The partner runs the opposite way, so fractions count back from its second vertex: 0.25 lies
    // a quarter of the way from v2 towards v1.
    const float q1x = other->v2->x - t1 * other->dx, q1y = other->v2->y - t1 * other->dy;
    const float q2x = other->v2->x - t2 * other->dx, q2y = other->v2->y - t2 * other->dy;
    const float partner_len = std::hypot(q2x - q1x, q2y - q1y);
    // A seg 64 long facing a partner piece of 128 halves the space behind it. The floor of 1
    // guards against a partner piece of almost no length.
    m->xy_scale = seg->length / std::max(partner_len, 1.0f);
    m->xx *= m->xy_scale;
    m->xy *= m->xy_scale;
    m->yx *= m->xy_scale;
    m->yy *= m->xy_scale;
    // Needs the matrix already scaled: the offset is what remains to bring the partner's point q1
    // exactly onto the seg's first vertex.
    m->xc = seg->v1->x - m->xx * q1x - m->xy * q1y;
    m->yc = seg->v1->y - m->yx * q1x - m->yy * q1y;

    const sector_s *F = seg->front_sub->sector;
    const sector_s *G = other->frontsector;
    // Stretches the partner sector's height to the seg's. With floors at 0 and 100 and heights of
    // 64 and 128, the scale is 0.5 and zc is -50, so partner height 100 maps to 0 and 228 to 64.
    m->z_scale = (F->c_h - F->f_h) / std::max(G->c_h - G->f_h, 1.0f);
    m->zc = F->f_h - m->z_scale * G->f_h;
}

// The vertical plane through the eye along the angle.
void EyePlane(GLenum plane, angle_t a)
{
    const double s = M_Sin(a), c = M_Cos(a);
    // The line through the eye and a point one unit along the angle. The kept side is the right of
    // that direction: at angle 0, whatever has y at or below viewy. OpenGL transforms the plane by
    // the current modelview matrix, so the world view must be loaded.
    const double eq[4] = { (s + viewy) - viewy, viewx - (c + viewx), 0,
                           (c + viewx) * viewy - (s + viewy) * viewx };
    glClipPlane(plane, eq);
    glEnable(plane);
}

// Each active mirror's line as the view sees it, keeping the far side.
void MirrorLinePlane(int i)
{
    const seg_s *seg = active_mirrors[i].def->seg;
    float x1 = seg->v1->x, y1 = seg->v1->y, x2 = seg->v2->x, y2 = seg->v2->y;
    // The mirror's own transform is left out, since its result already meets this line; only the
    // outer ones move it. Each outer reflection swaps left and right, so the ends are swapped too,
    // or the plane would keep the near side.
    for (int j = i - 1; j >= 0; j--)
    {
        if (!IsPortal(active_mirrors[j]))
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        MIR_Apply(active_mirrors[j], x1, y1);
        MIR_Apply(active_mirrors[j], x2, y2);
    }
    const double eq[4] = { double(y1) - y2, double(x2) - x1, 0,
                           double(y2) * x1 - double(y1) * x2 };
    glClipPlane(GL_CLIP_PLANE2 + i, eq);
    glEnable(GL_CLIP_PLANE2 + i);
}

void SetClippers()
{
    // All planes go off first, so a pop leaves none behind. Planes 0 and 1 hold the view span, and
    // those from 2 up hold one mirror line each, at most three.
    for (int i = 0; i < 6; i++)
        glDisable(GL_CLIP_PLANE0 + i);
    if (num_active_mirrors == 0)
        return;

    const drawmirror_c *m = active_mirrors[num_active_mirrors - 1].def;
    EyePlane(GL_CLIP_PLANE0, m->left);
    // EyePlane keeps the right of its angle; half a turn makes it keep the left of the right edge.
    EyePlane(GL_CLIP_PLANE1, m->right - ANG180);
    for (int i = 0; i < num_active_mirrors; i++)
        MirrorLinePlane(i);
}

// The seg's end points through the active transforms, and the heights of
// the line's front sector between tics.
void OverlayCorners(const seg_s *seg, float *x1, float *y1, float *x2, float *y2, float *f,
                    float *c)
{
    *x1 = seg->v1->x;
    *y1 = seg->v1->y;
    *x2 = seg->v2->x;
    *y2 = seg->v2->y;
    // Callers come here after the overlay's own mirror is popped, so only the outer transforms
    // apply.
    MIR_Coordinate(*x1, *y1);
    MIR_Coordinate(*x2, *y2);
    const sector_s *sec = seg->linedef->frontsector;
    *f = N_Interpolate(sec->old_f_h, sec->f_h);
    *c = N_Interpolate(sec->old_c_h, sec->c_h);
}

// The line's special and the middle image must exist: both are used here unchecked, and
// RGL_DrawMirrors tests them first.
void DrawPortalPolygon(const drawmirror_c *mir)
{
    const seg_s *seg = mir->seg;
    const line_s *ld = seg->linedef;
    SYS_ASSERT(ld);
    const surface_s &middle = seg->sidedef->middle;
    const image_c *image = middle.image;

    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, W_ImageCache(image, true, nullptr));
    const int colour = ld->special->fx_color;
    glColor4f(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
              (colour & 0xFF) / 255.0f, middle.translucency * ld->special->translucency);

    float x1, y1, x2, y2, bottom, top;
    OverlayCorners(seg, &x1, &y1, &x2, &y2, &bottom, &top);
    const float W = image->total_w * image->scale_x, H = image->total_h * image->scale_y;
    // World lengths become texture repeats: with a width W of 64, a matrix factor of 1, an offset
    // of 32 and a length of 64, s runs from 0.5 to 1.5.
    const float s1 = middle.x_mat[0] * seg->offset / W;
    const float s2 = middle.x_mat[0] * (seg->offset + seg->length) / W;
    const float t = (top - bottom) * middle.y_mat[1] / H;

    const tile_corner_s corners[4] = {{plib::vec3_c(x1, y1, bottom), s1, 0},
                                      {plib::vec3_c(x1, y1, top), s1, t},
                                      {plib::vec3_c(x2, y2, top), s2, t},
                                      {plib::vec3_c(x2, y2, bottom), s2, 0}};
    // A picture smaller than its texture is laid a piece per repeat, so
    // that it tiles at its own size.
    static tile_pieces_c pieces;
    if (!pieces.Cut(corners, 4, float(image->actual_w) / image->total_w,
                    float(image->actual_h) / image->total_h))
    {
        glBegin(GL_POLYGON);
        for (const tile_corner_s &c : corners)
        {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.pos.x, c.pos.y, c.pos.z);
        }
        glEnd();
    }
    for (const tile_piece_s &piece : pieces.pieces)
    {
        glBegin(GL_POLYGON);
        for (int i = piece.first; i < piece.first + piece.count; i++)
        {
            glTexCoord2f(pieces.coords[i].x + piece.shift_s, pieces.coords[i].y + piece.shift_t);
            glVertex3f(pieces.verts[i].x, pieces.verts[i].y, pieces.verts[i].z);
        }
        glEnd();
    }

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// A translucent tint over the mirror, deeper for nested mirrors.
void DrawMirrorPolygon(const drawmirror_c *mir)
{
    const seg_s *seg = mir->seg;
    const line_s *ld = seg->linedef;
    SYS_ASSERT(ld);

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The mirror itself is already popped, so n counts only those around it: an outermost one gets
    // alpha 0.15 and full colour, one inside two others 0.35 and a quarter of the colour.
    const int n = num_active_mirrors;
    const float alpha = 0.15f + 0.1f * n;
    if (ld->special)
    {
        const int colour = ld->special->fx_color;
        const float k = 1.0f / (1 + 1.5f * n);
        glColor4f(((colour >> 16) & 0xFF) / 255.0f * k, ((colour >> 8) & 0xFF) / 255.0f * k,
                  (colour & 0xFF) / 255.0f * k, alpha);
    }
    else
        glColor4f(1, 0, 0, alpha);

    float x1, y1, x2, y2, f, c;
    OverlayCorners(seg, &x1, &y1, &x2, &y2, &f, &c);
    glBegin(GL_POLYGON);
    glVertex3f(x1, y1, f);
    glVertex3f(x1, y1, c);
    glVertex3f(x2, y2, c);
    glVertex3f(x2, y2, f);
    glEnd();

    glDisable(GL_BLEND);
}
}  // namespace

void MIR_Coordinate(float &x, float &y)
{
    // An inner transform leads into the space seen through the next outer one, so the order cannot
    // be changed. With no active mirror the point stays as it is.
    for (int i = num_active_mirrors - 1; i >= 0; i--)
        MIR_Apply(active_mirrors[i], x, y);
}

void MIR_Height(float &z)
{
    // Order matters here too: 100 through an inner scale of 0.5 with offset 10, then an outer
    // scale of 2, gives 60 and then 120.
    for (int i = num_active_mirrors - 1; i >= 0; i--)
        z = z * active_mirrors[i].z_scale + active_mirrors[i].zc;
}

angle_t MIR_Angle(angle_t ang)
{
    for (int i = num_active_mirrors - 1; i >= 0; i--)
    {
        const active_mirror_s &m = active_mirrors[i];
        // A portal turns the angle back by its rotation, while a mirror reverses it: for a line at
        // 90 degrees, 30 becomes 150.
        ang = IsPortal(m) ? ang - m.rotation : m.rotation - ang;
    }
    return ang;
}

float MIR_XYScale()
{
    float s = 1.0f;
    for (int i = 0; i < num_active_mirrors; i++)
        s *= active_mirrors[i].xy_scale;
    return s;
}

float MIR_ZScale()
{
    float s = 1.0f;
    for (int i = 0; i < num_active_mirrors; i++)
        s *= active_mirrors[i].z_scale;
    return s;
}

bool MIR_Reflective()
{
    int reflections = 0;
    for (int i = 0; i < num_active_mirrors; i++)
        reflections += !IsPortal(active_mirrors[i]);
    // Two reflections cancel out, so only the parity counts.
    return (reflections & 1) != 0;
}

void MIR_Push(drawmirror_c *mir)
{
    SYS_ASSERT(mir);
    SYS_ASSERT(mir->seg);
    SYS_ASSERT(num_active_mirrors < MAX_MIRRORS);

    active_mirror_s *m = &active_mirrors[num_active_mirrors];
    m->def = mir;
    if (mir->is_portal)
        ComputePortal(m, mir->seg);
    else
        ComputeMirror(m, mir->seg);

    // Raised once the entry is filled and before SetClippers, which takes the top entry as the
    // innermost mirror.
    num_active_mirrors++;
    SetClippers();
}

void MIR_Pop()
{
    SYS_ASSERT(num_active_mirrors > 0);
    num_active_mirrors--;
    SetClippers();
}

void RGL_WalkMirror(drawsub_c *dsub, seg_s *seg, angle_t left, angle_t right, bool is_portal)
{
    drawmirror_c *mir = R_GetDrawMirror();
    mir->seg = seg;
    // Stored as world angles because EyePlane needs them; the clip span below stays relative to
    // the view.
    mir->left = left + viewangle;
    mir->right = right + viewangle;
    mir->is_portal = is_portal;
    dsub->mirrors.push_back(mir);

    MIR_Push(mir);

    // The nested walk uses the same globals, so they are saved here and put back for the outer
    // walk to continue.
    subsector_s *saved_sub = cur_sub;
    const angle_t saved_left = clip_left, saved_right = clip_right, saved_scope = clip_scope;
    clip_left = left;
    clip_right = right;
    clip_scope = left - right;

    RGL_WalkBSPNode(unsigned(root_node));

    cur_sub = saved_sub;
    clip_left = saved_left;
    clip_right = saved_right;
    clip_scope = saved_scope;
    MIR_Pop();
}

void RGL_DrawMirrors(drawsub_c *dsub)
{
    for (drawmirror_c *mir : dsub->mirrors)
    {
        mir->seg->linedef->flags |= MLF_Mapped;
        // Units begun under the old clip planes must be finished before the push changes them; the
        // same holds before the pop below.
        RGL_FinishUnits();
        MIR_Push(mir);

        solid_mode = true;
        RGL_StartUnits(true);
        for (drawsub_c *sub : mir->drawsubs)
            RGL_DrawSubsector(sub);
        RGL_FinishUnits();

        solid_mode = false;
        RGL_StartUnits(false);
        // The reverse of the solid pass's order, so that farther translucent surfaces are blended
        // before nearer ones.
        for (auto it = mir->drawsubs.rbegin(); it != mir->drawsubs.rend(); ++it)
            RGL_DrawSubsector(*it);
        RGL_FinishUnits();

        MIR_Pop();

        const line_s *ld = mir->seg->linedef;
        SYS_ASSERT(ld);
        // Drawn after the pop, so the mirror's own clip plane cannot cut the overlay lying on its
        // line. A portal without an image or without the effect bit gets the plain tint.
        if (mir->is_portal && mir->seg->sidedef->middle.image && ld->special &&
            (ld->special->portal_effect & 1))
            DrawPortalPolygon(mir);
        else
            DrawMirrorPolygon(mir);

        // Returns to the solid pass for the next mirror and for the subsector that follows.
        solid_mode = true;
        RGL_StartUnits(true);
    }
}
