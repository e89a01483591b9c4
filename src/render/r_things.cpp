// Things in the scene: choosing, placing, sorting and drawing sprites.
#include "src/render/r_things.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_traverse.h"
#include "src/render/r_bsp.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_model.h"
#include "src/render/r_point.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"

namespace
{
// RGL_WalkThing chooses one of these for the draw record. A model record keeps CLIP_NONE, because
// the placing code runs for sprites alone.
enum
{
    CLIP_NONE = 0,
    // Kept between its floor and ceiling.
    CLIP_PLACED = 1,
    // Left crossing the floor or ceiling.
    CLIP_CROSSING = 2
};

// The first slice, lowest first, whose top is at or above the sprite's
// middle, else the highest.
drawfloor_s *ClipSpriteVertically(drawsub_c *dsub, float top, float bottom)
{
    // Both ways out need a slice: back() on an empty list is undefined.
    SYS_ASSERT(!dsub->floors.empty() && "dfloor");
    const float m = (top + bottom) * 0.5f;
    for (drawfloor_s *dfloor : dsub->floors)
        if (dfloor->top_h >= m)
            return dfloor;
    return dsub->floors.back();
}

// Equal depths are ordered by creation, so drawing repeats run to run.
float SortKey(const drawthing_s *node, const drawthing_s *rec)
{
    // Negative means `rec` is the farther one: a node at depth 100 against a record at 160 gives
    // -60, so the record is drawn first. At equal depth the higher serial counts as farther.
    const float d = node->tr_x - rec->tr_x;
    if (d != 0)
        return d;
    if (node->mo->serial == rec->mo->serial)
        return 0;
    return node->mo->serial < rec->mo->serial ? -1.0f : 1.0f;
}

// True when some channel of some corner is still above zero. Starting from 0 makes channels that
// RGL_DrawSpritePasses has already taken below zero count as dark.
bool Brightest(const multi_color_c *col, bool additive)
{
    int best = 0;
    for (int i = 0; i < 4; i++)
    {
        if (additive)
            best = std::max({ best, col[i].add_R, col[i].add_G, col[i].add_B });
        else
            best = std::max({ best, col[i].mod_R, col[i].mod_G, col[i].mod_B });
    }
    return best > 0;
}
}  // namespace

float R_HoverOffset(const mobj_s *mo)
{
    // The serial spread over the whole turn first: consecutive serials
    // alone would differ by a tiny angle and bob in step.
    const angle_t k = mo->serial * 2654435769u;
    // Folds the low bits of the product into the top ones, which decide most of the angle. The
    // time term adds 2^26 per tic, so a 32-bit angle wraps after 64 tics.
    const angle_t phase = k ^ (k << 19);
    return 4.0f * M_Sin(phase + (angle_t(leveltime) << 26));
}

// Picks the rotation from the angle between the line of sight and the object's facing. `x` and `y`
// must already be mirrored, since they are compared with the view point; the facing is mirrored
// here.
const image_c *R2_GetThingSprite2(mobj_s *mo, float x, float y, bool *flip)
{
    SYS_ASSERT(mo->state);
    *flip = false;
    if (mo->state->sprite == 0)
        return nullptr;

    const spriteframe_c *frame = W_GetSpriteFrame(mo->state->sprite, mo->state->frame);
    // Frames with fewer than 8 rotations show picture 0 from any direction.
    int index = 0;
    if (frame && frame->rots > 7)
    {
        // Zero when the object faces the viewer: one due east (0) that faces west (180) gives 0 -
        // 180 - 180, a whole turn. A reflection reverses the sense of turning, hence the negation
        // below.
        angle_t a = R_PointToAngle(viewx, viewy, x, y) - MIR_Angle(mo->angle) - ANG180;
        if (MIR_Reflective())
            a = angle_t(0) - a;
        // Half a step is added before the shift so that a picture covers the angles on both sides
        // of its own direction. With 8 rotations, 350 degrees plus 22.5 wraps to 12.5 and gives
        // index 0; 30 plus 22.5 gives index 1.
        index = frame->rots == 16 ? int((a + 0x08000000u) >> 28) : int((a + 0x10000000u) >> 29);
    }
    if (!frame || !frame->images[index])
        return W_ImageForDummySprite();

    *flip = (frame->flip[index] != 0) != MIR_Reflective();
    // A reflection swaps left and right, so it cancels the flip of a flipped picture and flips a
    // plain one.
    return frame->images[index];
}

