// Drawing a collected subsector slice by slice: each visible seg's wall
// parts that fall inside the slice (one-sided walls, lower and upper walls,
// masked middles, extrafloor sides, sliding doors), the gaps that flood
// emulation fills, then the slice's ceiling and floor.
#include <algorithm>
#include <cmath>

#include "qsl/games.h"
#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/con_var.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/n_network.h"
#include "src/play/p_spec.h"
#include "src/play/p_traverse.h"
#include "src/render/r_bsp.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_texgl.h"
#include "src/render/r_things.h"
#include "src/render/r_tiling.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/r_world_local.h"
#include "src/render/w_image.h"

// Turns each seg of a subsector into wall polygons, one height slice at a time, and hands them to
// shaders as units. RGL_DrawSubsector runs through the slices; RGL_DrawSeg works out which wall
// parts a slice shows, DrawTile places the picture, and DrawWallPart builds the polygon, draws its
// base pass and adds the lights. The code runs once for solid and once for blended surfaces, and
// solid_mode decides which of them DrawWallPart lets through. cur_seg is shared state: RGL_DrawSeg
// sets it, and DrawWallPart reads neighbours and the glow sector from it.
seg_s *cur_seg;
sector_s *frontsector, *backsector;

namespace
{
enum
{
    TILE_EXTRA = 0x01,
    // These two add the side's middle offsets to those of the surface, for extrafloor sides
    // textured from another line.
    TILE_MID_X = 0x02,
    TILE_MID_Y = 0x04,
    TILE_MASKED = 0x10
};

// A wall column meets at most this many plane heights.
constexpr int MAX_COLUMN_HEIGHTS = 20;

struct wall_coord_data_t
{
    int num_vert;
    const plib::vec3_c *vert;
    GLuint tex_id;
    int pass;
    int blending;
    float R, G, B;
    float trans;
    // The wall's start and its extent to the other end, after mirroring; texture coordinates and
    // the light side test both use it.
    divline_s div;
    // The coordinates are tx0 + along * tx_mul, with `along` running from 0 to 1 over the wall,
    // and ty0 + z * ty_mul.
    float tx0, ty0, tx_mul, ty_mul;
    // At right angles to the wall on its front side, but as long as the wall, not of unit length.
    plib::vec3_c normal;
    bool mid_masked;
    plib::vec3_c verts[MAX_COLUMN_HEIGHTS * 2];
    // When the texture's picture is smaller than the texture, the pieces
    // the wall is drawn in, one per repeat of the picture, and the shift of
    // the texture coordinates of the piece being drawn; none draws the
    // wall whole.
    const tile_pieces_c *pieces;
    // R_CutAtRepeats zeroes these before it asks for any coordinates, so the cut is made on
    // unshifted ones.
    float shift_s, shift_t;
};

// The cut walls of the current part; one part is drawn at a time.
tile_pieces_c wall_pieces;

plib::vec2_c WallTexCoord(const wall_coord_data_t *data, const plib::vec3_c &pos)
{
    // Dividing by the larger extent keeps the result exact for walls along an axis, where the
    // other extent is 0.
    float along;
    if (std::fabs(data->div.dx) > std::fabs(data->div.dy))
        along = (pos.x - data->div.x) / data->div.dx;
    else
        along = (pos.y - data->div.y) / data->div.dy;
    return plib::vec2_c(along * data->tx_mul + data->tx0 + data->shift_s,
                        data->ty_mul * pos.z + data->ty0 + data->shift_t);
}

void WallCoordFunc(void *d, int v_idx, plib::vec3_c *pos, float *rgb, plib::vec2_c *texc,
                   plib::vec3_c *normal, plib::vec3_c *lit_pos)
{
    const wall_coord_data_t *data = static_cast<const wall_coord_data_t *>(d);
    *pos = data->vert[v_idx];
    *normal = data->normal;
    rgb[0] = data->R;
    rgb[1] = data->G;
    rgb[2] = data->B;
    *texc = WallTexCoord(data, *pos);
    *lit_pos = *pos;
}

// In map units. A surface without an image counts as 0 high, so a picture that would stand on a
// plane is then placed at that plane.
float ImageHeight(const surface_s *surf)
{
    return surf->image ? float(surf->image->actual_h) * surf->image->scale_y : 0.0f;
}

float InterpFloor(const sector_s *sec)
{
    return N_Interpolate(sec->old_f_h, sec->f_h);
}

float InterpCeil(const sector_s *sec)
{
    return N_Interpolate(sec->old_c_h, sec->c_h);
}

// A column of heights from bottom to top, with the heights of the planes
// that meet the wall's end inserted so no crack shows between them.
class wall_column_c
{
public:
    wall_column_c(float bottom, float top)
    {
        h[0] = bottom;
        h[1] = top;
        count = 2;
    }

