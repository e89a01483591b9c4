// Light shaders: the light images of thing types, the dynamic-light shader
// of a light-emitting thing and the glow shader of a thing lighting its
// sector's floor or ceiling.
#include "src/render/r_shader.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <deque>

#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"

// Turns one emitting object into light on other things by two routes. Sample and Corner measure a
// distance, look it up in a 32-step falloff table and add the result to a colour sum; WorldMix
// draws a surface again with the light's image as second texture and leaves most of the falloff to
// that image. The shared base class handles slots, colours and units, while the two derived
// classes supply the geometry, one measuring from a point and one from a plane. Radius, colour and
// brightness are read from the object at each use, so changes to it show without rebuilding the
// shader.
int R_LightCurveLevel(int i)
{
    const float f = float(i) * (1.0f / 31.0f);
    return int(255.0 * std::exp(-5.44 * double(f) * double(f)));
}

light_image_c::light_image_c(const char *name_, const image_c *image_)
    : name(name_), image(image_)
{
    for (int i = 0; i < 31; i++)
    {
        const int level = R_LightCurveLevel(i);
        curve[i] = (level << 16) | (level << 8) | level;
    }
    // The formula would still give 1 here; the forced 0 lets the last step of the table fade out
    // fully.
    curve[31] = 0;
}

int light_image_c::CurveAt(float d, float r, int colour) const
{
    // Halfway out, f is 16 and the level is 59. With d = 31 and r = 64, f is 15.5, so levels 71
    // and 59 blend to 65, and a colour channel of 128 then gives 65 * 128 / 255 = 32.
    const double f = double(d) / double(r) * 32.0;
    // Written so that a NaN (a zero radius at distance zero) adds nothing
    // instead of indexing anywhere.
    if (!(f < 30.99))
        return 0;
    // A negative radius would otherwise index before the table. Together with the upper limit this
    // keeps i within 0 to 30, so i + 1 is at most 31.
    if (f < 0)
        return 0;
    const int i = int(std::floor(f));
    const unsigned w = unsigned((f - i) * 256.0);
    int result = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
    {
        const unsigned a = unsigned(curve[i] >> shift) & 0xFF;
        const unsigned b = unsigned(curve[i + 1] >> shift) & 0xFF;
        const unsigned c = unsigned(colour >> shift) & 0xFF;
        const unsigned v = ((a * (256 - w) + b * w) >> 8) * c / 255;
        result |= int(v) << shift;
    }
    return result;
}

// Every light image made, kept for the run whatever becomes of the thing
// types that point at them; a deque never moves them.
static std::deque<light_image_c> light_images;

light_image_c *GetLightImage(const mobjtype_c *info, int slot)
{
    // The type's slot is const to callers, but its cache_data is filled here so the name lookup
    // runs once per slot. The cache goes by slot, not by name: two types naming the same shape get
    // an entry each.
    dlight_info_c *dl = const_cast<dlight_info_c *>(&info->dlight[slot]);
    if (dl->cache_data)
        return static_cast<light_image_c *>(dl->cache_data);

    const char *shape = dl->shape.GetString();
    SYS_ASSERT(shape && strlen(shape) > 0);
    const image_c *image = W_ImageLookup(shape, INS_Graphic, ILF_Null);
    if (!image)
        I_Error("Missing dynamic light graphic: %s\n", shape);

    light_images.emplace_back(shape, image);
    dl->cache_data = &light_images.back();
    return &light_images.back();
}

