// MD5 models in the scene: named animations loaded on first use, the pose
// of the state's frame blended from the previous one, every vertex skinned
// from the pose's joint matrices into a static buffer, and the meshes drawn
// as units of triangles lit by an ambient level and the lights in reach.
#include "src/render/r_md5.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "md5_conv/md5_model.h"
#include "plib/file.h"
#include "qsl/states.h"
#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_model.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"

namespace
{
struct animation_entry_s
{
    char name[12];
    MD5animation *animation;
};
animation_entry_s animations[R_MAX_MD5_ANIMATIONS];
int num_animations = 0;

// One drawing at a time uses these.
MD5jointpose jplast[MD5_MAX_JOINTS];
MD5jointpose jpcur[MD5_MAX_JOINTS];
plib::mat4_c posemats[MD5_MAX_JOINTS + 1];

struct basevert
{
    float pos[4];
    float normal[4];
    float st[2];
    float tangent[3];
};
basevert vbuff[MD5_SKIN_BUFFER];

// The pose of an animation's frame when the pair is valid for the model.
bool AnimationPose(const MD5umodel *m, int anim, int frame, MD5jointpose *out)
{
    const MD5animation *a = R_GetMD5Animation(anim);
    if (!a || frame < 0 || frame >= a->framecount || a->JointCount() != (int)m->joints.size())
        return false;
    md5_pose_load(a, frame, out);
    return true;
}

// A mesh's skin; a missing one is reported and the dummy skin drawn.
const image_c *MeshSkin(const modeldef_c *md, size_t mesh)
{
    const image_c *skin = mesh < md->mesh_skins.size() ? md->mesh_skins[mesh] : nullptr;
    if (!skin)
    {
        I_Debugf("Render model: no skin \"%s\"\n", md->md5->meshes[mesh].shader);
        skin = W_ImageForDummySkin();
    }
    return skin;
}

void SkinMesh(const MD5umodel *m, const MD5mesh &mesh)
{
    for (size_t i = 0; i < mesh.verts.size(); i++)
    {
        const MD5vertex &v = mesh.verts[i];
        basevert &out = vbuff[i];
        float p[4] = { 0, 0, 0, 1 }, n[4] = { 0, 0, 0, 0 }, t[3] = { 0, 0, 0 };
        for (int k = 0; k < v.weightcount; k++)
        {
            const MD5weight &w = m->weights[v.firstweight + k];
            const float *J = posemats[w.joint + 1].m;
            const float b = w.bias;
            for (int r = 0; r < 3; r++)
            {
                p[r] += b * (J[r] * w.pos.x + J[4 + r] * w.pos.y + J[8 + r] * w.pos.z + J[12 + r]);
                n[r] += b * (J[r] * w.normal.x + J[4 + r] * w.normal.y + J[8 + r] * w.normal.z);
                t[r] += b * (J[r] * w.tangent.x + J[4 + r] * w.tangent.y + J[8 + r] * w.tangent.z);
            }
        }
        memcpy(out.pos, p, sizeof(p));
        memcpy(out.normal, n, sizeof(n));
        memcpy(out.tangent, t, sizeof(t));
        out.st[0] = v.s;
        out.st[1] = v.t;
    }
}
}  // namespace

int R_LoadMD5AnimationName(const char *lumpname)
{
    if (!lumpname)
        return -1;
    for (int i = 0; i < num_animations; i++)
        if (strcmp(animations[i].name, lumpname) == 0)
            return i;

    SYS_ASSERT(strlen(lumpname) < MAX_ANIMATION_NAME_LENGTH);
    SYS_ASSERT(num_animations < R_MAX_MD5_ANIMATIONS);

    const int lump = W_CheckNumForName2(lumpname);
    if (lump < 0)
        return -1;

    std::unique_ptr<plib::sub_file_c> f(W_OpenLump(lump));
    std::unique_ptr<unsigned char[]> text(f->LoadIntoMemory(0x7FFFFFFF));
    SYS_ASSERT(text && "animtext");

    animation_entry_s &entry = animations[num_animations];
    snprintf(entry.name, sizeof(entry.name), "%s", lumpname);
    entry.animation = md5_load_anim((const char *)text.get());
    if (!entry.animation)
        I_Error("%s\n", md5_error_message());
    return num_animations++;
}

const MD5animation *R_GetMD5Animation(int number)
{
    if (number < 0 || number >= num_animations)
        return nullptr;
    return animations[number].animation;
}