// Rejects by visibility, depth and angle first, then works out the sprite's extent in unmirrored
// heights, and last mirrors it and queues the record. A thing rejected on the way takes no record.
void RGL_WalkThing(drawsub_c *dsub, mobj_s *mo)
{
    SYS_ASSERT(mo->state);
    // The camera's own object is hidden only in the direct view; with a mirror active it can be
    // seen.
    if ((mo == view_cam_mo && num_active_mirrors == 0) || mo->visibility == 0)
        return;

    const bool is_model = (mo->state->flags & STATEF_MODEL) != 0;

    float pos[3];
    mo->GetInterpolatedPosition(pos);
    float mx = pos[0], my = pos[1];
    const float mz = pos[2];
    MIR_Coordinate(mx, my);

    // Depth along the view direction, used for the rejection here and later as the sort key.
    const float tr_x = (mx - viewx) * viewcos + (my - viewy) * viewsin;
    if (clip_scope != ANG180 && !is_model && tr_x <= 0)
        return;
    const float tr_y = viewsin * (mx - viewx) - viewcos * (my - viewy);
    // Drops what lies more than 32 times as far sideways as ahead: at depth 10, beyond 320 units.
    // Nearer than depth 4 the test is skipped, as even a small sideways offset would fail it
    // there.
    if (tr_x >= 4 && std::fabs(tr_y) / 32 > tr_x)
        return;

    const bool hover = (mo->hyperflags & HF_HOVER) != 0;
    const float hover_dz = hover ? R_HoverOffset(mo) : 0;

    const image_c *image = nullptr;
    bool flip = false;
    float left = 0, right = 0, top = 0, bottom = 0;
    int clip_mode = CLIP_NONE;

    if (!is_model)
    {
        image = R2_GetThingSprite2(mo, mx, my, &flip);
        if (!image)
            return;

        const mobjtype_c *info = mo->info;
        const float w = image->actual_w * image->scale_x;
        float o = image->offset_x * image->scale_x;
        // Flipping mirrors the picture about its origin, so the offset changes sides with it.
        if (flip)
            o = -o;
        const float k = info->aspect * info->scale;
        // Distances from the object's position along the view's right. A width of 40 with offset 4
        // at scale 1 spans -24 to 16. The aspect stretches the width only; heights use the scale
        // alone.
        left = (-0.5f * w - o) * k;
        right = (0.5f * w - o) * k;

        const float h = image->actual_h * image->scale_y;
        const float oy = image->offset_y * image->scale_y * info->scale;
        const float s = info->scale;
        if (info->sprite_yalign == SPYA_MIDDLE)
        {
            const float m = mz + 0.5f * mo->height + oy;
            top = m + 0.5f * s * h;
            bottom = m - 0.5f * s * h;
        }
        else if (info->sprite_yalign == SPYA_TOPDOWN)
        {
            top = mz + mo->height + oy;
            bottom = top - s * h;
        }
        else
        {
            bottom = mz + oy;
            top = bottom + s * h;
        }

        const bool missile = (info->flags & MF_MISSILE) != 0;
        if (hover)
        {
            // The bob moves both ends, and a hovering sprite is not pushed out of the floor or
            // ceiling, which would flatten the motion.
            top += hover_dz;
            bottom += hover_dz;
            clip_mode = CLIP_NONE;
        }
        else if (mo->flags & MF_FUZZY)
            clip_mode = CLIP_NONE;
        else if (sprite_kludge)
            clip_mode = CLIP_PLACED;
        else if (bottom < mo->floorz)
        {
            if (missile)
                clip_mode = CLIP_CROSSING;
            else
            {
                // The top moves first because the shift is measured from the old bottom: with the
                // floor at 0, a sprite from -5 to 51 becomes 0 to 56. Missiles are left where they
                // are.
                top += mo->floorz - bottom;
                bottom = mo->floorz;
                clip_mode = CLIP_PLACED;
            }
        }
        else if (top > mo->ceilingz)
        {
            if (missile)
                clip_mode = CLIP_CROSSING;
            else
            {
                // Same order as at the floor, with the ends exchanged: under a ceiling of 128, 84
                // to 140 becomes 72 to 128. This is tried only when the bottom was not below the
                // floor, so the floor takes precedence.
                bottom -= top - mo->ceilingz;
                top = mo->ceilingz;
                clip_mode = CLIP_PLACED;
            }
        }
        else
            clip_mode = CLIP_PLACED;

        // RGL_DrawThing divides by the sprite's height, so one without height must not be queued.
        if (bottom >= top)
            return;
        // Mirrored only now, because the floor and ceiling heights compared above are unmirrored.
        MIR_Height(bottom);
        MIR_Height(top);
    }

    drawthing_s *dthing = R_GetDrawThing();
    dthing->mo = mo;
    dthing->is_model = is_model;
    dthing->mx = mx;
    dthing->my = my;
    dthing->mz = mz;
    // The full extent is kept beside the drawn one: RGL_DrawThing measures the tilt and the
    // texture coordinates against it.
    dthing->top = dthing->full_top = top;
    dthing->bottom = dthing->full_bottom = bottom;
    dthing->clip_mode = clip_mode;
    dthing->image = image;
    dthing->flip = flip;
    dthing->tr_x = tr_x;
    dthing->tr_y = tr_y;
    const float S = MIR_XYScale();
    // The view's right is (viewsin, -viewcos). Looking along angle 0, a left of -24 becomes the
    // offset (0, 24) at mirror scale 1.
    dthing->left_dx = left * S * viewsin;
    dthing->left_dy = -left * S * viewcos;
    dthing->right_dx = right * S * viewsin;
    dthing->right_dy = -right * S * viewcos;
    dthing->sort_left = dthing->sort_right = nullptr;
    dthing->sort_prev = dthing->sort_next = nullptr;

    drawfloor_s *dfloor = ClipSpriteVertically(dsub, top, bottom);
    dthing->props = dfloor->props;
    dthing->prev = nullptr;
    // Pushed at the head, so the list runs from the last thing walked to the first;
    // RGL_DrawSortThings puts it in depth order.
    dthing->next = dfloor->things;
    if (dfloor->things)
        dfloor->things->prev = dthing;
    dfloor->things = dthing;
}

