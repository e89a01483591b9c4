// Precaching at level start: the GL textures of every image the level's
// surfaces use, of the sprites its things and the weapons show, and the
// models they show with their skins are built before the first frame, so
// the first look around does not stall.
#include <algorithm>
#include <vector>

#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_model.h"
#include "src/render/r_texgl.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"

#include "qsl/states.h"

void W_PrecacheTextures()
{
    std::vector<const image_c *> images;
    images.reserve(3 * numsides + 2 * numsectors + 1);
    images.push_back(sky_image);
    for (int i = 0; i < numsides; i++)
        for (const surface_s *surf : { &sides[i].top, &sides[i].middle, &sides[i].bottom })
            if (surf->image)
                images.push_back(surf->image);
    for (int i = 0; i < numsectors; i++)
        for (const surface_s *surf : { &sectors[i].floor, &sectors[i].ceil })
            if (surf->image)
                images.push_back(surf->image);
    SYS_ASSERT((int)images.size() <= 3 * numsides + 2 * numsectors + 1);

    // Repeats end up side by side and are built once.
    std::sort(images.begin(), images.end());
    for (size_t i = 0; i < images.size(); i++)
    {
        if (i > 0 && images[i] == images[i - 1])
            continue;
        if (images[i] == skyflatimage || !images[i])
            continue;
        W_ImagePreCache(images[i]);
    }
}

void W_PrecacheSprites()
{
    SYS_ASSERT(numsprites > 1);
    std::vector<bool> in_use(numsprites, false);
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        SYS_ASSERT(mo->state);
        if (mo->state->sprite > 0 && mo->state->sprite < numsprites)
            in_use[mo->state->sprite] = true;
    }

    for (int i = 1; i < numsprites; i++)
    {
        const spritedef_c *def = sprites[i].get();
        if (!def || def->numframes == 0)
            continue;
        bool weapon = false;
        for (const spriteframe_c &frame : def->frames)
            weapon |= frame.is_weapon;
        if (!in_use[i] && !weapon)
            continue;

        I_Debugf("Precaching sprite: %s\n", def->name);
        const image_c *last = nullptr;
        for (const spriteframe_c &frame : def->frames)
        {
            if (!frame.finished)
                continue;
            for (const image_c *image : frame.images)
            {
                if (!image || image == last)
                    continue;
                W_ImagePreCache(image);
                last = image;
            }
        }
    }
}

void W_PrecacheLevel()
{
    if (r_precache_sprite.d)
        W_PrecacheSprites();
    if (r_precache_tex.d)
        W_PrecacheTextures();
    if (r_precache_model.d)
        W_PrecacheModels();
}