    // Keeps the heights rising and the two ends where they are. Heights within 0.1 of an existing
    // one, or not inside the column, are ignored: in a column from 0 to 128, 64 goes between them,
    // a following 64.05 is dropped, and so is 128. A full column takes no more.
    void Insert(double z)
    {
        if (count >= MAX_COLUMN_HEIGHTS)
            return;
        // Written with negations so that a height that is not a number is refused too.
        if (!(z > double(h[0]) + 0.1) || !(z < double(h[count - 1]) - 0.1))
            return;
        for (int i = 1; i < count; i++)
        {
            const double m = h[i];
            if (m - 0.1 <= z && z < m + 0.1)
                return;
            if (m - 0.1 > z)
            {
                // Moves the higher entries up one place, from the top down so that none is
                // overwritten.
                for (int k = count; k > i; k--)
                    h[k] = h[k - 1];
                h[i] = float(z);
                count++;
                return;
            }
        }
    }

    void InsertNeighbours(const vertex_seclist_s *list)
    {
        if (!list)
            return;
        for (int i = 0; i < list->num && count < MAX_COLUMN_HEIGHTS; i++)
        {
            const sector_s *sec = &sectors[list->sec[i]];
            Insert(InterpFloor(sec));
            if (count < MAX_COLUMN_HEIGHTS)
                Insert(InterpCeil(sec));
        }
    }

