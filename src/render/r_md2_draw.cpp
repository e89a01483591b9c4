// Drawing keyframe models: the vertices between two frames, turned and
// scaled for the object (or the player's weapon), lit once per distinct
// normal by the region's light and the lights in reach, in passes for
// light beyond full; a fuzzy model in one shimmering pass; and one frame
// flat in 2D for the finale's cast.
#include <algorithm>
#include <cmath>

#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_main.h"
#include "src/render/r_md2.h"
#include "src/render/r_mirror.h"
#include "src/render/r_model.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"

// The shared state of one model drawing.
struct model_coord_data_t
{
    // The object being drawn; DLIT_Model compares against it to leave out the object's own light.
    mobj_s *mo;
    const md2_model_c *model;
    const md2_frame_c *frame1, *frame2;
    float lerp;
    float x, y, z;
    bool is_weapon;
    // The scales already include the mirror's. The bias is in model units and is added to the
    // height before scaling.
    float xy_scale, z_scale, bias;
    // Rotation rows of the pitch (kx, kz) and of the yaw (ix, iy).
    plib::vec2_c kx_mat, kz_mat, ix_mat, iy_mat;
    // The frame whose normals give the light.
    const md2_frame_c *lit_frame;
    // Indexed by normal number. Only the entries listed in lit_frame's used_normals are cleared
    // and lit for a drawing; the others may hold values of an earlier model.
    multi_color_c nm_colors[MD2_NUM_NORMALS];
};

namespace
{
// One drawing at a time: the normals' light lives here, not on the stack.
model_coord_data_t data;

// Turns by pitch first, which mixes x and z, then by yaw, which mixes x and y. ModelCoord turns
// positions in the same order, so light and shape agree on where the model faces.
plib::vec3_c RotateNormal(const model_coord_data_t &d, const float *n)
{
    const float nx1 = d.kx_mat.x * n[0] + d.kx_mat.y * n[2];
    const float nz1 = d.kz_mat.x * n[0] + d.kz_mat.y * n[2];
    const float ny1 = n[1];
    return plib::vec3_c(d.ix_mat.x * nx1 + d.ix_mat.y * ny1, d.iy_mat.x * nx1 + d.iy_mat.y * ny1,
                        nz1);
}

// Position and normal of one point of a strip, between the two frames.
void ModelCoord(const model_coord_data_t &d, const md2_point_c &point, plib::vec3_c *pos,
                plib::vec3_c *normal, int *normal_idx)
{
    SYS_ASSERT(point.vert_idx >= 0 && point.vert_idx < d.model->verts_per_frame);
    const md2_vertex_c &a = d.frame1->vertices[point.vert_idx];
    const md2_vertex_c &b = d.frame2->vertices[point.vert_idx];

    // At lerp 0.25 a coordinate going from 10 to 20 comes out as 12.5.
    float vx = a.x * (1 - d.lerp) + b.x * d.lerp;
    float vy = a.y * (1 - d.lerp) + b.y * d.lerp;
    float vz = a.z * (1 - d.lerp) + b.z * d.lerp;
    // Mirrored along the model's own y axis, so it has to happen before the turns below.
    if (MIR_Reflective())
        vy = -vy;
    vz += d.bias;

    // Scaled before turning, so that aspect and height stay with the model's own axes when it is
    // pitched.
    const float dx = vx * d.xy_scale, dy = vy * d.xy_scale, dz = vz * d.z_scale;
    const float dx1 = d.kx_mat.x * dx + d.kx_mat.y * dz;
    const float dz1 = d.kz_mat.x * dx + d.kz_mat.y * dz;
    *pos = plib::vec3_c(d.x + d.ix_mat.x * dx1 + d.ix_mat.y * dy,
                        d.y + d.iy_mat.x * dx1 + d.iy_mat.y * dy, d.z + dz1);

    *normal_idx = (d.lerp >= 0.5f ? b : a).normal_idx;
    *normal = RotateNormal(d, md2_normals[*normal_idx]);
}

// The strongest single channel among the lit frame's normals, used to drop passes that would add
// nothing.
int Brightest(const model_coord_data_t &d, bool additive)
{
    // Starting from zero hides channels that the pass loop has taken below zero, so the result is
    // never negative.
    int best = 0;
    for (const short *n = d.lit_frame->used_normals.data(); *n >= 0; n++)
    {
        const multi_color_c &c = d.nm_colors[*n];
        best = additive ? std::max({ best, c.add_R, c.add_G, c.add_B })
                        : std::max({ best, c.mod_R, c.mod_G, c.mod_B });
    }
    return best;
}

// Works per distinct normal, not per vertex: 500 vertices sharing 90 normals cost 90 calls of
// Corner. The rotation rows in d must be set before this runs.
void ShadeNormals(abstract_shader_c *shader, model_coord_data_t &d)
{
    for (const short *n = d.lit_frame->used_normals.data(); *n >= 0; n++)
    {
        const plib::vec3_c nm = RotateNormal(d, md2_normals[*n]);
        shader->Corner(&d.nm_colors[*n], nm.x, nm.y, nm.z, d.mo, d.is_weapon);
    }
}
}  // namespace

