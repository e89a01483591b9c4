// The colourmap shader: light steps, colours and fade textures.
#include "src/render/r_colormap.h"

#include <algorithm>
#include <cmath>

#include "plib/image_data.h"
#include "qsl/colmaps.h"
#include "qsl/games.h"
#include "qsl/levels.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/v_colour.h"

// The distance that the last column of the fade texture stands for.
constexpr float FADE_DISTANCE = 1600.0f;

// Made by the first R_GetColormapShader call and used for regions without a colourmap.
// DeleteColourmapTextures frees the object itself, so a pointer to this shader must not be kept
// across that call.
static colormap_shader_c *std_cmap_shader = nullptr;

int R_VornLightingEquation(int L, float dist)
{
    // The step grows with distance but never gets brighter than lo, the cap for the light level.
    // With L = 32, lo is 4: at distance 160 the step is 27 - 8 = 19, while at 40 it would be 27 -
    // 32 = -5 and lo is returned. Distances below 1, also those behind the eye, count as 1, which
    // avoids a division by zero.
    const int lo = std::min(31, std::max(0, 36 - L));
    const float s = float(59 - L) - std::trunc(1280.0f / std::max(dist, 1.0f));
    if (s < float(lo))
        return lo;
    return int(std::min(s, 31.0f));
}

int R_FlatLightingStep(int level)
{
    // Level 66 gives 42 - 11 = 31 and 255 gives 42 - 42 = 0. Below 66 the formula would pass 31
    // and run off the 32 colours.
    return level < 66 ? 31 : 42 - level / 6;
}

int R_CurrentLightingModel()
{
    if (currmap && currmap->episode)
        return currmap->episode->lighting;
    return LMODEL_Vorn;
}

static bool DistanceLit(int model)
{
    return model == LMODEL_Vorn || model == LMODEL_Vornish;
}

colormap_shader_c::colormap_shader_c(const colourmap_c *colmap_)
    : colmap(colmap_), light_lev(255), fade_tex(0), lt_model(LMODEL_Vorn)
{
    // Black only until Rebuild, which R_GetColormapShader runs while fade_tex is 0. No GL call is
    // made here.
    std::fill(colours, colours + 32, 0);
}

colormap_shader_c::~colormap_shader_c()
{
    if (fade_tex)
        glDeleteTextures(1, &fade_tex);
}

int colormap_shader_c::Step(int level, float depth) const
{
    // The distance equation takes the level in quarter units, 0..63; the flat models ignore the
    // depth.
    if (DistanceLit(lt_model))
        return R_VornLightingEquation(level / 4, depth);
    return R_FlatLightingStep(level);
}

void colormap_shader_c::Rebuild(int model)
{
    if (fade_tex)
        glDeleteTextures(1, &fade_tex);
    fade_tex = 0;
    lt_model = model;

    for (int j = 0; j < 32; j++)
    {
        int r, g, b;
        // Plain white light runs from 255 at step 0 to 255 - 248 - 6 = 1 at step 31.
        if (!colmap)
            r = g = b = 255 - 8 * j - j / 5;
        else if (colmap->length == 0)
        {
            // A colourmap without tables fades its GL colour evenly to black, reached at step 31.
            // One without a colour counts as white.
            const int c = colmap->gl_colour == RGB_NO_VALUE ? 0xFFFFFF : colmap->gl_colour;
            r = ((c >> 16) & 0xFF) * (31 - j) / 31;
            g = ((c >> 8) & 0xFF) * (31 - j) / 31;
            b = (c & 0xFF) * (31 - j) / 31;
        }
        else
        {
            const unsigned char *table = V_GetTranslationTable(colmap);
            // Spreads the 32 steps over the maps present: with 16 maps, step 31 uses map 31 * 16 /
            // 32 = 15, so the index stays below length.
            const int map = j * colmap->length / 32;
            // A single entry of each 256-byte map, looked up in the first palette, gives the tint
            // of the whole step.
            const int index = table[map * 256 + 4];
            r = playpal_data[0][index][0];
            g = playpal_data[0][index][1];
            b = playpal_data[0][index][2];
        }
        colours[j] = (r << 16) | (g << 8) | b;
    }

    plib::image_data_c block(256, 64, 4);
    for (int i = 0; i < 64; i++)
        for (int x = 0; x < 256; x++)
        {
            int k;
            // Columns are distances and rows are quarter light levels: column 51 stands for 320
            // units, column 255 for 1600. The flat branch is R_FlatLightingStep in quarter units,
            // so all columns of a row are equal.
            if (DistanceLit(model))
                k = R_VornLightingEquation(i, float(x) * FADE_DISTANCE / 255.0f);
            else
                k = i <= 16 ? 31 : 42 - (2 * i) / 3;
            k = std::min(31, std::max(0, k));
            unsigned char *dest = block.pixels + (i * 256 + x) * 4;
            if (colmap)
            {
                dest[0] = (unsigned char)((colours[k] >> 16) & 0xFF);
                dest[1] = (unsigned char)((colours[k] >> 8) & 0xFF);
                dest[2] = (unsigned char)(colours[k] & 0xFF);
            }
            else
                dest[0] = dest[1] = dest[2] = (unsigned char)(255 - 8 * k);
            dest[3] = 255;
        }
    fade_tex = R_UploadTexture(&block, UPL_Smooth | UPL_Clamp, 0x40000000);
}