    float h[MAX_COLUMN_HEIGHTS];
    int count;
};

// One pass of a shader over the wall, whole or piece by piece.
void MixWall(abstract_shader_c *shader, wall_coord_data_t *data, int blending)
{
    // The lambda reads num_vert from `data` at each call, because R_DrawPieces changes it for
    // every piece. The shader gets the address of data->pass, so the next MixWall starts from
    // whatever pass this one left.
    R_DrawPieces(data, [&] {
        shader->WorldMix(GL_POLYGON, data->num_vert, data->tex_id, data->trans, &data->pass,
                         blending, data->mid_masked, data, WallCoordFunc);
    });
}

// The additive pass of one light over the wall.
void LightPass(mobj_s *mo, wall_coord_data_t *data)
{
    SYS_ASSERT(mo->dlight.shader);
    // The light is added to the wall, so ordinary blending is taken out, while the alpha test,
    // culling and clamp flags stay and keep the light off the same holes.
    MixWall(mo->dlight.shader, data, (data->blending & ~(BL_ALPHA | BL_ADD)) | BL_ADD);
}

void DLIT_Wall(mobj_s *mo, void *d)
{
    wall_coord_data_t *data = static_cast<wall_coord_data_t *>(d);
    if (mo->info->dlight[0].leaky || data->mid_masked)
        return;
    // The iterator finds lights at their real map position, while data->div is mirrored, so the
    // light is mirrored before the two are compared. For a wall from (0,0) to (64,0), a light at
    // (10,-5) gives 320 and is drawn; one at (10,5) gives -320 and is not.
    float x = mo->x, y = mo->y;
    MIR_Coordinate(x, y);
    // A light behind the wall does not reach its face.
    if ((x - data->div.x) * data->div.dy - (y - data->div.y) * data->div.dx < 0)
        return;
    LightPass(mo, data);
}

void GLOWLIT_Wall(mobj_s *mo, void *d)
{
    LightPass(mo, static_cast<wall_coord_data_t *>(d));
}

void DrawWallPart(drawfloor_s *dfloor, float x1, float y1, float lz1, float lz2, float x2,
                  float y2, float rz1, float rz2, float tex_top_h, surface_s *surf,
                  const image_c *image, bool mid_masked, float tex_x1, float tex_x2,
                  region_properties_s *props)
{
    // Without properties from the caller, the surface's override wins over those of the slice.
    if (!props)
        props = surf->override_p ? surf->override_p : dfloor->props;
    SYS_ASSERT(image);

    const GLuint tex_id = W_ImageCache(image, true, ren_fx_colmap);
    const float trans = surf->translucency;
    // Each surface belongs to one of the two modes: an opaque one is skipped while blended
    // surfaces are drawn, and a blended one while solid surfaces are drawn.
    if (R_SurfaceBlended(trans, image) == solid_mode)
        return;

    // The unmirrored ends are kept for the light adjustment and for the searches for lights, which
    // work in real map coordinates.
    const float orig_x1 = x1, orig_y1 = y1, orig_x2 = x2, orig_y2 = y2;
    MIR_Coordinate(x1, y1);
    MIR_Coordinate(x2, y2);
    const vertex_seclist_s *left_list = cur_seg->nb_sec[0];
    const vertex_seclist_s *right_list = cur_seg->nb_sec[1];
    if (MIR_Reflective())
    {
        // A reflection turns the polygon's winding round. Swapping the ends restores it, and
        // everything tied to an end (texture position, heights, neighbours) has to move with it.
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(tex_x1, tex_x2);
        std::swap(lz1, rz1);
        std::swap(lz2, rz2);
        std::swap(left_list, right_list);
    }

    SYS_ASSERT(currmap);
    int lit_adjust = 0;
    if (R_CurrentLightingModel() == LMODEL_Vorn && props->lightlevel > 0)
    {
        // Walls along the x axis and along the y axis get opposite light adjustments, so that
        // corners stand out. The test is exact, so a wall even slightly off an axis gets none.
        if (orig_y1 == orig_y2)
            lit_adjust = -16;
        else if (orig_x1 == orig_x2)
            lit_adjust = +16;
    }

    const float total_w = float(image->total_w), total_h = float(image->total_h);
    wall_coord_data_t data;
    // Positions are divided by the padded width, as GL counts one repeat per padded texture. With
    // scale and matrix 1, a span from 0 to 128 on a texture 64 wide gives tx0 = 0 and tx_mul = 2.
    data.tx0 = tex_x1 * surf->x_mat[0] / (total_w * image->scale_x);
    data.tx_mul = tex_x2 * surf->x_mat[0] / (total_w * image->scale_x) - data.tx0;
    data.ty_mul = surf->y_mat[1] / (MIR_ZScale() * total_h * image->scale_y);
    float top = tex_top_h;
    MIR_Height(top);
    // Puts the picture's top row at `top`. A picture 72 high in a texture 128 high, with top at
    // 100 and no scaling or mirroring, gives ty0 = 0.5625 - 0.78125 = -0.21875: t is 0.5625 at z =
    // 100 and 0 at z = 28, the picture's bottom row.
    data.ty0 = float(image->actual_h) / total_h - top * data.ty_mul;

    wall_column_c left(lz1, lz2), right(rz1, rz2);
    // Only opaque walls get the extra corners; the others remain plain quadrilaterals.
    if (solid_mode && !mid_masked)
    {
        left.InsertNeighbours(left_list);
        right.InsertNeighbours(right_list);
    }

    // Up the left end and down the right one, which makes a closed convex outline with the
    // inserted heights lying on its two upright edges. Two full columns exactly fill data.verts.
    int n = 0;
    for (int i = 0; i < left.count; i++)
    {
        float z = left.h[i];
        MIR_Height(z);
        data.verts[n++] = plib::vec3_c(x1, y1, z);
    }
    for (int i = right.count - 1; i >= 0; i--)
    {
        float z = right.h[i];
        MIR_Height(z);
        data.verts[n++] = plib::vec3_c(x2, y2, z);
    }
    data.num_vert = n;
    // Points into `data` itself, so a copy of the structure would still refer to this one's
    // corners.
    data.vert = data.verts;

    int blending = R_SurfaceBlending(trans, image);
    // A masked middle is shown once in height, and clamping stops the opposite edge of the texture
    // from bleeding in at its top and bottom.
    if (mid_masked)
        blending |= BL_CLAMP_Y;

    data.tex_id = tex_id;
    data.pass = 0;
    data.blending = blending;
    data.R = data.G = data.B = 1.0f;
    data.trans = trans;
    data.div.x = x1;
    data.div.y = y1;
    data.div.dx = x2 - x1;
    data.div.dy = y2 - y1;
    data.normal = plib::vec3_c(data.div.dy, -data.div.dx, 0);
    data.mid_masked = mid_masked;
    // GL repeats a texture at its padded size; a wall whose picture is
    // smaller is cut into one piece per repeat of the picture, so that it
    // tiles at the picture's own size, across and (but for a masked middle,
    // which does not repeat upwards) up the wall.
    R_CutAtRepeats(&data, WallCoordFunc, image, !mid_masked, &wall_pieces);

    MixWall(R_GetColormapShader(props, lit_adjust), &data, blending);

    if (use_dlights && ren_extralight <= 249)
    {
        // The box uses the unmirrored ends and heights, since the things it is compared with are
        // not mirrored; DLIT_Wall mirrors each light itself.
        const float x_lo = std::min(orig_x1, orig_x2), x_hi = std::max(orig_x1, orig_x2);
        const float y_lo = std::min(orig_y1, orig_y2), y_hi = std::max(orig_y1, orig_y2);
        const float z_lo = std::min(lz1, rz1), z_hi = std::max(lz2, rz2);
        P_DynamicLightIterator(x_lo, y_lo, z_lo, x_hi, y_hi, z_hi, DLIT_Wall, &data);
        P_SectorGlowIterator(cur_seg->frontsector, x_lo, y_lo, z_lo, x_hi, y_hi, z_hi,
                             GLOWLIT_Wall, &data);
    }
}

// The spans of a sliding door's leaves along the line and of their
// texture; the door is `opening` units open.
int DoorParts(int type, float len, float opening, float d[2][2], float u[2][2])
{
    switch (type)
    {
        case SLIDE_Left:
            // The leaf's texture moves with it. For a door 128 long and 32 open, the leaf covers 0
            // to 96 and shows -96 to 0, which depends on the picture repeating sideways.
            d[0][0] = 0, d[0][1] = len - opening, u[0][0] = opening - len, u[0][1] = 0;
            return 1;
        case SLIDE_Right:
            d[0][0] = opening, d[0][1] = len, u[0][0] = 0, u[0][1] = len - opening;
            return 1;
        case SLIDE_Center:
            // Each leaf withdraws by half the opening. For a length of 128 and an opening of 32,
            // the leaves cover 0 to 48 and 80 to 128, and show 16 to 64 and 64 to 112.
            d[0][0] = 0, d[0][1] = (len - opening) / 2;
            u[0][0] = opening / 2, u[0][1] = len / 2;
            d[1][0] = (len + opening) / 2, d[1][1] = len;
            u[1][0] = len / 2, u[1][1] = len - opening / 2;
            return 2;
        default:
            I_Error("INTERNAL ERROR: unknown slidemove type!\n");
    }
}

void DrawSlidingDoor(seg_s *seg, drawfloor_s *dfloor, float lz1, float lz2, float rz1,
                     float rz2, float tex_top_h, float x_off, surface_s *surf,
                     const image_c *image)
{
    const line_s *ld = seg->linedef;
    const float len = ld->length;
    const float opening = P_SliderOpening(ld);

    float s0, s1;
    if (seg->side == 0)
    {
        s0 = seg->offset;
        s1 = seg->offset + seg->length;
    }
    else
    {
        s0 = len - seg->offset - seg->length;
        s1 = len - seg->offset;
    }

    float d[2][2], u[2][2];
    const int parts = DoorParts(ld->slide_door->s.type, len, opening, d, u);
    for (int p = 0; p < parts; p++)
    {
        float d0 = d[p][0], d1 = d[p][1], u0 = u[p][0], u1 = u[p][1];
        // Clipping a leaf to the seg moves the texture span by the same amount, so the picture
        // does not shift or stretch where the line is split into segs.
        if (s0 > d0)
        {
            u0 += s0 - d0;
            d0 = s0;
        }
        if (d1 > s1)
        {
            u1 += s1 - d1;
            d1 = s1;
        }
        // Nothing is left of a leaf that lies outside the seg or has slid away completely.
        if (d0 >= d1)
            continue;
        const float px0 = ld->v1->x + ld->dx * d0 / len, py0 = ld->v1->y + ld->dy * d0 / len;
        const float px1 = ld->v1->x + ld->dx * d1 / len, py1 = ld->v1->y + ld->dy * d1 / len;
        DrawWallPart(dfloor, px0, py0, lz1, lz2, px1, py1, rz1, rz2, tex_top_h, surf, image,
                     true, u0 + x_off, u1 + x_off, nullptr);
    }
}

void DrawTile(seg_s *seg, drawfloor_s *dfloor, float lz1, float lz2, float rz1, float rz2,
              float tex_z, int flags, surface_s *surf)
{
    const image_c *image = surf->image ? surf->image : W_ImageForHOMDetect(framecount);

    // tex_z is the height of the picture's top row before offsets; moving it up moves the picture
    // up.
    float tex_top_h = tex_z + surf->offset[1];
    float x_off = surf->offset[0];
    if (flags & TILE_MID_X)
        x_off += seg->sidedef->middle.offset[0];
    if (flags & TILE_MID_Y)
        tex_top_h += seg->sidedef->middle.offset[1];

    // On a sliding door line the leaves replace the plain middle, so this returns even when there
    // is no image to draw.
    if ((flags & TILE_MASKED) && seg->linedef->slide_door)
    {
        if (surf->image)
            DrawSlidingDoor(seg, dfloor, lz1, lz2, rz1, rz2, tex_top_h, x_off, surf, image);
        return;
    }

    // A masked middle is lit by its own side's sector, whichever slice it is drawn in; null leaves
    // the choice to DrawWallPart.
    region_properties_s *props = (flags & TILE_MASKED) ? seg->sidedef->sector->p : nullptr;
    DrawWallPart(dfloor, seg->v1->x, seg->v1->y, lz1, lz2, seg->v2->x, seg->v2->y, rz1, rz2,
                 tex_top_h, surf, image, (flags & TILE_MASKED) != 0, seg->offset + x_off,
                 seg->offset + seg->length + x_off, props);
}

// The extrafloors of a sector in rising order of interpolated bottom, the
// liquid first on equal bottoms.
template <typename F> void ForExtrafloorsRising(const sector_s *sec, F visit)
{
    // Merges two lists, each of which must already rise along `higher`.
    extrafloor_s *solid = sec->bottom_ef;
    extrafloor_s *liquid = sec->bottom_liq;
    while (solid || liquid)
    {
        extrafloor_s *C;
        if (solid && (!liquid || N_Interpolate(solid->old_bottom_h, solid->bottom_h) <
                                     N_Interpolate(liquid->old_bottom_h, liquid->bottom_h)))
        {
            C = solid;
            solid = solid->higher;
        }
        else
        {
            C = liquid;
            liquid = liquid->higher;
        }
        visit(C);
    }
}

void DrawExtrafloorSides(seg_s *seg, drawfloor_s *dfloor, side_s *sd, sector_s *other,
                         float of, float oc, float f_min, float c_max)
{
    // The top of what has been passed so far, beginning at the neighbour's floor. An extrafloor
    // that starts below it or above the neighbour's ceiling is skipped.
    float floor_h = of;
    ForExtrafloorsRising(other, [&](extrafloor_s *C) {
        const float b = N_Interpolate(C->old_bottom_h, C->bottom_h);
        const float t = N_Interpolate(C->old_top_h, C->top_h);
        if (b > oc || b < floor_h)
            return;
        const int kind = C->ef_info->type;
        // An extrafloor that is not thick has no side to draw, but it still raises the limit for
        // those above it.
        if (!(kind & EF_THICK))
        {
            floor_h = t;
            return;
        }

        surface_s *surf;
        int flags = TILE_EXTRA;
        if (kind & EF_SIDE_UPPER)
            surf = &sd->top;
        else if (kind & EF_SIDE_LOWER)
            surf = &sd->bottom;
        else
        {
            surf = &C->ef_line->side[0]->middle;
            flags |= TILE_MID_X;
            if (kind & EF_SIDE_MIDY)
                flags |= TILE_MID_Y;
        }
        if (!surf->image && !debug_hom.d)
            return;

        // With the control line lower-unpegged the picture stands on the extrafloor's bottom: a
        // bottom of 64 and a picture 32 high give 96. Otherwise it hangs from the top.
        const float tex_z = (C->ef_line->flags & MLF_LowerUnpegged) ? b + ImageHeight(surf) : t;
        // Only the drawn range is clipped to the slice. tex_z comes from the full height, so the
        // picture runs on unbroken from one slice to the next.
        const float c = std::min(t, c_max), f = std::max(b, f_min);
        floor_h = t;
        if (f < c - 0.01f)
            DrawTile(seg, dfloor, f, c, f, c, tex_z, flags, surf);
    });
}

void FloodEmulation(seg_s *seg, drawfloor_s *dfloor)
{
    if (!solid_mode || debug_hom.d || !seg->back_sub)
        return;
    const side_s *sd = seg->sidedef;
    sector_s *front = seg->front_sub->sector;
    sector_s *back = seg->back_sub->sector;

    // A missing lower texture matters only when the neighbour's floor is higher and below the eye,
    // where it could be seen from above. Only the lowest slice handles it, so the gap is filled
    // once; the ceiling case mirrors this in the highest slice.
    if (dfloor->is_lowest && !sd->bottom.image)
    {
        const float f1 = InterpFloor(front), f2 = InterpFloor(back);
        if (f2 > f1 && f2 < viewz)
            EmulateFloodPlane(back, +1, f1, f2);
    }
    if (dfloor->is_highest && !sd->top.image)
    {
        const float c1 = InterpCeil(front), c2 = InterpCeil(back);
        if (c1 > c2 && c2 > viewz)
            EmulateFloodPlane(back, -1, c2, c1);
    }
}

// A lower or upper wall piece of a two-sided line, from `bottom` to `top`.
// When the neighbour's floor (lower piece, top edge) or ceiling (upper
// piece, bottom edge) is sloped, that edge follows the slope at both ends
// and the piece is drawn whole; a level piece is cut to the floor's range.
static void DrawStepTile(seg_s *seg, drawfloor_s *dfloor, float bottom, float top,
                         const slope_plane_s *slope, bool slope_at_top, float f_min, float c_max,
                         float tex_z, surface_s *surf)
{
    if (slope)
    {
        // The slope gives heights relative to the plane, so they are added to the level edge.
        const float edge = slope_at_top ? top : bottom;
        const float h1 = edge + Slope_GetHeight(slope, seg->v1->x, seg->v1->y);
        const float h2 = edge + Slope_GetHeight(slope, seg->v2->x, seg->v2->y);
        if (slope_at_top)
            DrawTile(seg, dfloor, bottom, h1, bottom, h2, tex_z, 0, surf);
        else
            DrawTile(seg, dfloor, h1, top, h2, top, tex_z, 0, surf);
        return;
    }
    const float b = std::max(bottom, f_min), t = std::min(top, c_max);
    // Pieces thinner than 0.01 are dropped, which also covers those that lie outside the slice and
    // come out with their ends reversed.
    if (b < t - 0.01f)
        DrawTile(seg, dfloor, b, t, b, t, tex_z, 0, surf);
}

void RGL_DrawSeg(drawfloor_s *dfloor, seg_s *seg)
{
    cur_seg = seg;
    SYS_ASSERT(!seg->miniseg && seg->linedef);

    line_s *ld = seg->linedef;
    // Drawing a seg is also what marks its line as seen.
    ld->flags |= MLF_Mapped;
    frontsector = seg->front_sub->sector;
    backsector = seg->back_sub ? seg->back_sub->sector : nullptr;

    // The outermost slices are open-ended, so that wall parts beyond their planes, as slopes can
    // cause, are not cut off.
    const float f_min = dfloor->is_lowest ? -32767.0f : dfloor->f_h;
    float c_max = dfloor->is_highest ? 32767.0f : dfloor->c_h;
    // Under a see-through thick extrafloor the slice reaches up to that extrafloor's top, so the
    // wall beside it is drawn and can show through.
    if (dfloor->ef && (dfloor->ef->ef_info->type & EF_THICK) && dfloor->ef->top->translucency < 0.99f)
        c_max = dfloor->ef->top_h;

    side_s *sd = ld->side[seg->side];
    if (sd)
    {
        sector_s *sec = sd->sector;
        sector_s *other = seg->side ? ld->frontsector : ld->backsector;

        const float sf = InterpFloor(sec), sc = InterpCeil(sec);
        // The lowest point the sloped floor reaches, and below it the highest of the ceiling. A
        // floor at 0 with slope ends 0 and -24 gives -24, so the wall reaches down far enough at
        // both ends.
        const float lf = sf + (sec->f_slope ? std::min(sec->f_slope->dz1, sec->f_slope->dz2) : 0);
        const float rc = sc + (sec->c_slope ? std::max(sec->c_slope->dz1, sec->c_slope->dz2) : 0);
        const bool lower_unpegged = (ld->flags & MLF_LowerUnpegged) != 0;

        if (!other)
        {
            if (sd->middle.image || debug_hom.d)
            {
                // Lower-unpegged walls stand on the floor, the others hang from the ceiling. Both
                // use the level heights, not the slice's, so the picture matches across slices.
                const float tex_z = lower_unpegged ? sf + ImageHeight(&sd->middle) : sc;
                const float b = std::max(f_min, lf), t = std::min(rc, c_max);
                if (b < t - 0.01f)
                    DrawTile(seg, dfloor, b, t, b, t, tex_z, 0, &sd->middle);
            }
        }
        else
        {
            const float of = InterpFloor(other), oc = InterpCeil(other);
            bool lower_invis = false, upper_invis = false;

            if (of > lf)
            {
                if (!sd->bottom.image && !debug_hom.d)
                    lower_invis = true;
                else
                {
                    // A lower-unpegged lower wall measures its picture from this sector's ceiling,
                    // so it lines up with a neighbouring full wall hung from the same height.
                    const float tex_z = lower_unpegged ? sc : of;
                    DrawStepTile(seg, dfloor, lf, of, other->f_slope, true, f_min, c_max, tex_z,
                                 &sd->bottom);
                }
            }

            // Between two sky ceilings no upper wall is drawn, so the sky is not interrupted by a
            // step.
            if (rc > oc && !(sec->ceil.image == skyflatimage && other->ceil.image == skyflatimage))
            {
                if (!sd->top.image && !debug_hom.d)
                    upper_invis = true;
                else
                {
                    // The upper wall's picture normally stands on the neighbour's ceiling and so
                    // moves with it; unpegged, it hangs from this side's ceiling.
                    const float tex_z = (ld->flags & MLF_UpperUnpegged) ? sc : oc + ImageHeight(&sd->top);
                    DrawStepTile(seg, dfloor, oc, rc, other->c_slope, false, f_min, c_max, tex_z,
                                 &sd->top);
                }
            }

            if (sd->middle.image)
            {
                // The opening between the two sectors. With floors at 0 and 24, ceilings at 128
                // and 112, a picture 64 high and no offset, the picture spans 48 to 112, or 24 to
                // 88 when lower-unpegged.
                float f = std::max(of, sf), c = std::min(oc, sc);
                const float H = ImageHeight(&sd->middle);
                float f2, c2;
                if (lower_unpegged)
                {
                    f2 = f + sd->midmask_offset;
                    c2 = f2 + H;
                }
                else
                {
                    c2 = c + sd->midmask_offset;
                    f2 = c2 - H;
                }
                // Where the lower or upper wall is missing its texture, the middle may reach this
                // side's own plane. The picture was placed before this, so only the clipping
                // widens.
                if (lower_invis)
                    f = sf;
                if (upper_invis)
                    c = sc;
                // With the same sector on both sides there is no step to clip against, and the
                // picture keeps its full height even past the floor or ceiling.
                if (sec == other)
                {
                    f = f2;
                    c = c2;
                }
                else
                {
                    f = std::max(f, f2);
                    c = std::min(c, c2);
                }
                if (c > f)
                {
                    // Cut to the slice only after the visible range is known; c2 still anchors the
                    // picture, so slices of one middle fit together.
                    c = std::min(c, c_max);
                    f = std::max(f, f_min);
                    if (f < c - 0.01f)
                        DrawTile(seg, dfloor, f, c, f, c, c2, TILE_MASKED, &sd->middle);
                }
            }

            if (sec->tag != other->tag)
                DrawExtrafloorSides(seg, dfloor, sd, other, of, oc, f_min, c_max);
        }
    }

    FloodEmulation(seg, dfloor);
}
}  // namespace