void RGL_DrawSortThings(drawfloor_s *dfloor)
{
    drawthing_s *root = dfloor->things;
    if (!root)
        return;

    // An unbalanced search tree threaded in order as it grows: a record
    // farther than a node goes left and is threaded just before it.
    root->sort_left = root->sort_right = nullptr;
    root->sort_prev = root->sort_next = nullptr;
    drawthing_s *first = root;
    // Follows the queue's `next` links, which the sort leaves alone; the order is built in the
    // separate sort links.
    for (drawthing_s *rec = root->next; rec; rec = rec->next)
    {
        rec->sort_left = rec->sort_right = nullptr;
        drawthing_s *node = root;
        for (;;)
        {
            if (SortKey(node, rec) < 0)
            {
                if (node->sort_left)
                {
                    node = node->sort_left;
                    continue;
                }
                node->sort_left = rec;
                rec->sort_next = node;
                // The node's old predecessor must be read before `sort_prev` is overwritten below,
                // or the chain loses what came before. Without a predecessor the record becomes
                // the new head.
                rec->sort_prev = node->sort_prev;
                if (node->sort_prev)
                    node->sort_prev->sort_next = rec;
                else
                    first = rec;
                node->sort_prev = rec;
                break;
            }
            if (node->sort_right)
            {
                node = node->sort_right;
                continue;
            }
            // Nearer records, and those that compare equal, go right and are threaded just after
            // the node.
            node->sort_right = rec;
            rec->sort_prev = node;
            rec->sort_next = node->sort_next;
            if (node->sort_next)
                node->sort_next->sort_prev = rec;
            node->sort_next = rec;
            break;
        }
    }

    // Starting from the farthest lets nearer translucent sprites blend over those behind them.
    for (drawthing_s *dthing = first; dthing; dthing = dthing->sort_next)
        RGL_DrawThing(dfloor, dthing);
}

