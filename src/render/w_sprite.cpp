// Sprite frames and rotations: user sprite images, then the sprite lumps
// of each WAD from the newest; a frame is finished by the first WAD that
// gives it any picture, so older WADs never add to it.
#include "src/render/w_sprite.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"

std::vector<std::unique_ptr<spritedef_c>> sprites;
int numsprites = 0;

namespace
{
// The sprites that still lack frames while building, sorted by name.
std::vector<spritedef_c *> sprite_map;

// 'A'..'Z' are frames 0..25, '['..'_' 26..30; -1 for any other.
int FrameNumber(char c)
{
    if (c >= 'A' && c <= '_')
        return c - 'A';
    return -1;
}

// '0'..'9' are 0..9, 'A'..'G' 10..16; -1 for any other.
int RotationNumber(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'G')
        return c - 'A' + 10;
    return -1;
}

// The slot of a rotation in a frame of `rots` rotations; round the 16
// directions the extra rotations fall between the eight.
int SlotOf(int rots, int rot)
{
    if (rots == 1)
        return 0;
    if (rots == 8)
        return rot - 1;
    return rot <= 8 ? 2 * rot - 2 : 2 * rot - 17;
}

// A picture being installed, for the messages.
struct picture_s
{
    const char *name;    // the lump or image name
    bool is_lump;
};

// The frame a picture's frame character names; none (after any warning)
// when it is illegal, beyond the sprite's frames or already finished.
spriteframe_c *FrameFor(spritedef_c *def, const picture_s &pic, char frame_char)
{
    int frame = FrameNumber(frame_char);
    if (frame < 0)
    {
        I_Warning("Sprite lump %s has illegal frame.\n", pic.name);
        return nullptr;
    }
    if (frame >= def->numframes || def->frames[frame].finished)
        return nullptr;
    return &def->frames[frame];
}

// The slot a picture of (frame, rotation) takes, growing the frame's
// rotations as the characters ask; -1 when it takes none (after any
// warning).
int ClaimSlot(spritedef_c *def, spriteframe_c *frame, const picture_s &pic, char frame_char,
              char rot_char)
{
    int rot = RotationNumber(rot_char);
    if (rot < 0)
    {
        I_Warning("Sprite lump %s has illegal rotation.\n", pic.name);
        return -1;
    }

    int wanted = rot == 0 ? 1 : (rot <= 8 ? 8 : 16);
    switch (frame->rots)
    {
    case 0:
        frame->rots = wanted;
        break;
    case 1:
        // The single picture so far stays in slot 0.
        if (wanted > 1)
            frame->rots = wanted;
        break;
    case 8:
        if (rot == 0)
            return -1;
        if (wanted == 16)
        {
            for (int s = 7; s >= 1; s--)
            {
                frame->images[2 * s] = frame->images[s];
                frame->flip[2 * s] = frame->flip[s];
                frame->images[s] = nullptr;
                frame->flip[s] = 0;
            }
            frame->rots = 16;
        }
        break;
    case 16:
        if (rot == 0)
            return -1;
        break;
    default:
        I_Error("INTERNAL ERROR: frame->rots = %d\n", frame->rots);
    }

    int slot = SlotOf(frame->rots, rot);
    if (frame->images[slot])
    {
        if (pic.is_lump)
            I_Warning("Sprite %s has two lumps mapped to it (frame %c).\n", def->name, frame_char);
        else
            I_Warning("Sprite %s has two images mapped to it (frame %c)\n", def->name, frame_char);
        return -1;
    }
    return slot;
}

// Installs one picture named by its frame and rotation characters; the
// image is made on first need, so a lump that fills no slot makes none.
template <class make_f>
void Install(spritedef_c *def, const picture_s &pic, char frame_char, char rot_char, bool flip,
             const image_c **image, make_f make)
{
    spriteframe_c *frame = FrameFor(def, pic, frame_char);
    if (!frame)
        return;
    int slot = ClaimSlot(def, frame, pic, frame_char, rot_char);
    if (slot < 0)
        return;
    if (!*image)
        *image = make(frame->is_weapon);
    if (!*image)
        return;
    frame->images[slot] = *image;
    frame->flip[slot] = flip ? 1 : 0;
}

// Walks a list of pictures sorted by name in step with sprite_map; `name`
// gives a picture's name, `make` its image for a weapon frame or not.
template <class name_f, class make_f>
void WalkPictures(int count, name_f name_of, make_f make, bool is_lump, const char *bad_length,
                  int progress_base, int progress_total)
{
    size_t s = 0;
    for (int i = 0; i < count && s < sprite_map.size();)
    {
        E_LocalProgress(progress_base + i * 100 / count, progress_total);
        const char *name = name_of(i);
        size_t len = strlen(name);
        // A model skin is no sprite frame.
        if (len >= 7 && strncmp(name + 4, "SKN", 3) == 0)
        {
            i++;
            continue;
        }

        spritedef_c *def = sprite_map[s];
        int cmp = strncmp(def->name, name, 4);
        if (cmp < 0)
        {
            s++;
            continue;
        }
        if (cmp > 0)
        {
            i++;
            continue;
        }

        if (len != 6 && len != 8)
            I_Warning(bad_length, name);
        else
        {
            picture_s pic = {name, is_lump};
            const image_c *image = nullptr;
            auto make_this = [&](bool is_weapon) { return make(i, is_weapon); };
            Install(def, pic, name[4], name[5], false, &image, make_this);
            if (len == 8)
                Install(def, pic, name[6], name[7], true, &image, make_this);
        }
        i++;
    }
}

