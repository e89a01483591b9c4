// Model definitions by model number: each model loads on first use from
// its "%sMD3", "%sMD2" or "%sMD5" lump (in that order) with its skins,
// normal and specular maps; named frames of its states are resolved once;
// a level's models are precached. Also the draw steps of a thing and of
// the player's weapon shown as models.
#include "src/render/r_model.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "md5_conv/md5_model.h"
#include "plib/file.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/render/r_bsp.h"
#include "src/render/r_md2.h"
#include "src/render/r_md5.h"
#include "src/render/r_mirror.h"
#include "src/render/r_texgl.h"
#include "src/render/r_things.h"
#include "src/render/r_view.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"

int nummodels = 0;
// Loaded models stay for the run.
static std::vector<std::unique_ptr<modeldef_c>> models;

modeldef_c::modeldef_c(const char *model_name)
{
    snprintf(name, sizeof(name), "%s", model_name);
}

modeldef_c::~modeldef_c() = default;

void W_InitModels()
{
    nummodels = (int)qsl_model_names.size();
    SYS_ASSERT(nummodels >= 1);
    I_Printf("W_InitModels: Setting up\n");
    // Definitions live for the run; a second set-up (a test mounting
    // other data) starts from none.
    models.clear();
    models.resize(nummodels);
}

namespace
{
std::string ModelLumpName(const char *base, const char *kind)
{
    return std::string(base) + kind;
}

// States naming a frame of this model by name get its number; every name
// the model lacks is printed and the count stops the program.
void FindModelFrameNames(md2_model_c *md, int model_num, const char *base)
{
    I_Printf("Finding frame names for model '%sMD2'...\n", base);
    int missing = 0;
    for (int i = 1; i < num_states; i++)
    {
        state_s *st = &states[i];
        if (st->sprite != model_num)
            continue;
        if ((st->flags & (STATEF_MODEL | STATEF_NAMED_FRAME)) != (STATEF_MODEL | STATEF_NAMED_FRAME))
            continue;
        SYS_ASSERT(st->model_frame);
        const int index = MD2_FindFrame(md, st->model_frame);
        if (index >= 0)
        {
            st->frame = (int16_t)index;
            st->flags &= ~STATEF_NAMED_FRAME;
        }
        else
        {
            I_Printf("-- no such frame '%s'\n", st->model_frame);
            missing++;
        }
    }
    if (missing > 0)
        I_Error("Failed to find %d frames for model '%sMDx' (see KRAG2.LOG)\n", missing, base);
}

void LoadMD5(modeldef_c *def, const char *base)
{
    std::unique_ptr<plib::sub_file_c> f(W_OpenLump(ModelLumpName(base, "MD5").c_str()));
    std::unique_ptr<unsigned char[]> text(f->LoadIntoMemory(0x7FFFFFFF));
    SYS_ASSERT(text && "modeltext");

    MD5model *parsed = md5_load((const char *)text.get());
    if (!parsed)
        I_Error("%s\n", md5_error_message());
    def->modeltype = MODEL_MD5_UNIFIED;
    def->md5.reset(md5_normalize_model(parsed));
    md5_free(parsed);
    if (!def->md5)
        I_Error("%s\n", md5_error_message());

    def->mesh_skins.clear();
    for (const MD5mesh &mesh : def->md5->meshes)
        def->mesh_skins.push_back(W_ImageLookup(mesh.shader, INS_Sprite, ILF_Null));
}

std::unique_ptr<modeldef_c> LoadModelFromLump(int model_num)
{
    const char *base = qsl_model_names[model_num].c_str();
    std::unique_ptr<modeldef_c> def(new modeldef_c(base));

    const std::string md3 = ModelLumpName(base, "MD3"), md2 = ModelLumpName(base, "MD2");
    int lump = W_CheckNumForName2(md3.c_str());
    bool is_md3 = lump >= 0;
    if (!is_md3)
        lump = W_CheckNumForName2(md2.c_str());
    if (lump < 0)
    {
        LoadMD5(def.get(), base);
        return def;
    }

    I_Debugf("Loading model from lump : %s\n", W_GetLumpName(lump));
    {
        std::unique_ptr<plib::sub_file_c> f(W_OpenLump(lump));
        def->md2.reset(is_md3 ? MD3_LoadModel(f.get(), W_GetLumpName(lump))
                              : MD2_LoadModel(f.get(), W_GetLumpName(lump)));
    }
    SYS_ASSERT(def->md2 && "def->model");
    def->modeltype = MODEL_MD2;

    char name[32];
    for (int i = 0; i < MODEL_SKINS; i++)
    {
        snprintf(name, sizeof(name), "%sSKN%d", base, i);
        def->skins[i].skin = W_ImageLookup(name, INS_Sprite, ILF_Null);
        snprintf(name, sizeof(name), "%sNRM%d", base, i);
        def->skins[i].norm = W_ImageLookup(name, INS_Sprite, ILF_Null);
        snprintf(name, sizeof(name), "%sSPC%d", base, i);
        def->skins[i].spec = W_ImageLookup(name, INS_Sprite, ILF_Null);
    }
    if (!def->skins[1].skin)
        I_Error("Missing model skin: %sSKN1\n", base);

    FindModelFrameNames(def->md2.get(), model_num, base);
    return def;
}
}  // namespace

