// Render units: the batch of units and its vertex buffer in fixed arrays,
// flushed before either overflows; drawing sorts a solid batch by pass,
// textures, environments and blending, and changes GL state only where a
// unit differs from the one before it.
#include "src/render/r_units.h"

#include <algorithm>

#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/render/r_bump.h"
#include "src/render/r_main.h"

// Collects primitives in shared arrays and sends them to OpenGL batch by batch. A caller opens a
// unit with RGL_BeginUnit, writes vertices through the pointer it gets, may attach maps, and
// closes it with RGL_EndUnit; a unit counts as queued from then on. RGL_DrawUnits draws the queue
// when it is finished, when the arrays run full or before a model's lights change, and then
// rewinds both counters. While drawing, local variables mirror the GL state, so each batch must
// begin from the state that the resets at the end of RGL_DrawUnits leave.
float ren_red_mul = 1.0f, ren_grn_mul = 1.0f, ren_blu_mul = 1.0f;

static local_gl_unit_s local_units[MAX_L_UNIT];
static local_gl_vert_s local_verts[MAX_L_VERT];
// Sorting moves these pointers and leaves the units and their vertices where they were written.
static local_gl_unit_s *local_unit_map[MAX_L_UNIT];

// The index of the open or next unit, and so also the number of closed ones; cur_vert is likewise
// the first free vertex.
static int cur_unit = 0;
static int cur_vert = 0;
static bool batch_sort = false;

static rgl_unit_stats_t unit_stats = {};

const rgl_unit_stats_t &RGL_UnitStats()
{
    return unit_stats;
}

void RGL_ClearUnitStats()
{
    unit_stats = {};
}

void RGL_InitUnits()
{
}

void RGL_SoftInitUnits()
{
}

// Anything still queued is dropped here, not drawn, so the batch before must have been finished.
// With `sort` false the units are drawn in the order they were closed, which order-dependent
// blending needs.
void RGL_StartUnits(bool sort)
{
    cur_unit = 0;
    cur_vert = 0;
    batch_sort = sort;
}

// Reserves nothing: max_vert only decides whether to flush first, and RGL_EndUnit advances by the
// vertices really written. With 4090 vertices queued and max_vert 8, 4098 exceeds 4096, so the
// queue is drawn and the unit starts at vertex 0. The pointer is good until the unit is closed,
// and units can not be nested.
local_gl_vert_s *RGL_BeginUnit(GLuint shape, int max_vert, GLuint env1, GLuint tex1,
                               GLuint env2, GLuint tex2, int pass, int blending)
{
    SYS_ASSERT(max_vert > 0);
    // A unit larger than the whole buffer would be written past its end
    // before any flush could help; callers split such primitives.
    SYS_ASSERT(max_vert <= MAX_L_VERT);
    SYS_ASSERT(pass >= 0);
    SYS_ASSERT((blending & BL_CULL_BOTH) != BL_CULL_BOTH);

    if (cur_vert + max_vert > MAX_L_VERT || cur_unit >= MAX_L_UNIT)
        RGL_DrawUnits();

    local_gl_unit_s *unit = &local_units[cur_unit];
    unit->shape = shape;
    unit->env[0] = env1;
    unit->env[1] = env2;
    // A stage without an environment gets no texture either, so UpdateStage switches its texturing
    // off and never leaves an old environment showing.
    unit->tex[0] = env1 ? tex1 : 0;
    unit->tex[1] = env2 ? tex2 : 0;
    unit->maps[0] = 0;
    unit->maps[1] = 0;
    unit->has_maps = false;
    unit->pass = pass;
    unit->blending = blending;
    unit->first = cur_vert;
    unit->count = 0;

    return &local_verts[cur_vert];
}

// Works on the open unit, so it belongs between RGL_BeginUnit, which clears the maps, and
// RGL_EndUnit, which moves on to the next unit.
void RGL_SetUnitMaps(GLuint map1, GLuint map2)
{
    local_units[cur_unit].maps[0] = map1;
    local_units[cur_unit].maps[1] = map2;
    local_units[cur_unit].has_maps = true;
}

// How many shader lights are in use; it is also the slot the next light goes into.
static int bmap_light_count = 0;

bool RGL_GL2Enabled()
{
    return r_gl2_path.d != 0 && bmap_shader.supported();
}

void RGL_SetAmbientLight(short r, short g, short b)
{
    bmap_shader.lightParamAmbient(r / 255.0f, g / 255.0f, b / 255.0f);
}

void RGL_ClearLights()
{
    if (!RGL_GL2Enabled())
        return;
    for (int i = 0; i < bmap_light_count; i++)
        bmap_shader.lightDisable(i);
    bmap_light_count = 0;
}

