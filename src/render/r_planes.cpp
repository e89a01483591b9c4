// The floors and ceilings of the slices, one polygon per subsector, and
// flood emulation: where a two-sided line has no lower or upper texture the
// far sector's floor or ceiling is seen to reach over the gap, drawn as a
// wall whose texture comes from the far plane seen through it.
#include <algorithm>
#include <vector>

#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/render/r_main.h"
#include "src/render/r_bsp.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_mirror.h"
#include "src/render/r_texgl.h"
#include "src/render/r_tiling.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/r_world_local.h"
#include "src/render/w_image.h"

namespace
{
// The most columns of a flood-emulated gap.
constexpr int MAX_FLOOD_VERT = 16;

struct plane_coord_data_t
{
    int num_vert;
    const plib::vec3_c *vert;
    GLuint tex_id;
    int pass;
    int blending;
    float R, G, B;
    float trans;
    plib::vec2_c offset;
    float image_w, image_h;
    plib::vec2_c x_mat, y_mat;
    plib::vec3_c normal;
    const slope_plane_s *slope;
    // When the image's picture is smaller than its texture, the pieces the
    // plane is drawn in, one per repeat of the picture, and the shift of
    // the texture coordinates of the piece being drawn; none draws it
    // whole.
    const tile_pieces_c *pieces;
    float shift_s, shift_t;
};

struct flood_emu_data_t
{
    int num_vert;
    plib::vec3_c vert[(MAX_FLOOD_VERT + 1) * 2];
    GLuint tex_id;
    int pass;
    float R, G, B;
    float plane_h;
    plib::vec2_c offset;
    float image_w, image_h;
    plib::vec2_c x_mat, y_mat;
    plib::vec3_c normal;
    int piece_row, piece_col;
    float h1, dh;
};

// The plane vertices, kept for the run: a subsector may have any number of
// segs, and the buffer grows to the largest met.
std::vector<plib::vec3_c> plane_verts;

// The cut plane being drawn.
tile_pieces_c plane_pieces;

void PlaneCoordFunc(void *d, int v_idx, plib::vec3_c *pos, float *rgb, plib::vec2_c *texc,
                    plib::vec3_c *normal, plib::vec3_c *lit_pos)
{
    const plane_coord_data_t *data = static_cast<const plane_coord_data_t *>(d);
    *pos = data->vert[v_idx];
    *normal = data->normal;
    rgb[0] = data->R;
    rgb[1] = data->G;
    rgb[2] = data->B;
    const float rx = (pos->x + data->offset.x) / data->image_w;
    const float ry = (pos->y + data->offset.y) / data->image_h;
    texc->x = data->x_mat.x * rx + data->x_mat.y * ry + data->shift_s;
    texc->y = data->y_mat.x * rx + data->y_mat.y * ry + data->shift_t;
    *lit_pos = *pos;
}

// One pass of a shader over the plane, whole or piece by piece.
void MixPlane(abstract_shader_c *shader, plane_coord_data_t *data, int blending)
{
    R_DrawPieces(data, [&] {
        shader->WorldMix(GL_POLYGON, data->num_vert, data->tex_id, data->trans, &data->pass,
                         blending, false, data, PlaneCoordFunc);
    });
}

void FloodCoordFunc(void *d, int v_idx, plib::vec3_c *pos, float *rgb, plib::vec2_c *texc,
                    plib::vec3_c *normal, plib::vec3_c *lit_pos)
{
    const flood_emu_data_t *data = static_cast<const flood_emu_data_t *>(d);
    *pos = data->vert[v_idx];
    *normal = data->normal;
    rgb[0] = data->R;
    rgb[1] = data->G;
    rgb[2] = data->B;
    const float a = (viewz - data->plane_h) / (viewz - pos->z);
    lit_pos->x = viewx + (pos->x - viewx) * a;
    lit_pos->y = viewy + (pos->y - viewy) * a;
    lit_pos->z = data->plane_h;
    const float rx = (lit_pos->x + data->offset.x) / data->image_w;
    const float ry = (lit_pos->y + data->offset.y) / data->image_h;
    texc->x = data->x_mat.x * rx + data->x_mat.y * ry;
    texc->y = data->y_mat.x * rx + data->y_mat.y * ry;
}

void PlaneLightPass(mobj_s *mo, plane_coord_data_t *data)
{
    SYS_ASSERT(mo->dlight.shader);
    MixPlane(mo->dlight.shader, data, (data->blending & ~(BL_ALPHA | BL_ADD)) | BL_ADD);
}

void DLIT_Plane(mobj_s *mo, void *d)
{
    plane_coord_data_t *data = static_cast<plane_coord_data_t *>(d);
    if (mo->info->dlight[0].leaky)
        return;
    float z = data->vert[0].z;
    if (data->slope)
        z += Slope_GetHeight(data->slope, mo->x, mo->y);
    // A light on the far side of the plane does not reach its face.
    if ((z < mo->z + 0.5f * mo->height) == (data->normal.z <= 0))
        return;
    PlaneLightPass(mo, data);
}

void GLOWLIT_Plane(mobj_s *mo, void *d)
{
    PlaneLightPass(mo, static_cast<plane_coord_data_t *>(d));
}

// The rows of a flood-filled gap, each one quad strip.
template <typename F> void ForFloodRows(flood_emu_data_t *data, F draw)
{
    const float sx = cur_seg->v1->x, sy = cur_seg->v1->y;
    const float ex = cur_seg->v2->x, ey = cur_seg->v2->y;
    const int rows = data->piece_row, cols = data->piece_col;
    for (int r = 0; r < rows; r++)
    {
        const float bottom = data->h1 + float(r) * data->dh / float(rows);
        const float top = bottom + data->dh / float(rows);
        int n = 0;
        for (int k = 0; k <= cols; k++)
        {
            const float f = float(k) / float(cols);
            const float x = sx + f * (ex - sx), y = sy + f * (ey - sy);
            data->vert[n++] = plib::vec3_c(x, y, bottom);
            data->vert[n++] = plib::vec3_c(x, y, top);
        }
        data->num_vert = n;
        draw();
    }
}

void DLIT_Flood(mobj_s *mo, void *d)
{
    flood_emu_data_t *data = static_cast<flood_emu_data_t *>(d);
    if (mo->info->dlight[0].leaky)
        return;
    if ((mo->z + 0.5f * mo->height > data->plane_h) == (data->normal.z <= 0))
        return;
    SYS_ASSERT(mo->dlight.shader);
    ForFloodRows(data, [&] {
        mo->dlight.shader->WorldMix(GL_QUAD_STRIP, data->num_vert, data->tex_id, 1.0f,
                                    &data->pass, BL_ADD, false, data, FloodCoordFunc);
    });
}

void SurfaceMapping(const surface_s *surf, const image_c *image, plib::vec2_c *offset,
                    float *image_w, float *image_h, plib::vec2_c *x_mat, plib::vec2_c *y_mat)
{
    *offset = plib::vec2_c(surf->offset[0], surf->offset[1]);
    // A texture period spans the whole texture, padding and all, so that
    // the picture in it keeps its own size.
    *image_w = float(image->total_w) * image->scale_x;
    *image_h = float(image->total_h) * image->scale_y;
    const float s = MIR_XYScale();
    *x_mat = plib::vec2_c(surf->x_mat[0] / s, surf->x_mat[1] / s);
    *y_mat = plib::vec2_c(surf->y_mat[0] / s, surf->y_mat[1] / s);
}
}  // namespace