modeldef_c *W_GetModel(int model_num)
{
    SYS_ASSERT(model_num > 0);
    SYS_ASSERT(model_num < nummodels);
    if (!models[model_num])
        models[model_num] = LoadModelFromLump(model_num);
    return models[model_num].get();
}

void W_PrecacheModels()
{
    if (nummodels <= 0)
        return;

    std::vector<bool> wanted(nummodels, false);
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        SYS_ASSERT(mo->state);
        const int num = mo->state->sprite;
        if ((mo->state->flags & STATEF_MODEL) && num > 0 && num < nummodels)
            wanted[num] = true;
    }
    // Weapon models are wanted whether or not anyone holds the weapon yet.
    for (int i = 1; i < num_states; i++)
    {
        const int num = states[i].sprite;
        if ((states[i].flags & (STATEF_WEAPON | STATEF_MODEL)) == (STATEF_WEAPON | STATEF_MODEL) &&
            num > 0 && num < nummodels)
            wanted[num] = true;
    }

    for (int num = 1; num < nummodels; num++)
    {
        if (!wanted[num])
            continue;
        I_Debugf("Precaching model: %s\n", qsl_model_names[num].c_str());
        modeldef_c *def = W_GetModel(num);
        for (const skindef_c &skin : def->skins)
            for (const image_c *image : { skin.skin, skin.norm, skin.spec })
                if (image)
                    W_ImagePreCache(image);
        for (const image_c *image : def->mesh_skins)
            if (image)
                W_ImagePreCache(image);
    }
}

namespace
{
// The frames and blend of a model state: from the previous state's frame
// to this one's over the state's tics, or this frame alone when there is
// no previous one.
void ModelFrames(const state_s *state, int last_frame, int tics_left, int *from, int *to,
                 float *lerp)
{
    *to = state->frame;
    if (last_frame < 0)
    {
        *from = state->frame;
        *lerp = 0;
        return;
    }
    SYS_ASSERT(state->tics > 1);
    *from = last_frame;
    float l = (state->tics - tics_left + N_GetInterpolater()) / (float)state->tics;
    *lerp = l < 0 ? 0 : (l > 1 ? 1 : l);
}

const skindef_c *SkinOf(const modeldef_c *def, int skin_num)
{
    const skindef_c *skin = &def->skins[(skin_num >= 0 && skin_num < MODEL_SKINS) ? skin_num : 1];
    if (def->modeltype == MODEL_MD2 && !skin->skin)
        I_Debugf("Render model: no skin %d\n", skin_num);
    return skin;
}
}  // namespace

void RGL_DrawModel(drawthing_s *dthing)
{
    mobj_s *mo = dthing->mo;
    modeldef_c *def = W_GetModel(mo->state->sprite);
    const skindef_c *skin = SkinOf(def, mo->model_skin);

    float z = dthing->mz;
    MIR_Height(z);
    if (mo->hyperflags & HF_HOVER)
        z += R_HoverOffset(mo);

    int from, to;
    float lerp;
    ModelFrames(mo->state, mo->model_last_frame, mo->tics, &from, &to, &lerp);

    if (def->modeltype == MODEL_MD2)
        MD2_RenderModel(def->md2.get(), skin, false, from, to, lerp, dthing->mx, dthing->my, z, mo,
                        mo->props ? mo->props : dthing->props, mo->info->model_scale,
                        mo->info->model_aspect, mo->info->model_bias);
    else
        MD5_RenderModel(def, mo->model_last_frame < 0 ? -1 : mo->model_last_anim,
                        mo->model_last_frame, mo->state->md5_anim, mo->state->frame, lerp,
                        dthing->mx, dthing->my, z, 1, 1, 1, mo);
}

void RGL_DrawWeaponModel(player_s *p)
{
    if (viewiszoomed || p->ready_wp < 0)
        return;
    pspdef_t *psp = &p->psprites[0];
    if (!psp->state || !(psp->state->flags & STATEF_MODEL))
        return;

    // The weapon is drawn over the world, so nothing of the world may hide
    // it; only a frame with a weapon model pays for the clear.
    glClear(GL_DEPTH_BUFFER_BIT);

    const playerweapon_t &pw = p->weapons[p->ready_wp];
    const weapondef_c *w = pw.info;
    modeldef_c *def = W_GetModel(psp->state->sprite);
    const skindef_c *skin = SkinOf(def, pw.model_skin);

    const plib::vec3_c P = plib::vec3_c(viewx, viewy, viewz) + viewright * (psp->sx * 0.125f) -
                           viewup * (psp->sy * 0.1f) + viewright * w->model_side +
                           viewforward * w->model_forward;

    int from, to;
    float lerp;
    ModelFrames(psp->state, p->weapon_last_frame, psp->tics, &from, &to, &lerp);

    if (def->modeltype == MODEL_MD2)
        MD2_RenderModel(def->md2.get(), skin, true, from, to, lerp, P.x, P.y, P.z, p->mo, view_props,
                        w->model_zaspect, w->model_aspect / w->model_zaspect, w->model_bias);
    else
    {
        // Both poses come from the animation of weapon sprite 0's state:
        // the previous frame blended into the current one.
        const int anim = psp->state->md5_anim;
        MD5_RenderModel(def, p->weapon_last_frame < 0 ? -1 : anim, p->weapon_last_frame, anim,
                        psp->state->frame, lerp, P.x, P.y, P.z, w->model_aspect, w->model_aspect,
                        w->model_zaspect, p->mo);
    }
}