void RGL_AddLight(mobj_s *mo)
{
    // The colour is packed as red, green, blue from the high byte down: 0xFF8000 gives about
    // 0.996, 0.5 and 0.
    const int c = mo->dlight.color;
    bmap_shader.lightParam(bmap_light_count, mo->x, mo->y, mo->z, ((c >> 16) & 0xFF) / 256.0f,
                           ((c >> 8) & 0xFF) / 256.0f, (c & 0xFF) / 256.0f, mo->dlight.qty);
    bmap_light_count++;
}

// Must not be called while a unit is open, as drawing rewinds the counters that place it.
void RGL_FlushModelLights()
{
    if (RGL_GL2Enabled())
        RGL_DrawUnits();
}

void DLIT_CollectLights(mobj_s *light, void *data)
{
    if (light != static_cast<mobj_s *>(data))
        RGL_AddLight(light);
}

// Takes whatever model-view matrix GL holds at the call, so it has to run once the camera's matrix
// is loaded and before a model's own transform is added.
void RGL_CaptureCameraMatrix()
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    bmap_shader.setCamMatrix(m);
}

void RGL_EndUnit(int actual_vert)
{
    SYS_ASSERT(actual_vert > 0);

    local_gl_unit_s *unit = &local_units[cur_unit];
    unit->count = actual_vert;

    // The scaling is done in place, once per vertex, as the unit closes. Alpha is left alone, so
    // blending and the alpha test are not affected by the screen tint.
    for (int i = 0; i < actual_vert; i++)
    {
        local_gl_vert_s &v = local_verts[cur_vert + i];
        v.rgba[0] *= ren_red_mul;
        v.rgba[1] *= ren_grn_mul;
        v.rgba[2] *= ren_blu_mul;
    }

    cur_vert += actual_vert;
    cur_unit++;

    SYS_ASSERT(cur_vert <= MAX_L_VERT);
    SYS_ASSERT(cur_unit <= MAX_L_UNIT);
}

void RGL_FinishUnits()
{
    RGL_DrawUnits();
}

// The pass comes first, so that every base pass is drawn before the light passes laid over it; the
// other keys only group equal state. Units equal in all keys may come out in any order, since
// std::sort is not stable.
static bool Compare_Unit_pred(const local_gl_unit_s *A, const local_gl_unit_s *B)
{
    if (A->pass != B->pass)
        return A->pass < B->pass;
    if (A->tex[0] != B->tex[0])
        return A->tex[0] < B->tex[0];
    if (A->tex[1] != B->tex[1])
        return A->tex[1] < B->tex[1];
    if (A->env[0] != B->env[0])
        return A->env[0] < B->env[0];
    if (A->env[1] != B->env[1])
        return A->env[1] < B->env[1];
    return A->blending < B->blending;
}

static bool IsCustomEnv(GLuint env)
{
    return env >= ENV_CUSTOM_FIRST && env <= ENV_CUSTOM_LAST;
}

// The texture unit selected last while a batch is drawn.
static int selected_stage = 0;

// Multitexturing is core from OpenGL 1.3 on; older drivers offer the same calls under their ARB
// names.
static void SelectTextureUnit(int stage)
{
    selected_stage = stage;
    if (GLEW_VERSION_1_3)
        glActiveTexture(GL_TEXTURE0 + stage);
    else
        glActiveTextureARB(GL_TEXTURE0_ARB + stage);
}

static void TexCoord(int stage, const plib::vec2_c &st)
{
    if (GLEW_VERSION_1_3)
        glMultiTexCoord2f(GL_TEXTURE0 + stage, st.x, st.y);
    else
        glMultiTexCoord2fARB(GL_TEXTURE0_ARB + stage, st.x, st.y);
}

// Undoes a custom environment on the selected texture unit.
static void UndoCustomEnv(GLuint env)
{
    if (env != ENV_SKIP_RGB)
        I_Error("INTERNAL ERROR: no such custom env: %08x\n", env);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
}

// Only the colour combiner is changed, and the alpha combiner keeps its setting. UndoCustomEnv
// must put both values back before another environment uses GL_COMBINE on this texture unit.
static void SetCustomEnv(GLuint env)
{
    if (env != ENV_SKIP_RGB)
        I_Error("INTERNAL ERROR: no such custom env: %08x\n", env);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
}

// The texture and environment each stage has now, so that only changes
// reach GL.
struct stage_state_s
{
    GLuint tex;
    GLuint env;
};