// Callback for both the dynamic light and the sector glow iterators; `data` must be the
// thing_coord_data_t filled by RGL_DrawThing. Samples go into the same four corner colours the
// colourmap shader has already filled.
void DLIT_Thing(mobj_s *mo, void *data)
{
    thing_coord_data_t *tc = static_cast<thing_coord_data_t *>(data);
    // An object that carries a light does not light its own sprite.
    if (mo == tc->mo)
        return;
    SYS_ASSERT(mo->dlight.shader);
    for (int i = 0; i < 4; i++)
        mo->dlight.shader->Sample(&tc->col[i], tc->vert[i].x, tc->vert[i].y, tc->vert[i].z);
}

// Uses up `q->col` as it goes, so the caller must fill the colours afresh for another drawing.
// With three passes, a channel of 300 shows as full light in pass 0, leaves 44 for pass 1, and
// pass 2 brings the additive light.
void RGL_DrawSpritePasses(sprite_passes_s *q)
{
    if (q->fuzzy)
    {
        local_gl_vert_s *v = RGL_BeginUnit(GL_POLYGON, 4, GL_MODULATE, q->tex, GL_MODULATE,
                                           q->fuzz_tex, 0, q->blending);
        for (int i = 0; i < 4; i++)
        {
            // Black at the corners leaves only the alpha of the two textures to shape the result.
            v[i].rgba[0] = v[i].rgba[1] = v[i].rgba[2] = 0;
            v[i].rgba[3] = q->alpha;
            v[i].pos = q->vert[i];
            v[i].texc[0] = q->texc[i];
            v[i].texc[1] = q->fuzz_texc[i];
            v[i].normal = q->normal;
            v[i].edge = GL_TRUE;
        }
        RGL_EndUnit(4);
        return;
    }

    const int last = q->passes - 1;
    for (int pass = 0; pass < q->passes; pass++)
    {
        // Needs a second pass at least: a quad with one pass draws its modulated light and no
        // additive light.
        const bool additive = pass == last && pass > 0;
        // Pass 0 is drawn even when black, since it lays down the sprite itself. A skipped
        // modulating pass may also skip the subtraction, as nothing above zero is left.
        if (pass > 0 && !Brightest(q->col, additive))
            continue;

        int blending = q->blending;
        // Later passes add light to what pass 0 drew; ordinary alpha blending would cover it
        // instead.
        if (pass > 0)
            blending = (blending & ~BL_ALPHA) | BL_ADD;
        const GLuint env = additive ? ENV_SKIP_RGB : GL_MODULATE;

        local_gl_vert_s *v = RGL_BeginUnit(GL_POLYGON, 4, env, q->tex, ENV_NONE, 0, pass, blending);
        for (int i = 0; i < 4; i++)
        {
            const multi_color_c &c = q->col[i];
            v[i].rgba[0] = (additive ? c.add_R : c.mod_R) / 255.0f;
            v[i].rgba[1] = (additive ? c.add_G : c.mod_G) / 255.0f;
            v[i].rgba[2] = (additive ? c.add_B : c.mod_B) / 255.0f;
            v[i].rgba[3] = q->alpha;
            v[i].pos = q->vert[i];
            v[i].texc[0] = q->texc[i];
            v[i].normal = q->normal;
            v[i].edge = GL_TRUE;
        }
        RGL_EndUnit(4);

        if (!additive)
            for (multi_color_c &c : q->col)
            {
                c.mod_R -= 256;
                c.mod_G -= 256;
                c.mod_B -= 256;
            }
    }
}

