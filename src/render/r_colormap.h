// The colourmap shader: the light every surface, sprite and model gets from
// its region, by light level and distance from the eye, through the
// region's colourmap (or plain white light), following the level's
// lighting model. World polygons get it as a 256 x 64 fade texture in the
// second texture stage.
#ifndef KRAG_R_COLORMAP_H
#define KRAG_R_COLORMAP_H

#include "src/render/r_shader.h"

class colourmap_c;
struct region_properties_s;

class colormap_shader_c : public abstract_shader_c
{
public:
    explicit colormap_shader_c(const colourmap_c *colmap);
    ~colormap_shader_c() override;

    void Sample(multi_color_c *col, float x, float y, float z) override;
    void Corner(multi_color_c *col, float nx, float ny, float nz, mobj_s *mod_pos,
                bool is_weapon = false) override;
    void WorldMix(GLuint shape, int num_vert, GLuint tex, float alpha, int *pass_var,
                  int blending, bool masked, void *data, shader_coord_func_t func) override;

    const colourmap_c *colmap;
    // The light level to apply, 0..255, set by each R_GetColormapShader.
    int light_lev;
    // 0 until built.
    GLuint fade_tex;
    // The lighting model the colours and the fade texture were made for.
    int lt_model;
    // 0xRRGGBB at each light step, 0 brightest, 31 darkest.
    int colours[32];

    // Rebuilds the colours and the fade texture for the model.
    void Rebuild(int model);
    // The light step of a light level at a depth under the model.
    int Step(int level, float depth) const;
};

// The shader of a region, ready to draw with; shared, so its light level
// holds only until the next call.
colormap_shader_c *R_GetColormapShader(const region_properties_s *props, int light_add = 0);

// The light step (0..31) of a light level in quarter units (0..63) at a
// distance, under the distance-lit models.
int R_VornLightingEquation(int L, float dist);
// The light step of a light level (0..255) under the flat models.
int R_FlatLightingStep(int level);

// The lighting model of the current level's game (VORN when none).
int R_CurrentLightingModel();

// Drops every fade texture; each is made again on its next use.
void DeleteColourmapTextures();

#endif