namespace
{
// Adds a looked-up colour with a factor to the modulating or additive sums.
void Accumulate(multi_color_c *col, int value, float factor, bool add)
{
    // At 1/256 even a channel of 255 truncates to 0, so nothing is lost. Negative factors, which
    // Corner yields for normals facing away from the light, are dropped here too instead of
    // darkening the sum.
    if (value == 0 || factor <= 1.0f / 256.0f)
        return;
    if (factor > 100.0f)
        factor = 100.0f;
    const int r = int(float((value >> 16) & 0xFF) * factor);
    const int g = int(float((value >> 8) & 0xFF) * factor);
    const int b = int(float(value & 0xFF) * factor);
    if (add)
    {
        col->add_R += r;
        col->add_G += g;
        col->add_B += b;
    }
    else
    {
        col->mod_R += r;
        col->mod_G += g;
        col->mod_B += b;
    }
}

// What both object shaders share: the emitting object, its two light
// slots and the per-use radius, colour and intensity of each.
class object_light_c : public abstract_shader_c
{
public:
    explicit object_light_c(mobj_s *mo_) : mo(mo_)
    {
        // Both slots are looked up, even one of type DLITE_NONE, so each must name a shape.
        lim[0] = GetLightImage(mo->info, 0);
        lim[1] = GetLightImage(mo->info, 1);
    }

protected:
    mobj_s *mo;
    light_image_c *lim[2];

    const dlight_info_c &Slot(int k) const { return mo->info->dlight[k]; }

    float Radius(int k) const
    {
        if (k == 0)
            return mo->dlight.qty;
        // The second radius keeps its proportion to the first as the object's quantity changes:
        // type radii of 64 and 32 with a quantity of 48 give 24.
        const float r0 = Slot(0).radius;
        return mo->dlight.qty * Slot(1).radius / r0;
    }
    int Colour(int k) const { return k == 0 ? mo->dlight.color : Slot(1).colour; }
    float Intensity() const { return mo->state ? float(mo->state->bright) / 255.0f : 0.0f; }
    bool IsAdd(int k) const { return Slot(k).type == DLITE_ADD; }

    // The slots to use: stops at a NONE slot.
    int SlotCount() const
    {
        if (Slot(0).type == DLITE_NONE)
            return 0;
        return Slot(1).type == DLITE_NONE ? 1 : 2;
    }

    void SampleAt(multi_color_c *col, float dist, float factor)
    {
        // Distances come in as measured in the mirrored view, so the radius has to be scaled to
        // match.
        const float S = MIR_XYScale();
        for (int k = 0; k < SlotCount(); k++)
            Accumulate(col, lim[k]->CurveAt(dist, S * Radius(k), Colour(k)), factor, IsAdd(k));
    }

    // Computes the light-texture coordinate and the colour of one vertex.
    virtual void LightVertex(int k, const plib::vec3_c &lit, const plib::vec3_c &normal,
                             float *s, float *t, float *bright) = 0;

public:
    void WorldMix(GLuint shape, int num_vert, GLuint tex, float alpha, int *pass_var,
                  int blending, bool masked, void *data, shader_coord_func_t func) override
    {
        for (int k = 0; k < 2; k++)
        {
            // Each return comes before RGL_BeginUnit, so no unit is left open. At detail level 0
            // the second slot is left off surfaces, though SampleAt still counts it for objects.
            if (Slot(k).type == DLITE_NONE)
                return;
            if (k == 1 && detail_level == 0)
                return;

            const int C = Colour(k);
            const float L = Intensity();
            const float Rf = float((C >> 16) & 0xFF) / 255.0f * L;
            const float Gf = float((C >> 8) & 0xFF) / 255.0f * L;
            const float Bf = float(C & 0xFF) / 255.0f * L;

            const GLuint light_tex = W_ImageCache(lim[k]->image, false, nullptr);

            // A modulating light is multiplied by the surface's own texture. An additive one
            // replaces that stage: no texture at all, or for masked surfaces the texture with
            // ENV_SKIP_RGB.
            GLuint env1 = GL_MODULATE, tex1 = tex;
            if (IsAdd(k))
            {
                env1 = masked ? ENV_SKIP_RGB : ENV_NONE;
                tex1 = masked ? tex : 0;
            }

            local_gl_vert_s *glvert = RGL_BeginUnit(shape, num_vert, env1, tex1, GL_MODULATE,
                                                    light_tex, *pass_var, blending);
            for (int v = 0; v < num_vert; v++)
            {
                local_gl_vert_s *dest = glvert + v;
                dest->edge = GL_TRUE;
                plib::vec3_c lit;
                // The callback has to run before LightVertex, which needs its normal and lit
                // position. Any colour it writes to rgba is replaced below.
                func(data, v, &dest->pos, dest->rgba, &dest->texc[0], &dest->normal, &lit);

                float s, t, bright;
                LightVertex(k, lit, dest->normal, &s, &t, &bright);
                dest->texc[1].x = s;
                dest->texc[1].y = t;
                dest->rgba[0] = Rf * bright;
                dest->rgba[1] = Gf * bright;
                dest->rgba[2] = Bf * bright;
                dest->rgba[3] = alpha;
            }
            // Each slot is a unit of its own, and the caller's pass number moves on so that the
            // next layer gets a later pass.
            RGL_EndUnit(num_vert);
            (*pass_var)++;
        }
    }
};

class dynlight_shader_c : public object_light_c
{
public:
    explicit dynlight_shader_c(mobj_s *mo_) : object_light_c(mo_) {}