// Sets blending, alpha, pass count and cleared colours only; corners, coordinates, normal and
// textures are the caller's. Call it before sampling light or adding blending flags, which it
// would wipe.
void RGL_StartSpriteQuad(sprite_passes_s *q, const image_c *image, float T, bool fuzzy)
{
    // At T 1 a solid image gets BL_LESS alone, at 0.5 BL_LESS with BL_ALPHA; a nearly clear quad
    // or a complex image gets BL_MASKED with BL_ALPHA.
    if (T < 0.11f || image->opacity == OPAC_Complex)
        q->blending = BL_MASKED | BL_ALPHA;
    else
        q->blending = BL_LESS | (T < 0.99f ? BL_ALPHA : 0);
    q->fuzzy = fuzzy;
    q->alpha = T;
    q->passes = 1;
    for (multi_color_c &c : q->col)
        c.Clear();
}

void RGL_DrawThing(drawfloor_s *, drawthing_s *dthing)
{
    if (dthing->is_model)
    {
        RGL_DrawModel(dthing);
        return;
    }

    mobj_s *mo = dthing->mo;
    const float T = mo->visibility;
    if (T <= 0)
        return;

    const image_c *image = dthing->image;
    // A colourmap effect on the whole view overrides the object's own recolouring.
    const colourmap_c *colmap = ren_fx_colmap ? ren_fx_colmap : mo->info->palette_remap;
    sprite_passes_s q;
    q.tex = W_ImageCache(image, false, colmap);

    const float x1 = dthing->mx + dthing->left_dx, y1 = dthing->my + dthing->left_dy;
    const float x2 = dthing->mx + dthing->right_dx, y2 = dthing->my + dthing->right_dy;
    q.vert[0] = plib::vec3_c(x1, y1, dthing->bottom);
    q.vert[1] = plib::vec3_c(x1, y1, dthing->top);
    q.vert[2] = plib::vec3_c(x2, y2, dthing->top);
    q.vert[3] = plib::vec3_c(x2, y2, dthing->bottom);

    if (MIR_XYScale() >= 0.99f)
    {
        // Tilted against the view's pitch, so a sprite seen from above or
        // below keeps its shape.
        const float H = dthing->full_top - dthing->full_bottom;
        // The tilt reaches as far as the radius, or the height when the sprite is no taller than
        // its radius or the radius is under 1.
        float r = mo->radius;
        if (H <= r || r < 1)
            r = H;
        const float dx = viewcos * sprite_skew * r, dy = viewsin * sprite_skew * r;
        // For an undivided sprite both factors are 0.5, so top and bottom shift equally in
        // opposite directions and the middle stays in place.
        const float a = (dthing->top - dthing->full_bottom) / H - 0.5f;
        const float b = (dthing->full_top - dthing->bottom) / H - 0.5f;
        for (int i : { 1, 2 })
        {
            q.vert[i].x += dx * a;
            q.vert[i].y += dy * a;
        }
        for (int i : { 0, 3 })
        {
            q.vert[i].x -= dx * b;
            q.vert[i].y -= dy * b;
        }
    }

    // The picture may fill only part of its texture: 40 of 64 texels ends at 0.625. The small
    // inset keeps sampling off the very edges.
    float s1 = 0.001f, s2 = float(image->actual_w) / image->total_w - 0.001f;
    if (dthing->flip)
        std::swap(s1, s2);
    const float hh = image->scale_y * image->actual_h;
    SYS_ASSERT(hh > 0 && "h > 0");
    // The recorded heights are already mirrored, so the divisor takes the mirror's scale too. An
    // unscaled picture 56 high in a texture of 64 then runs from 0 to 0.875.
    const float Hs = mo->info->scale * hh * MIR_ZScale();
    const float qh = float(image->actual_h) / image->total_h;
    const float t1 = (dthing->bottom - dthing->full_bottom) * qh / Hs;
    const float t2 = (dthing->top - dthing->full_bottom) * qh / Hs;
    q.texc[0] = plib::vec2_c(s1, t1);
    q.texc[1] = plib::vec2_c(s1, t2);
    q.texc[2] = plib::vec2_c(s2, t2);
    q.texc[3] = plib::vec2_c(s2, t1);
    q.normal = plib::vec3_c(-viewcos, -viewsin, 0);

    const bool fuzzy = (mo->flags & MF_FUZZY) != 0;
    RGL_StartSpriteQuad(&q, image, T, fuzzy);
    if (!fuzzy && (mo->hyperflags & HF_NOZBUFFER))
        q.blending |= BL_NO_ZBUF;

    if (fuzzy)
    {
        const float D = P_ApproxDistance(viewx - mo->x, viewy - mo->y);
        // Shrinking the repeat with distance keeps the grain about the same size on screen: 0.008
        // per unit at 100. At 20 both formulas give 0.04, so there is no jump; beyond 700 the
        // scale stays fixed.
        const float f = D < 20 ? 0.04f : 0.8f / std::min(D, 700.0f);
        plib::vec2_c offset;
        FUZZ_Adjust(&offset, mo);
        const float fx = 2 * mo->radius * f, fy = mo->height * f;
        q.fuzz_texc[0] = offset;
        q.fuzz_texc[1] = offset + plib::vec2_c(0, fy);
        q.fuzz_texc[2] = offset + plib::vec2_c(fx, fy);
        q.fuzz_texc[3] = offset + plib::vec2_c(fx, 0);
        q.fuzz_tex = W_ImageCache(fuzz_image, false, nullptr);
        // Replaces the blending and alpha set from T, so partial visibility does not thin a fuzzy
        // sprite.
        q.blending = BL_MASKED | BL_ALPHA;
        q.alpha = 1.0f;
    }
    else
    {
        colormap_shader_c *shader = R_GetColormapShader(dthing->props, mo->state->bright);
        for (int i = 0; i < 4; i++)
            shader->Sample(&q.col[i], q.vert[i].x, q.vert[i].y, q.vert[i].z);

        if (use_dlights && ren_extralight < 250)
        {
            thing_coord_data_t data;
            data.mo = mo;
            for (int i = 0; i < 4; i++)
            {
                data.vert[i] = q.vert[i];
                data.texc[i] = q.texc[i];
                data.col[i] = q.col[i];
            }
            data.normal = q.normal;
            // Widens the search sideways by 32 units beyond the radius; the height range stays the
            // object's own.
            const float r = mo->radius + 32;
            P_DynamicLightIterator(mo->x - r, mo->y - r, mo->z, mo->x + r, mo->y + r,
                                   mo->z + mo->height, DLIT_Thing, &data);
            P_SectorGlowIterator(mo->subsector->sector, mo->x - r, mo->y - r, mo->z, mo->x + r,
                                 mo->y + r, mo->z + mo->height, DLIT_Thing, &data);
            for (int i = 0; i < 4; i++)
                q.col[i] = data.col[i];
        }
        // One base pass, one additive pass and 2 * detail_level + 1 passes between for light
        // beyond full: 3 in all at level 0, 7 at level 2.
        q.passes = 2 * detail_level + 3;
    }

    RGL_DrawSpritePasses(&q);
}
