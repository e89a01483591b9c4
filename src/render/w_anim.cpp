// Image cycles of the animation definitions: a list of names, or a range
// of flats or textures between a first and a last name as one WAD orders
// them.
#include "src/render/w_anim.h"

#include <vector>

#include "qsl/anims.h"
#include "src/system/i_system.h"
#include "src/render/w_image.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"

// Gathers the images each animation definition names and hands them to W_AnimateImageSet, which
// links them into a cycle. W_InitPicAnims sends each definition to the function for its type; a
// list of names goes through AnimateNamed, while flats and textures without one are resolved as a
// range of positions. Lookups use ILF_Null, so a missing picture arrives as null and is dropped
// from the cycle instead of showing a dummy.
static void AnimateNamed(const animdef_c *def, int ns, int flags)
{
    int total = def->pics.GetSize();
    if (total < 2)
        return;
    std::vector<const image_c *> images;
    for (int i = 0; i < total; i++)
        images.push_back(W_ImageLookup(def->pics[i], ns, flags));
    W_AnimateImageSet(images.data(), (int)images.size(), def->speed);
}

void R_AddFlatAnim(const animdef_c *def)
{
    if (def->pics.GetSize() > 0)
    {
        AnimateNamed(def, INS_Flat, ILF_Null | ILF_Exact);
        return;
    }

    // A range whose first or last name is not a known lump is skipped silently; the warning below
    // is for names that exist but form no sequence.
    if (W_CheckNumForName2(def->startname) == -1 || W_CheckNumForName2(def->endname) == -1)
        return;

    int s, e;
    int file = W_FindFlatSequence(def->startname, def->endname, &s, &e);
    if (file == -1)
    {
        I_Warning("Missing flat animation: %s-%s not in any wad.\n", def->startname, def->endname);
        return;
    }

    plib::u32array_c &list = W_GetListLumps(file, LMPLST_Flats);
    SYS_ASSERT(s <= e);
    SYS_ASSERT(e < list.GetSize());

    std::vector<const image_c *> images;
    // Both ends belong to the cycle. Each position is turned back into a name, so the image shown
    // is the newest of that name, not necessarily this file's.
    for (int i = s; i <= e; i++)
        images.push_back(W_ImageLookup(W_GetLumpName((int)list[i]), INS_Flat,
                                       ILF_Null | ILF_Exact | ILF_NoNew));
    W_AnimateImageSet(images.data(), (int)images.size(), def->speed);
}

void R_AddTextureAnim(const animdef_c *def)
{
    if (def->pics.GetSize() > 0)
    {
        AnimateNamed(def, INS_Texture, ILF_Null | ILF_Exact);
        return;
    }

    int s, e;
    int set = W_FindTextureSequence(def->startname, def->endname, &s, &e);
    if (set == -1)
        return;
    SYS_ASSERT(s <= e);

    std::vector<const image_c *> images;
    for (int i = s; i <= e; i++)
        images.push_back(W_ImageLookup(W_TextureNameInSet(set, i), INS_Texture,
                                       ILF_Null | ILF_Exact | ILF_NoNew));
    W_AnimateImageSet(images.data(), (int)images.size(), def->speed);
}

void R_AddGraphicAnim(const animdef_c *def)
{
    // Graphics have no range form, so a list of names is required.
    SYS_ASSERT(def->pics.GetSize() != 0);
    AnimateNamed(def, INS_Graphic, ILF_Null | ILF_Exact);
}

void W_InitPicAnims()
{
    // Going backwards works because W_AnimateImageSet passes over images that already have a
    // speed.
    for (int i = animdefs.GetSize() - 1; i >= 0; i--)
    {
        const animdef_c *def = animdefs[i];
        SYS_ASSERT(def);
        switch (def->type)
        {
        case ANIM_Flat:
            R_AddFlatAnim(def);
            break;
        case ANIM_Texture:
            R_AddTextureAnim(def);
            break;
        case ANIM_Graphic:
            R_AddGraphicAnim(def);
            break;
        }
    }
}