// Depth of a point along the view direction.
static float ViewDepth(float x, float y, float z)
{
    return (x - viewx) * viewforward.x + (y - viewy) * viewforward.y + (z - viewz) * viewforward.z;
}

void colormap_shader_c::Sample(multi_color_c *col, float x, float y, float z)
{
    // The light is added to col, not stored, so several shaders can build up in one colour.
    const int k = Step(light_lev, ViewDepth(x, y, z));
    col->mod_R += (colours[k] >> 16) & 0xFF;
    col->mod_G += (colours[k] >> 8) & 0xFF;
    col->mod_B += colours[k] & 0xFF;
}

void colormap_shader_c::Corner(multi_color_c *col, float, float, float, mobj_s *mod_pos,
                               bool is_weapon)
{
    float x = mod_pos->x, y = mod_pos->y;
    // The whole object is lit from its mid-height point, so all its corners get the same light,
    // whatever their position or normal.
    const float z = mod_pos->z + 0.5f * mod_pos->height;
    if (is_weapon)
    {
        // Weapons are lit as if 110 units ahead; at the eye itself the depth would be close to 0.
        x += 110.0f * viewcos;
        y += 110.0f * viewsin;
    }
    Sample(col, x, y, z);
}

void colormap_shader_c::WorldMix(GLuint shape, int num_vert, GLuint tex, float alpha,
                                 int *pass_var, int blending, bool, void *data,
                                 shader_coord_func_t func)
{
    local_gl_vert_s *glvert = RGL_BeginUnit(shape, num_vert, GL_MODULATE, tex, GL_MODULATE,
                                            fade_tex, *pass_var, blending);
    // Aims at the middle of a texel row, so that smooth filtering doesn't mix in the neighbouring
    // light level: level 128 gives 32.5 / 64.
    const float row = (float(light_lev / 4) + 0.5f) / 64.0f;
    for (int v = 0; v < num_vert; v++)
    {
        local_gl_vert_s *dest = glvert + v;
        // Set before func runs, since func is handed rgba and may change it.
        dest->rgba[3] = alpha;
        plib::vec3_c lit;
        dest->edge = GL_TRUE;
        func(data, v, &dest->pos, dest->rgba, &dest->texc[0], &dest->normal, &lit);
        // The depth comes from the point func reports for lighting, which may differ from the
        // drawn position.
        dest->texc[1].x = ViewDepth(lit.x, lit.y, lit.z) / FADE_DISTANCE;
        dest->texc[1].y = row;
    }
    RGL_EndUnit(num_vert);
    (*pass_var)++;
}

colormap_shader_c *R_GetColormapShader(const region_properties_s *props, int light_add)
{
    if (!std_cmap_shader)
        std_cmap_shader = new colormap_shader_c(nullptr);

    colormap_shader_c *shader = std_cmap_shader;
    const colourmap_c *colmap = props->colourmap;
    if (colmap)
    {
        // The shader is cached in the colourmap, so all regions with the same colourmap share one
        // shader and one texture.
        colourmap_c *owner = const_cast<colourmap_c *>(colmap);
        if (!owner->shader)
            owner->shader = new colormap_shader_c(colmap);
        shader = owner->shader;
    }

    const int model = R_CurrentLightingModel();
    // Covers a new shader, a texture dropped by DeleteColourmapTextures and a change of lighting
    // model.
    if (!shader->fade_tex || shader->lt_model != model)
        shader->Rebuild(model);

    int extra = ren_extralight;
    // Such colourmaps ignore weak extra light, such as 16 from a flash, but still obey full bright
    // at 255.
    if (colmap && (colmap->special & COLSP_NO_FLASH) && extra <= 250)
        extra = 0;
    // The clamp keeps light_lev / 4 within the 64 rows of the fade texture.
    shader->light_lev = std::min(255, std::max(0, props->lightlevel + light_add + extra));
    return shader;
}

void DeleteColourmapTextures()
{
    delete std_cmap_shader;
    std_cmap_shader = nullptr;
    for (int i = 0; i < colourmaps.GetSize(); i++)
    {
        colormap_shader_c *shader = colourmaps[i]->shader;
        // Shaders owned by colourmaps stay allocated. Zeroing the id makes the next
        // R_GetColormapShader rebuild the texture and prevents a second deletion.
        if (shader && shader->fade_tex)
        {
            glDeleteTextures(1, &shader->fade_tex);
            shader->fade_tex = 0;
        }
    }
}