    void Sample(multi_color_c *col, float x, float y, float z) override
    {
        // The centre is already mirrored, so the point passed in must be in the same mirrored
        // space.
        const plib::vec3_c c = Centre();
        const float dx = x - c.x, dy = y - c.y, dz = z - c.z;
        SampleAt(col, std::sqrt(dx * dx + dy * dy + dz * dz), Intensity());
    }

    void Corner(multi_color_c *col, float nx, float ny, float nz, mobj_s *mod_pos,
                bool is_weapon) override
    {
        float lx = mo->x, ly = mo->y, lz = mo->z + 0.5f * mo->height;
        if (is_weapon)
        {
            // The shift along the view direction is made in world coordinates, so it must come
            // before the mirror transform.
            lx += 24.0f * viewcos;
            ly += 24.0f * viewsin;
        }
        MIR_Coordinate(lx, ly);
        MIR_Height(lz);

        float px = mod_pos->x, py = mod_pos->y, pz = mod_pos->z + 0.5f * mod_pos->height;
        MIR_Coordinate(px, py);
        MIR_Height(pz);

        const float dx = px - lx, dy = py - ly, dz = pz - lz;
        float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        float dirx = 0, diry = 0, dirz = 0;
        // With both centres at the same spot the direction stays zero, which avoids a division by
        // zero and gives the neutral factor 0.6 below.
        if (dist > 0)
        {
            dirx = dx / dist;
            diry = dy / dist;
            dirz = dz / dist;
        }
        const float S = MIR_XYScale();
        // Measures to the object's side instead of its centre, but never below 1: 50 away with
        // radius 20 at scale 1 gives 30. The direction was taken from the full distance first.
        if (dist - S * mod_pos->radius >= 1)
            dist -= S * mod_pos->radius;
        else
            dist = 1;

        // The direction runs from light to object, so a unit normal facing the light gives 1.3,
        // one side-on 0.6 and one facing away -0.1, each times the intensity.
        const float F = float(Intensity() * (0.6 - 0.7 * (nx * dirx + ny * diry + nz * dirz)));
        SampleAt(col, dist, F);
    }

private:
    plib::vec3_c Centre() const
    {
        float x = mo->x, y = mo->y, z = mo->z + 0.5f * mo->height;
        MIR_Coordinate(x, y);
        MIR_Height(z);
        return plib::vec3_c(x, y, z);
    }