void MD5_RenderModel(modeldef_c *md, int last_anim, int last_frame, int cur_anim, int cur_frame,
                     float lerp, float x, float y, float z, float xscale, float yscale,
                     float zscale, mobj_s *mo)
{
    SYS_ASSERT(md->modeltype == MODEL_MD5_UNIFIED);
    const MD5umodel *m = md->md5.get();
    const int joints = (int)m->joints.size();

    // Only a valid previous pose is blended from: without one the state's
    // own frame is drawn as it is.
    bool have_last = false;
    if (last_anim >= 0)
    {
        have_last = AnimationPose(m, last_anim, last_frame, jplast);
        I_Debugf(have_last ? "Render model: loading md5anim\n"
                           : "Render model: loading md5joints\n");
    }
    if (!AnimationPose(m, cur_anim, cur_frame, jpcur))
        md5_pose_load_identity(m->joints.data(), joints, jpcur);
    if (have_last && lerp < 1)
        md5_pose_lerp(jplast, jpcur, joints, lerp, jpcur);
    md5_pose_to_matrix(jpcur, joints, posemats);

    // Model matrix: turned about the vertical by the object's angle (as a
    // mirror shows it), scaled, and moved to (x, y, z).
    const float v = (float)r_md5scale.d;
    float sx = v * xscale * MIR_XYScale(), sy = v * yscale * MIR_XYScale();
    const float sz = v * zscale * MIR_ZScale();
    if (MIR_Reflective())
        sy = -sy;
    const angle_t ang = MIR_Angle((angle_t)mo->GetInterpolatedAngle());
    const float c = M_Cos(ang), s = M_Sin(ang);

    const int a = std::clamp(mo->state->bright + mo->props->lightlevel, 0, 255);
    RGL_FlushModelLights();
    RGL_ClearLights();
    RGL_SetAmbientLight((short)a, (short)a, (short)a);
    const float r = mo->radius;
    P_DynamicLightIterator(mo->x - r, mo->y - r, mo->z, mo->x + r, mo->y + r, mo->z + mo->height,
                           DLIT_CollectLights, mo);
    // Without the GLSL path the skin is lit by the ambient level alone.
    const float shade = a / 255.0f;

    for (size_t mi = 0; mi < m->meshes.size(); mi++)
    {
        const MD5mesh &mesh = m->meshes[mi];
        const image_c *skin = MeshSkin(md, mi);
        const GLuint tex = W_ImageCache(skin, true, nullptr);
        const float s_mul = float(skin->actual_w) / skin->total_w;
        const float t_mul = float(skin->actual_h) / skin->total_h;

        SkinMesh(m, mesh);

        const int tris = (int)mesh.tris.size();
        for (int first = 0; first < tris; first += MD5_UNIT_TRIANGLES)
        {
            const int count = std::min(MD5_UNIT_TRIANGLES, tris - first);
            local_gl_vert_s *out =
                RGL_BeginUnit(GL_TRIANGLES, 3 * count, GL_MODULATE, tex, ENV_NONE, 0, 0, 0);
            RGL_SetUnitMaps(0, 0);
            for (int t = 0; t < count; t++)
                for (int k = 0; k < 3; k++)
                {
                    const basevert &bv = vbuff[mesh.tris[first + t].vidx[k]];
                    local_gl_vert_s &o = *out++;
                    o.rgba[0] = o.rgba[1] = o.rgba[2] = shade;
                    o.rgba[3] = 1;
                    const float px = bv.pos[0] * sx, py = bv.pos[1] * sy, pz = bv.pos[2] * sz;
                    o.pos = plib::vec3_c(x + c * px - s * py, y + s * px + c * py, z + pz);
                    const float nx = bv.normal[0] * sx, ny = bv.normal[1] * sy;
                    o.normal = plib::vec3_c(c * nx - s * ny, s * nx + c * ny, bv.normal[2] * sz);
                    const float tx = bv.tangent[0] * sx, ty = bv.tangent[1] * sy;
                    o.tangent = plib::vec3_c(c * tx - s * ty, s * tx + c * ty, bv.tangent[2] * sz);
                    o.texc[0] = plib::vec2_c(bv.st[0] * s_mul, bv.st[1] * t_mul);
                    o.texc[1] = plib::vec2_c(0, 0);
                    o.edge = GL_FALSE;
                }
            RGL_EndUnit(3 * count);
        }
    }
    RGL_FlushModelLights();
}

void MD5_RenderModel_2D(modeldef_c *md, int anim, int frame, float x, float y, float scale)
{
    SYS_ASSERT(md->modeltype == MODEL_MD5_UNIFIED);
    const MD5umodel *m = md->md5.get();
    const int joints = (int)m->joints.size();
    // The state's own pose: the cast has no previous state to blend from.
    if (!AnimationPose(m, anim, frame, jpcur))
        md5_pose_load_identity(m->joints.data(), joints, jpcur);
    md5_pose_to_matrix(jpcur, joints, posemats);

    // At its own size times the model scale, as in the world. The model
    // looks along +x at the viewer, so its left (+y) is the screen's right
    // and +x comes nearer; a model up to this many units from its origin
    // either way stays inside the 2D layer's depth range.
    constexpr float DEPTH_REACH = 4096.0f;
    const float v = (float)r_md5scale.d;
    const float k = v * scale;
    const float depth = v / DEPTH_REACH;

    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    for (size_t mi = 0; mi < m->meshes.size(); mi++)
    {
        const MD5mesh &mesh = m->meshes[mi];
        const image_c *skin = MeshSkin(md, mi);
        glBindTexture(GL_TEXTURE_2D, W_ImageCache(skin, true, nullptr));
        const float s_mul = float(skin->actual_w) / skin->total_w;
        const float t_mul = float(skin->actual_h) / skin->total_h;

        SkinMesh(m, mesh);

        glBegin(GL_TRIANGLES);
        for (const MD5triangle &tri : mesh.tris)
            for (int c = 0; c < 3; c++)
            {
                const basevert &bv = vbuff[tri.vidx[c]];
                glTexCoord2f(bv.st[0] * s_mul, bv.st[1] * t_mul);
                glVertex3f(x + bv.pos[1] * k, y + bv.pos[2] * k, bv.pos[0] * depth);
            }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}
