// Light shaders: every light of the scene behind one interface. The
// colourmap shader lights by sector light and distance; a light-emitting
// thing has a dynamic-light shader and a thing that makes its sector's
// floor or ceiling glow has a glow shader. Sprites and models ask each
// shader for a colour at a point; walls and planes get one additive pass
// per light through WorldMix.
#ifndef KRAG_R_SHADER_H
#define KRAG_R_SHADER_H

#include <GL/glew.h>

#include "plib/math_vector.h"

class image_c;
class mobjtype_c;
struct mobj_s;

// Light sums per channel; 255 is full light and sums may go beyond it.
class multi_color_c
{
public:
    int mod_R, mod_G, mod_B;
    int add_R, add_G, add_B;

    void Clear() { mod_R = mod_G = mod_B = add_R = add_G = add_B = 0; }
};

// Writes vertex v_idx of the polygon described by `data` (position,
// colour, first texture coordinate, normal) and the point whose light is
// wanted.
typedef void (*shader_coord_func_t)(void *data, int v_idx, plib::vec3_c *pos, float *rgb,
                                    plib::vec2_c *texc, plib::vec3_c *normal,
                                    plib::vec3_c *lit_pos);

class abstract_shader_c
{
public:
    virtual ~abstract_shader_c() {}

    // Adds the light reaching the point.
    virtual void Sample(multi_color_c *col, float x, float y, float z) = 0;
    // Adds the light reaching a model vertex of unit normal (nx, ny, nz).
    virtual void Corner(multi_color_c *col, float nx, float ny, float nz, mobj_s *mod_pos,
                        bool is_weapon = false) = 0;
    // Draws this light over one polygon as render units.
    virtual void WorldMix(GLuint shape, int num_vert, GLuint tex, float alpha, int *pass_var,
                          int blending, bool masked, void *data, shader_coord_func_t func) = 0;
};

// The picture and falloff of one light slot of a thing type.
class light_image_c
{
public:
    light_image_c(const char *name, const image_c *image);

    const char *name;
    const image_c *image;
    // Grey levels by distance in 32nds of the radius; the last is black.
    int curve[32];

    // The curve at distance d for a light of radius r (already scaled by
    // the mirrors) and colour 0xRRGGBB; 0 from 30.99/32 of the radius on.
    int CurveAt(float d, float r, int colour) const;
};

// The slot's light image, made on first use.
light_image_c *GetLightImage(const mobjtype_c *info, int slot);

// The shader of a light-emitting thing and of a thing glowing on its
// sector, made on first use by the light iterators.
abstract_shader_c *MakeDLightShader(mobj_s *mo);
abstract_shader_c *MakePlaneGlow(mobj_s *mo);
// Frees a thing's light shader when the thing itself is freed.
void R_DestroyShader(abstract_shader_c *shader);

// The light-image falloff level at curve position i (0..30).
int R_LightCurveLevel(int i);

#endif