void DLIT_Model(mobj_s *mo, void *ptr)
{
    model_coord_data_t *d = static_cast<model_coord_data_t *>(ptr);
    if (mo == d->mo)
        return;
    SYS_ASSERT(mo->dlight.shader);
    ShadeNormals(mo->dlight.shader, *d);
}

// Chooses texture and blending, fills the shared drawing state, lights the normals of the nearer
// frame, then sends the strips once per pass, taking vertex colours from those lit normals.
void MD2_RenderModel(md2_model_c *md, const skindef_c *skin, bool is_weapon, int frame1,
                     int frame2, float lerp, float x, float y, float z, mobj_s *mo,
                     region_properties_s *props, float scale, float aspect, float bias)
{
    if (frame1 < 0 || frame1 >= md->num_frames || frame2 < 0 || frame2 >= md->num_frames)
    {
        I_Debugf("Render model: bad frame %d\n", frame1);
        return;
    }
    float T = mo->visibility;
    if (T <= 0)
        return;

    const bool fuzzy = (mo->flags & MF_FUZZY) != 0;
    // A skin without its colour image shows the dummy skin.
    const image_c *skin_img = skin->skin ? skin->skin : W_ImageForDummySkin();
    // A colour map in ren_fx_colmap overrides the rest. Without one, a weapon gets no map and
    // other objects use the remap of their type.
    const colourmap_c *colmap = ren_fx_colmap ? ren_fx_colmap
                                : is_weapon   ? nullptr
                                              : mo->info->palette_remap;
    GLuint tex = fuzzy ? W_ImageCache(fuzz_image, false, nullptr)
                       : W_ImageCache(skin_img, false, colmap);
    // The opacity is known once the image has been read.
    const int opacity = skin_img->opacity;

    // Visibility is looked at before the image: at 0.5 a solid skin starts with BL_LESS and
    // BL_ALPHA, while below 0.11 it gets BL_MASKED in place of BL_LESS. From 0.99 up the skin's
    // opacity alone decides.
    int blending;
    if (T < 0.99f)
        blending = (T < 0.11f || opacity == OPAC_Complex) ? (BL_MASKED | BL_ALPHA)
                                                         : (BL_LESS | BL_ALPHA);
    else if (opacity == OPAC_Solid)
        blending = 0;
    else if (opacity == OPAC_Complex)
        blending = BL_MASKED | BL_ALPHA;
    else
        blending = BL_LESS;
    if (mo->hyperflags & HF_NOZBUFFER)
        blending |= BL_NO_ZBUF;
    blending |= MIR_Reflective() ? BL_CULL_FRONT : BL_MASKED;

    model_coord_data_t &d = data;
    d.mo = mo;
    d.model = md;
    d.frame1 = &md->frames[frame1];
    d.frame2 = &md->frames[frame2];
    d.lerp = lerp;
    d.x = x;
    d.y = y;
    d.z = z;
    d.is_weapon = is_weapon;
    d.xy_scale = MIR_XYScale() * scale * aspect;
    d.z_scale = MIR_ZScale() * scale;
    d.bias = bias;
    // The same 0.5 rule as in ModelCoord. If the two differed, a vertex could name a normal whose
    // colour was never lit for this drawing.
    d.lit_frame = lerp >= 0.5f ? d.frame2 : d.frame1;

    // Other objects stay upright whatever their vertical angle.
    const bool tilt = is_weapon || (mo->flags & MF_MISSILE) || (mo->hyperflags & HF_TILT);
    // For an unsigned angle the complement is the negative less one step, so this turns the
    // opposite way by the same amount, give or take that step.
    const angle_t pitch = tilt ? ~(angle_t)mo->GetInterpolatedVertAngle() : 0;
    const angle_t yaw = ~MIR_Angle((angle_t)mo->GetInterpolatedAngle());
    M_Angle2Matrix(pitch, &d.kx_mat, &d.kz_mat);
    M_Angle2Matrix(yaw, &d.ix_mat, &d.iy_mat);

    // The colours are static and outlive a drawing, so the entries about to be lit are cleared
    // first.
    for (const short *n = d.lit_frame->used_normals.data(); *n >= 0; n++)
        d.nm_colors[*n].Clear();

    const GLuint norm_tex = skin->norm ? W_ImageCache(skin->norm, false, nullptr) : 0;
    const GLuint spec_tex = skin->spec ? W_ImageCache(skin->spec, false, nullptr) : 0;

    float s_mul, t_mul;
    plib::vec2_c fuzz_add;
    int passes;
    if (fuzzy)
    {
        // The fuzz texture's scale, fixed for weapons and zoomed views. Otherwise it shrinks with
        // distance: 2 up to 35 units, 0.5 at 140 and 0.1 from 700 on.
        float f = 0.8f;
        if (!is_weapon && !viewiszoomed)
        {
            const float dist = P_ApproxDistance(viewx - mo->x, viewy - mo->y, viewz - mo->z);
            f = dist < 35 ? 2.0f : 70.0f / std::min(dist, 700.0f);
        }
        FUZZ_Adjust(&fuzz_add, mo);
        s_mul = t_mul = f;
        // The object's partial visibility is dropped here; the vertices go out black with full
        // alpha.
        T = 1;
        blending = (blending & ~BL_LESS) | BL_MASKED | BL_ALPHA;
        passes = 1;
    }
    else
    {
        fuzz_add = plib::vec2_c(0, 0);
        // The picture may fill only part of its texture: 100 of 128 texels gives 0.78125, so a
        // skin coordinate of 1 lands on the picture's edge.
        s_mul = float(skin_img->actual_w) / skin_img->total_w;
        t_mul = float(skin_img->actual_h) / skin_img->total_h;

        const float r = mo->radius;
        if (!RGL_GL2Enabled())
        {
            ShadeNormals(R_GetColormapShader(props, mo->state->bright), d);
            if (use_dlights && ren_extralight < 250)
            {
                P_DynamicLightIterator(mo->x - r, mo->y - r, mo->z, mo->x + r, mo->y + r,
                                       mo->z + mo->height, DLIT_Model, &d);
                P_SectorGlowIterator(mo->subsector->sector, mo->x - r, mo->y - r, mo->z,
                                     mo->x + r, mo->y + r, mo->z + mo->height, DLIT_Model, &d);
            }
        }
        else
        {
            // Every model drawing sets its own ambient light and lights, so
            // none are left over from the model drawn before it.
            const int a = std::clamp(mo->state->bright + props->lightlevel, 0, 255);
            RGL_FlushModelLights();
            RGL_SetAmbientLight((short)a, (short)a, (short)a);
            RGL_ClearLights();
            if (use_dlights && ren_extralight < 250)
                P_DynamicLightIterator(mo->x - r, mo->y - r, mo->z, mo->x + r, mo->y + r,
                                       mo->z + mo->height, DLIT_CollectLights, mo);
        }
        // With detail_level 1 both cases give 4 passes; at 0 a weapon gets 3 and other objects 2.
        passes = is_weapon ? detail_level + 3 : 2 * detail_level + 2;
    }

    const int last = passes - 1;
    // Pass 0 draws the modulating light, middle passes the part beyond full, and the last pass the
    // additive light. A mod_R of 400 leaves 144 for pass 1 and nothing for pass 2.
    for (int pass = 0; pass < passes; pass++)
    {
        // The test on pass keeps a single-pass fuzzy drawing from being taken for the additive
        // one.
        const bool additive = pass == last && pass > 0;
        if (pass > 0 && !additive)
            for (const short *n = d.lit_frame->used_normals.data(); *n >= 0; n++)
            {
                multi_color_c &c = d.nm_colors[*n];
                c.mod_R -= 256;
                c.mod_G -= 256;
                c.mod_B -= 256;
            }
        // Skips on instead of leaving the loop, because the additive pass can have light even when
        // the middle passes have run out.
        if (pass > 0 && Brightest(d, additive) <= 0)
            continue;

        int pass_blending = blending;
        // Later passes add to what pass 0 has already put on the screen.
        if (pass > 0)
            pass_blending = (pass_blending & ~BL_ALPHA) | BL_ADD;
        const GLuint env = additive ? ENV_SKIP_RGB : GL_MODULATE;

        // A strip goes into one render unit; MD2_LoadModel has refused strips longer than a unit
        // holds.
        for (const md2_strip_c &strip : md->strips)
        {
            local_gl_vert_s *v =
                RGL_BeginUnit(strip.mode, strip.count, env, tex, ENV_NONE, 0, pass, pass_blending);
            RGL_SetUnitMaps(norm_tex, spec_tex);
            for (int i = 0; i < strip.count; i++)
            {
                SYS_ASSERT(strip.first + i >= 0 && strip.first + i < md->num_points);
                const md2_point_c &point = md->points[strip.first + i];
                int normal_idx;
                ModelCoord(d, point, &v[i].pos, &v[i].normal, &normal_idx);
                const multi_color_c &c = d.nm_colors[normal_idx];
                if (fuzzy)
                    v[i].rgba[0] = v[i].rgba[1] = v[i].rgba[2] = 0;
                else
                {
                    v[i].rgba[0] = (additive ? c.add_R : c.mod_R) / 255.0f;
                    v[i].rgba[1] = (additive ? c.add_G : c.mod_G) / 255.0f;
                    v[i].rgba[2] = (additive ? c.add_B : c.mod_B) / 255.0f;
                }
                v[i].rgba[3] = T;
                v[i].texc[0] = plib::vec2_c(point.skin_s * s_mul + fuzz_add.x,
                                            point.skin_t * t_mul + fuzz_add.y);
                v[i].texc[1] = plib::vec2_c(0, 0);
                v[i].tangent = plib::vec3_c(0, 0, 0);
                v[i].edge = GL_TRUE;
            }
            RGL_EndUnit(strip.count);
        }
    }
    if (!fuzzy)
        RGL_FlushModelLights();
}