// Projects the point on the line from the slope's first end to its second and interpolates between
// their offsets; the result is relative to the plane's level height. With ends (0,0) and (100,0)
// and offsets 0 and 50, the point (25,80) gives 12.5. Points past an end are extrapolated. The two
// ends must differ, or the division is by zero.
float Slope_GetHeight(const slope_plane_s *slope, float x, float y)
{
    const float dx = slope->x2 - slope->x1, dy = slope->y2 - slope->y1;
    const float d_len = dx * dx + dy * dy;
    const float along = ((x - slope->x1) * dx + (y - slope->y1) * dy) / d_len;
    return slope->dz1 + along * (slope->dz2 - slope->dz1);
}

bool R_SurfaceBlended(float trans, const image_c *image)
{
    return trans < 0.99f || image->opacity > OPAC_Solid;
}

// Returns 0 exactly where R_SurfaceBlended is false, so the two must keep the same 0.99 limit. A
// fully opaque surface whose image is neither solid nor complex needs only the alpha test, without
// blending; a solid image at 0.5 gets BL_LESS | BL_ALPHA.
int R_SurfaceBlending(float trans, const image_c *image)
{
    if (trans >= 0.99f)
    {
        if (image->opacity == OPAC_Solid)
            return 0;
        if (image->opacity == OPAC_Complex)
            return BL_MASKED | BL_ALPHA;
        return BL_LESS;
    }
    if (trans < 0.11f || image->opacity == OPAC_Complex)
        return BL_MASKED | BL_ALPHA;
    return BL_LESS | BL_ALPHA;
}

void RGL_DrawSubsector(drawsub_c *dsub)
{
    // Mirrors are drawn once, in solid mode, ahead of the subsector's own walls. cur_sub is set
    // after them, so the slices below work with this subsector whatever that drawing left there.
    if (solid_mode && !dsub->mirrors.empty())
        RGL_DrawMirrors(dsub);
    cur_sub = dsub->sub;
    for (drawfloor_s *dfloor = dsub->render_head; dfloor; dfloor = dfloor->render_next)
    {
        for (drawseg_c *dseg : dsub->segs)
            RGL_DrawSeg(dfloor, dseg->seg);
        RGL_DrawPlane(dfloor, dfloor->c_h, dfloor->ceil, -1);
        RGL_DrawPlane(dfloor, dfloor->f_h, dfloor->floor, +1);
        // Things are drawn with the blended surfaces, after the walls and planes of their slice.
        if (!solid_mode)
            RGL_DrawSortThings(dfloor);
    }
}
