// Render units: every 3D primitive is opened as a unit, its vertices written
// straight into the shared vertex buffer, and drawn with its batch, sorted
// in the solid pass so that GL state changes are few.
#ifndef KRAG_R_UNITS_H
#define KRAG_R_UNITS_H

#include <GL/glew.h>

#include "plib/math_vector.h"

struct mobj_s;

constexpr int MAX_L_VERT = 4096;
constexpr int MAX_L_UNIT = 1024;

// Custom texture environments live in this range.
constexpr GLuint ENV_NONE = 0;
constexpr GLuint ENV_CUSTOM_FIRST = 0xED9E0000;
constexpr GLuint ENV_CUSTOM_LAST = 0xED9E00FF;
// Keep the colour of the previous stage, take only the texture's alpha.
constexpr GLuint ENV_SKIP_RGB = 0xED9E0001;

// Blending flags of a unit.
enum
{
    BL_MASKED = 0x01,      // alpha test, passing alpha > 0
    BL_LESS = 0x02,        // alpha test, passing alpha > 0.66 x the first vertex's
    BL_ALPHA = 0x04,       // blended by source alpha
    BL_ADD = 0x08,         // additive (wins over BL_ALPHA)
    BL_CULL_BACK = 0x10,
    BL_CULL_FRONT = 0x20,
    BL_NO_ZBUF = 0x40,     // no depth writes
    BL_CLAMP_Y = 0x80,     // stage 0's T coordinate clamped for this unit
    BL_CULL_BOTH = 0x30    // not allowed
};

struct local_gl_vert_s
{
    GLfloat rgba[4];
    plib::vec3_c pos;
    plib::vec2_c texc[2];
    plib::vec3_c normal;
    plib::vec3_c tangent;
    GLboolean edge;
};

struct local_gl_unit_s
{
    GLuint shape;
    GLuint env[2];
    GLuint tex[2];
    GLuint maps[2];
    // Set by RGL_SetUnitMaps: a model unit, drawn by the GLSL path when on.
    bool has_maps;
    int pass;
    int blending;
    int first;
    int count;
};

// Set once a frame by the player's screen effects; they scale the red,
// green and blue of every vertex when its unit is closed.
extern float ren_red_mul, ren_grn_mul, ren_blu_mul;

void RGL_InitUnits();
void RGL_SoftInitUnits();

void RGL_StartUnits(bool sort);
// Opens a unit; the caller writes up to max_vert vertices at the result.
local_gl_vert_s *RGL_BeginUnit(GLuint shape, int max_vert, GLuint env1, GLuint tex1,
                               GLuint env2, GLuint tex2, int pass, int blending);
void RGL_EndUnit(int actual_vert);
void RGL_SetUnitMaps(GLuint map1, GLuint map2);
void RGL_FinishUnits();
void RGL_DrawUnits();

// The GLSL lighting path: model units (those given maps, which may be 0,
// through RGL_SetUnitMaps) are drawn by the bump-map shader when
// r_gl2_path is on and the shader could be built; everything else keeps
// the fixed-function path.
bool RGL_GL2Enabled();
void RGL_SetAmbientLight(short r, short g, short b);
// Switches off the lights given for the model drawn before.
void RGL_ClearLights();
// The object's dynamic light becomes the shader's next light.
void RGL_AddLight(mobj_s *mo);
// The shader's lights reach the units of a batch when it is drawn, so with
// the GLSL path on each model's units are drawn (this flush) before the
// next model sets its lights, and what was queued before it likewise.
void RGL_FlushModelLights();
// The frame's camera (model-view) matrix, for the lights' eye space.
void RGL_CaptureCameraMatrix();
// A light-iterator callback: every light other than the model's own object
// (`data`) joins the shader's lights.
void DLIT_CollectLights(mobj_s *light, void *data);

// What the batches have drawn since the counters were cleared: units,
// vertices, flushes (batches drawn) and GL state changes.
struct rgl_unit_stats_t
{
    long long units;
    long long verts;
    long long flushes;
    long long state_changes;
};
const rgl_unit_stats_t &RGL_UnitStats();
void RGL_ClearUnitStats();

#endif