// `state` has to agree with GL on entry, because an unchanged pair returns without touching GL and
// without selecting the stage. The caller can therefore not rely on which texture unit is active
// afterwards.
static void UpdateStage(int stage, stage_state_s &state, GLuint tex, GLuint env)
{
    if (tex == state.tex && env == state.env)
        return;

    SelectTextureUnit(stage);

    if (tex != state.tex)
    {
        if (tex == 0)
            glDisable(GL_TEXTURE_2D);
        else
        {
            if (state.tex == 0)
                glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex);
        }
        unit_stats.state_changes++;
    }

    if (env != state.env)
    {
        // The old custom environment is undone before the new one is set; in the other order the
        // undo would overwrite the new combiner values.
        if (IsCustomEnv(state.env))
            UndoCustomEnv(state.env);
        if (IsCustomEnv(env))
            SetCustomEnv(env);
        else if (env != ENV_NONE)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)env);
        unit_stats.state_changes++;
    }

    state.tex = tex;
    state.env = env;
}

static void SendVertices(const local_gl_unit_s *unit)
{
    // Vertex colours go through glColor unless lighting is coloured and GL_COLOR_MATERIAL is not
    // in use; then they have to be set as material values to have an effect on lit vertices.
    bool as_colour = r_colormaterial.d != 0 || r_colorlighting.d == 0;

    glBegin(unit->shape);
    for (int i = 0; i < unit->count; i++)
    {
        const local_gl_vert_s &v = local_verts[unit->first + i];
        if (as_colour)
            glColor4fv(v.rgba);
        else
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, v.rgba);
        TexCoord(0, v.texc[0]);
        TexCoord(1, v.texc[1]);
        glNormal3f(v.normal.x, v.normal.y, v.normal.z);
        glEdgeFlag(v.edge);
        // The position goes last: glVertex emits the vertex with the colour, coordinates and
        // normal current at that moment.
        glVertex3f(v.pos.x, v.pos.y, v.pos.z);
    }
    glEnd();
}

// Each vertex's tangent from its triangle's positions and texture
// coordinates, for strips drawn as separate triangles of three.
static void ComputeStripTangents(const local_gl_unit_s *unit)
{
    for (int start = 0; start < unit->count - 2; start += 3)
    {
        local_gl_vert_s *tri = &local_verts[unit->first + start];
        for (int k = 0; k < 3; k++)
        {
            local_gl_vert_s &a = tri[k];
            const local_gl_vert_s &b = tri[(k + 1) % 3];
            const local_gl_vert_s &c = tri[(k + 2) % 3];
            const float du1 = b.texc[0].x - a.texc[0].x, dv1 = b.texc[0].y - a.texc[0].y;
            const float du2 = c.texc[0].x - a.texc[0].x, dv2 = c.texc[0].y - a.texc[0].y;
            // Solves the two edges for the direction in which the first texture coordinate grows.
            // With coordinates (0,0), (1,0) and (0,1) at a, b and c, det is 1 and the tangent is
            // simply b.pos - a.pos.
            const float det = du1 * dv2 - du2 * dv1;
            // Texture coordinates spanning no area give no tangent; the
            // shader then makes one of its own.
            a.tangent = det == 0 ? plib::vec3_c()
                                 : ((b.pos - a.pos) * dv2 - (c.pos - a.pos) * dv1) * (1.0f / det);
        }
    }
}

static void SendShadedVertices(const local_gl_unit_s *unit)
{
    bmap_shader.bind();
    bmap_shader.lightApply();
    SelectTextureUnit(2);
    // These binds bypass the tracked stage state. That holds for stage 1 because this path is
    // taken only when its tracked texture is 0, so the next real texture there is bound anew;
    // stage 2 is not tracked at all.
    glBindTexture(GL_TEXTURE_2D, unit->maps[1] ? unit->maps[1] : bmap_shader.default_specular());
    SelectTextureUnit(1);
    glBindTexture(GL_TEXTURE_2D, unit->maps[0] ? unit->maps[0] : bmap_shader.default_normal());
    SelectTextureUnit(0);

    if (unit->shape == GL_TRIANGLE_STRIP && unit->count >= 3)
        ComputeStripTangents(unit);

    // A negative location means the shader has no tangent input, and the ordinary vertex path is
    // enough.
    const GLint tangent = bmap_shader.tangent_attrib();
    if (tangent < 0)
        SendVertices(unit);
    else
    {
        glBegin(unit->shape);
        for (int i = 0; i < unit->count; i++)
        {
            const local_gl_vert_s &v = local_verts[unit->first + i];
            TexCoord(0, v.texc[0]);
            glNormal3f(v.normal.x, v.normal.y, v.normal.z);
            glEdgeFlag(v.edge);
            glVertexAttrib3f(tangent, v.tangent.x, v.tangent.y, v.tangent.z);
            glVertex3f(v.pos.x, v.pos.y, v.pos.z);
        }
        glEnd();
    }
    bmap_shader.unbind();
}