int ImageCount(const spriteframe_c &frame)
{
    int count = 0;
    for (const image_c *image : frame.images)
        count += image != nullptr;
    return count;
}

// After one WAD: every frame it or the user images began is finished, and
// sprites with every frame finished need nothing from older WADs.
void FinishFrames()
{
    std::vector<spritedef_c *> still;
    for (spritedef_c *def : sprite_map)
    {
        bool all = true;
        for (int f = 0; f < def->numframes; f++)
        {
            spriteframe_c &frame = def->frames[f];
            if (!frame.finished && frame.rots > 0 && ImageCount(frame) > 0)
            {
                frame.finished = true;
                int have = ImageCount(frame);
                if (have < frame.rots)
                    I_Warning("Sprite %s:%c is missing rotations (%d of %d).\n", def->name, 'A' + f,
                              frame.rots - have, frame.rots);
            }
            all = all && frame.finished;
        }
        if (!all)
            still.push_back(def);
    }
    sprite_map.swap(still);
}

void MakeSpriteDefs()
{
    sprites.clear();
    numsprites = (int)qsl_sprite_names.size();
    sprites.resize(numsprites);
    for (int i = 1; i < numsprites; i++)
    {
        SYS_ASSERT(qsl_sprite_names[i].size() == 4);
        sprites[i] = std::make_unique<spritedef_c>();
        memcpy(sprites[i]->name, qsl_sprite_names[i].c_str(), 4);
    }

    for (int i = 1; i < num_states; i++)
    {
        const state_s &st = states[i];
        if ((st.flags & STATEF_MODEL) || st.sprite <= 0 || st.sprite >= numsprites || st.frame < 0)
            continue;
        spritedef_c *def = sprites[st.sprite].get();
        def->numframes = std::max(def->numframes, st.frame + 1);
    }
    for (int i = 1; i < numsprites; i++)
    {
        SYS_ASSERT(sprites[i]->numframes > 0);
        sprites[i]->frames.assign(sprites[i]->numframes, spriteframe_c());
    }
    for (int i = 1; i < num_states; i++)
    {
        const state_s &st = states[i];
        if ((st.flags & STATEF_MODEL) || !(st.flags & STATEF_WEAPON) || st.sprite <= 0 ||
            st.sprite >= numsprites || st.frame < 0)
            continue;
        sprites[st.sprite]->frames[st.frame].is_weapon = true;
    }
}
}

void W_InitSprites()
{
    if (qsl_sprite_names.size() < 2)
        I_Error("Missing sprite definitions !!\n");
    I_Printf("W_InitSprites: Finding sprite patches\n");

    MakeSpriteDefs();

    sprite_map.clear();
    for (int i = 1; i < numsprites; i++)
        sprite_map.push_back(sprites[i].get());
    std::sort(sprite_map.begin(), sprite_map.end(),
              [](const spritedef_c *a, const spritedef_c *b) { return strcmp(a->name, b->name) < 0; });

    int files = W_GetNumFiles();
    int total = 100 * (files + 1);

    std::vector<image_c *> user = W_ImageGetUserSprites();
    WalkPictures(
        (int)user.size(), [&](int i) { return user[i]->name; },
        [&](int i, bool) { return user[i]; }, false,
        "Sprite name %s (IMAGES.QSL) has illegal length.\n", 0, total);

    for (int k = 1, file = files - 1; file >= 0; file--, k++)
    {
        plib::u32array_c &lumps = W_GetListLumps(file, LMPLST_Sprites);
        WalkPictures(
            lumps.GetSize(), [&](int i) { return W_GetLumpName((int)lumps[i]); },
            [&](int i, bool is_weapon) {
                return W_ImageCreateSprite(W_GetLumpName((int)lumps[i]), (int)lumps[i], is_weapon);
            },
            true, "Sprite name %s has illegal length.\n", 100 * k, total);
        FinishFrames();
    }

    for (int i = 1; i < numsprites; i++)
    {
        spritedef_c *def = sprites[i].get();
        int missing = 0;
        for (int f = 0; f < def->numframes; f++)
            if (!def->frames[f].finished)
            {
                I_Debugf("Frame %d/%d is not finished\n", f + 1, def->numframes);
                missing++;
            }
        if (missing == def->numframes)
        {
            def->frames.clear();
            def->numframes = 0;
        }
        else if (missing > 0)
            I_Warning("Missing %d frames in sprite: %s\n", missing, def->name);
    }
    sprite_map.clear();
}

const spriteframe_c *W_GetSpriteFrame(int spr_num, int framenum)
{
    SYS_ASSERT(spr_num > 0);
    SYS_ASSERT(spr_num < numsprites);
    SYS_ASSERT(framenum >= 0);

    spritedef_c *def = sprites[spr_num].get();
    if (framenum >= def->numframes || !def->frames[framenum].finished)
        return nullptr;
    return &def->frames[framenum];
}

bool W_CheckSpritesExist(const std::vector<state_range_t> &ranges)
{
    for (const state_range_t &range : ranges)
        for (int i = range.first; i >= 1 && i <= range.last && i < num_states; i++)
        {
            const state_s &st = states[i];
            if ((st.flags & STATEF_MODEL) || st.sprite <= 0 || st.sprite >= numsprites)
                continue;
            if (sprites[st.sprite]->numframes > 0)
                return true;
            break;
        }
    return false;
}