    // Splits the falloff in two: s and t place the vertex in the light image, centred on 0.5, and
    // bright covers the distance from the light to the surface's plane. With R = 64, a floor
    // vertex 32 along x and 32 below gets s = 0.75 and bright = exp(-1.36), about 0.26.
    void LightVertex(int k, const plib::vec3_c &lit, const plib::vec3_c &n, float *s, float *t,
                     float *bright) override
    {
        const float R = MIR_XYScale() * Radius(k);
        const plib::vec3_c c = Centre();
        const float Dx = lit.x - c.x, Dy = lit.y - c.y, Dz = lit.z - c.z;
        float e;
        // Nearly flat surfaces map by x and y. In the other branch kk shrinks to 0 as the normal
        // nears vertical, which would stretch the image without limit.
        if (std::fabs(n.z) > 50.0f * (std::fabs(n.x) + std::fabs(n.y)))
        {
            *s = (Dx / R + 1.0f) / 2.0f;
            *t = (Dy / R + 1.0f) / 2.0f;
            e = std::fabs(Dz) / R;
        }
        else
        {
            // The normal need not be of unit length, but it must not be zero.
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            const float nx = n.x / len, ny = n.y / len, nz = n.z / len;
            const float kk = std::sqrt(nx * nx + ny * ny) / R;
            *s = ((Dy * nx - Dx * ny) * kk + 1.0f) / 2.0f;
            *t = (Dz * kk + 1.0f) / 2.0f;
            e = kk * std::fabs(nx * Dx + ny * Dy + nz * Dz);
        }
        *bright = float(std::exp(-5.44 * double(e) * double(e)));
    }
};

class plane_glow_c : public object_light_c
{
public:
    explicit plane_glow_c(mobj_s *mo_) : object_light_c(mo_) {}

    // Only height counts, so the glow reaches equally far at any x and y.
    void Sample(multi_color_c *col, float, float, float z) override
    {
        SampleAt(col, std::fabs(PlaneHeight() - z), Intensity());
    }

    void Corner(multi_color_c *col, float, float, float nz, mobj_s *mod_pos,
                bool is_weapon) override
    {
        // Measures from the emitter's plane to the object's nearer end, feet for a floor and top
        // for a ceiling, or to shot height for a weapon. The sign s makes normals facing the plane
        // brightest: 0.6 + 0.7 = 1.3.
        const sector_s *sec = mo->subsector->sector;
        const float shot = mod_pos->height * mod_pos->info->shotheight;
        float above;
        float s;
        if (mo->info->glow_type == GLOW_FLOOR)
        {
            s = 1.0f;
            above = (is_weapon ? mod_pos->z + shot : mod_pos->z) - sec->f_h;
        }
        else
        {
            s = -1.0f;
            above = is_weapon ? sec->c_h - mod_pos->z - shot
                              : sec->c_h - (mod_pos->z + mod_pos->height);
        }
        const float d = std::max(std::fabs(above), 1.0f);
        const float F = float(Intensity() * (0.6 - s * nz * 0.7));
        SampleAt(col, d, F);
    }

private:
    float PlaneHeight() const
    {
        // Read afresh at each call, so the glow follows a moving floor or ceiling.
        const sector_s *sec = mo->subsector->sector;
        return mo->info->glow_type == GLOW_FLOOR ? sec->f_h : sec->c_h;
    }

    void LightVertex(int k, const plib::vec3_c &lit, const plib::vec3_c &, float *s, float *t,
                     float *bright) override
    {
        // The image alone carries the falloff, hence bright stays 1. Its middle row lies on the
        // plane and its edge at the radius: 32 away with R = 64 gives t = 0.75.
        const float R = MIR_XYScale() * Radius(k);
        *s = 0.5f;
        *t = (std::fabs(PlaneHeight() - lit.z) / R + 1.0f) * 0.5f;
        *bright = 1.0f;
    }
};
}  // namespace

abstract_shader_c *MakeDLightShader(mobj_s *mo)
{
    // The caller owns the result and ends it with R_DestroyShader. The shader keeps the bare
    // object pointer, so the object must outlive its use.
    return new dynlight_shader_c(mo);
}

abstract_shader_c *MakePlaneGlow(mobj_s *mo)
{
    return new plane_glow_c(mo);
}

void R_DestroyShader(abstract_shader_c *shader)
{
    // The light images stay, since light_images owns them and the type slots still point at them.
    delete shader;
}