void MD2_RenderModel_2D(md2_model_c *md, const image_c *skin, int frame, float x, float y,
                        float, float yscale, const mobjtype_c *info)
{
    if (frame < 0 || frame >= md->num_frames)
        return;
    if (!skin)
        skin = W_ImageForDummySkin();

    const GLuint tex = W_ImageCache(skin, false, info->palette_remap);
    const float s_mul = float(skin->actual_w) / skin->total_w;
    const float t_mul = float(skin->actual_h) / skin->total_h;
    // One factor sizes width, height and depth alike; model_aspect then stretches width and depth
    // only.
    const float k = yscale * info->model_scale;

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (info->flags & MF_FUZZY)
        glColor4f(0, 0, 0, 0.5f);
    else
        glColor4f(1, 1, 1, 1);

    const md2_frame_c &fr = md->frames[frame];
    for (const md2_strip_c &strip : md->strips)
    {
        glBegin(strip.mode);
        for (int i = 0; i < strip.count; i++)
        {
            const md2_point_c &point = md->points[strip.first + i];
            const md2_vertex_c &v = fr.vertices[point.vert_idx];
            const float *n = md2_normals[v.normal_idx];
            glTexCoord2f(point.skin_s * s_mul, point.skin_t * t_mul);
            // The axes are reordered for the screen: model y runs across, z up and x into the
            // depth, for the normal as for the vertex below.
            glNormal3f(n[1], n[2], n[0]);
            // With z 10, bias 2, k 3 and y 50 the height is (2 + 10) * 3 + 50 = 86. Depth is
            // divided by 256 to keep the figure shallow: x 128 at k 1 and aspect 1 gives 0.5.
            glVertex3f(v.y * k * info->model_aspect + x, (info->model_bias + v.z) * k + y,
                       v.x / 256.0f * k * info->model_aspect);
        }
        glEnd();
    }

    // Turns off the three states enabled above, whatever they were before the call.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
}