// `changed` holds the flags that differ from the unit before, and each group is touched only if
// one of its flags is among them. Going from BL_MASKED | BL_ALPHA to BL_ALPHA changes only the
// alpha test and leaves blending as it is.
static void ApplyBlending(int blending, int changed)
{
    if (changed & (BL_MASKED | BL_LESS))
    {
        // The threshold for BL_LESS depends on the unit's own alpha, so RGL_DrawUnits sets it for
        // each such unit, even when no flag changed.
        if (blending & BL_LESS)
            glEnable(GL_ALPHA_TEST);
        else if (blending & BL_MASKED)
        {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0);
        }
        else
            glDisable(GL_ALPHA_TEST);
        unit_stats.state_changes++;
    }

    if (changed & (BL_ALPHA | BL_ADD))
    {
        if (blending & BL_ADD)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        else if (blending & BL_ALPHA)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        else
            glDisable(GL_BLEND);
        unit_stats.state_changes++;
    }

    if (changed & (BL_CULL_BACK | BL_CULL_FRONT))
    {
        if (blending & (BL_CULL_BACK | BL_CULL_FRONT))
        {
            glEnable(GL_CULL_FACE);
            glCullFace((blending & BL_CULL_FRONT) ? GL_FRONT : GL_BACK);
        }
        else
            glDisable(GL_CULL_FACE);
        unit_stats.state_changes++;
    }

    if (changed & BL_NO_ZBUF)
    {
        glDepthMask((blending & BL_NO_ZBUF) ? GL_FALSE : GL_TRUE);
        unit_stats.state_changes++;
    }
}

// Draws all closed units and empties the arrays. An open unit would lose its place, so this must
// not run between RGL_BeginUnit and RGL_EndUnit.
void RGL_DrawUnits()
{
    if (cur_unit == 0)
        return;

    for (int i = 0; i < cur_unit; i++)
        local_unit_map[i] = &local_units[i];
    if (batch_sort)
        std::sort(local_unit_map, local_unit_map + cur_unit, Compare_Unit_pred);

    unit_stats.flushes++;
    unit_stats.units += cur_unit;
    unit_stats.verts += cur_vert;

    // Counting down leaves texture unit 0 selected.
    for (int stage = 1; stage >= 0; stage--)
    {
        SelectTextureUnit(stage);
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0);
    // The offset by pass keeps the added light passes of a surface in
    // front of its base pass in the depth buffer.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 0);

    // These starting values describe the state just set above, together with the depth writes and
    // culling that the end of the last batch restored.
    int prev_blending = 0;
    int prev_pass = 0;
    stage_state_s stages[2] = { { 0, 0 }, { 0, 0 } };

    for (int i = 0; i < cur_unit; i++)
    {
        const local_gl_unit_s *unit = local_unit_map[i];
        SYS_ASSERT(unit->count > 0);

        if (unit->pass != prev_pass)
        {
            glPolygonOffset(0, (GLfloat)-unit->pass);
            prev_pass = unit->pass;
            unit_stats.state_changes++;
        }

        ApplyBlending(unit->blending, unit->blending ^ prev_blending);
        prev_blending = unit->blending;

        // A first vertex with alpha 0.5 gives a threshold of 0.33, so a translucent surface keeps
        // its solid texels, which a fixed threshold could reject.
        if (unit->blending & BL_LESS)
            glAlphaFunc(GL_GREATER, local_verts[unit->first].rgba[3] * 0.66f);

        UpdateStage(1, stages[1], unit->tex[1], unit->env[1]);
        UpdateStage(0, stages[0], unit->tex[0], unit->env[0]);

        // UpdateStage may have left stage 1 selected, and the wrap mode below applies to the
        // active texture unit.
        if (selected_stage != 0)
            SelectTextureUnit(0);
        GLint old_wrap_t = 0;
        bool clamped = (unit->blending & BL_CLAMP_Y) && stages[0].tex != 0;
        // The wrap mode belongs to the texture object, which other units may share, so the old
        // value is read here and put back after the draw.
        if (clamped)
        {
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &old_wrap_t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                            r_dumbclamp.d ? GL_CLAMP : GL_CLAMP_TO_EDGE);
        }

        // The shader path needs stage 1 for its normal map, so a unit with a second texture of its
        // own stays on the fixed-function path.
        if (unit->has_maps && unit->tex[1] == 0 && RGL_GL2Enabled())
            SendShadedVertices(unit);
        else
            SendVertices(unit);

        if (clamped)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, old_wrap_t);
    }

    // Rewound only now, as the loop above still read the units and vertices.
    cur_unit = 0;
    cur_vert = 0;

    glPolygonOffset(0, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);

    for (int stage = 1; stage >= 0; stage--)
    {
        SelectTextureUnit(stage);
        // The combiner values outlive a change of mode, so a custom environment still in force is
        // undone before GL_MODULATE is set.
        if (IsCustomEnv(stages[stage].env))
            UndoCustomEnv(stages[stage].env);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }

    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}