void RGL_DrawPlane(drawfloor_s *dfloor, float h, surface_s *surf, int face_dir)
{
    float h_mir = h;
    MIR_Height(h_mir);

    if (!surf->image || surf->image == skyflatimage)
        return;

    region_properties_s *props = dfloor->props;
    if (cur_sub->deep_ref)
    {
        if ((face_dir > 0 && !dfloor->render_prev) || (face_dir < 0 && !dfloor->render_next))
            props = cur_sub->deep_ref->p;
    }
    if (surf->override_p)
        props = surf->override_p;

    const sector_s *sector = cur_sub->sector;
    const slope_plane_s *slope = nullptr;
    if (face_dir > 0 && dfloor->is_lowest)
        slope = sector->f_slope;
    if (face_dir < 0 && dfloor->is_highest)
        slope = sector->c_slope;

    const float trans = surf->translucency;
    if (trans < 0.01f)
        return;

    if (!slope)
    {
        if (face_dir > 0 && h_mir >= viewz)
            return;
        if (face_dir < 0 && h_mir < viewz)
            return;
        if (dfloor->f_h > dfloor->c_h)
            return;
    }

    if (!cur_sub->segs)
        return;
    const image_c *image = surf->image;
    const GLuint tex_id = W_ImageCache(image, true, ren_fx_colmap);
    if (R_SurfaceBlended(trans, image) == solid_mode)
        return;

    // Every seg's start vertex makes the polygon; a render unit holds at
    // most MAX_L_VERT of them.
    plane_verts.clear();
    float x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
    for (seg_s *seg = cur_sub->segs; seg && (int)plane_verts.size() < MAX_L_VERT;
         seg = seg->sub_next)
    {
        float x = seg->v1->x, y = seg->v1->y;
        if (plane_verts.empty() || x < x_lo)
            x_lo = x;
        if (plane_verts.empty() || x > x_hi)
            x_hi = x;
        if (plane_verts.empty() || y < y_lo)
            y_lo = y;
        if (plane_verts.empty() || y > y_hi)
            y_hi = y;
        float z = h_mir;
        if (slope)
        {
            z = h + Slope_GetHeight(slope, x, y);
            MIR_Height(z);
        }
        MIR_Coordinate(x, y);
        plane_verts.push_back(plib::vec3_c(x, y, z));
    }
    if (plane_verts.size() < 3)
        return;

    plane_coord_data_t data;
    data.num_vert = (int)plane_verts.size();
    data.vert = plane_verts.data();
    data.tex_id = tex_id;
    data.pass = 0;
    data.blending = R_SurfaceBlending(trans, image);
    data.R = data.G = data.B = 1.0f;
    data.trans = trans;
    SurfaceMapping(surf, image, &data.offset, &data.image_w, &data.image_h, &data.x_mat,
                   &data.y_mat);
    data.normal = plib::vec3_c(0, 0, h_mir >= viewz ? -1.0f : 1.0f);
    data.slope = slope;
    // A picture smaller than its texture is drawn a piece per repeat, so
    // that it tiles at its own size; a piece may have four corners more
    // than the polygon, and a render unit holds at most MAX_L_VERT.
    data.pieces = nullptr;
    data.shift_s = data.shift_t = 0;
    if (data.num_vert <= MAX_L_VERT - 4)
        R_CutAtRepeats(&data, PlaneCoordFunc, image, true, &plane_pieces);

    MixPlane(R_GetColormapShader(props, 0), &data, data.blending);

    if (use_dlights && ren_extralight <= 249)
    {
        P_DynamicLightIterator(x_lo, y_lo, h_mir, x_hi, y_hi, h_mir, DLIT_Plane, &data);
        P_SectorGlowIterator(cur_sub->sector, x_lo, y_lo, h_mir, x_hi, y_hi, h_mir,
                             GLOWLIT_Plane, &data);
    }
}

void EmulateFloodPlane(const sector_s *flood_ref, int face_dir, float h1, float h2)
{
    if (num_active_mirrors > 0)
        return;

    const surface_s *surf = face_dir > 0 ? &flood_ref->floor : &flood_ref->ceil;
    if (!surf->image || surf->image == skyflatimage || surf->translucency < 0.01f)
        return;
    if (flood_ref->f_h >= flood_ref->c_h)
        return;
    if (cur_seg->linedef->frontsector == cur_seg->linedef->backsector)
        return;

    static flood_emu_data_t data;
    const image_c *image = surf->image;
    data.tex_id = W_ImageCache(image, true, ren_fx_colmap);
    const region_properties_s *props = surf->override_p ? surf->override_p : &flood_ref->props;
    data.plane_h = face_dir > 0 ? h2 : h1;
    SurfaceMapping(surf, image, &data.offset, &data.image_w, &data.image_h, &data.x_mat,
                   &data.y_mat);
    data.normal = plib::vec3_c(0, 0, float(face_dir));
    data.R = data.G = data.B = 1.0f;
    data.pass = 0;

    // Pieces of about 16 units or less keep the projected texture close to
    // the far plane's true perspective.
    float dh = h2 - h1, len = cur_seg->length;
    int cols = 1, rows = 1;
    while (dh > 16 || len > 16)
    {
        if (cols * rows > 63 || (cols > 15 && rows > 15))
            break;
        if (cols <= 15 && len >= dh)
        {
            cols *= 2;
            len *= 0.5f;
        }
        else
        {
            rows *= 2;
            dh *= 0.5f;
        }
    }
    SYS_ASSERT(cols <= MAX_FLOOD_VERT);
    data.piece_row = rows;
    data.piece_col = cols;
    data.h1 = h1;
    data.dh = h2 - h1;

    colormap_shader_c *shader = R_GetColormapShader(props, 0);
    ForFloodRows(&data, [&] {
        shader->WorldMix(GL_QUAD_STRIP, data.num_vert, data.tex_id, 1.0f, &data.pass, 0, false,
                         &data, FloodCoordFunc);
    });

    if (solid_mode && use_dlights && ren_extralight < 250)
    {
        // The gap's ends seen through onto the far plane bound the lights
        // that may reach the part of it that shows.
        const float other = face_dir > 0 ? h1 : h2;
        const float u = (viewz - data.plane_h) / (viewz - other);
        float xs[4] = { cur_seg->v1->x, cur_seg->v2->x, 0, 0 };
        float ys[4] = { cur_seg->v1->y, cur_seg->v2->y, 0, 0 };
        for (int i = 0; i < 2; i++)
        {
            xs[i + 2] = viewx + (xs[i] - viewx) * u;
            ys[i + 2] = viewy + (ys[i] - viewy) * u;
        }
        const float x_lo = *std::min_element(xs, xs + 4), x_hi = *std::max_element(xs, xs + 4);
        const float y_lo = *std::min_element(ys, ys + 4), y_hi = *std::max_element(ys, ys + 4);
        P_DynamicLightIterator(x_lo, y_lo, data.plane_h, x_hi, y_hi, data.plane_h, DLIT_Flood,
                               &data);
    }
}
