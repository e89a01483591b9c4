// The image records: the four namespace lists, lookup by name with its
// fallbacks, images made from lumps, definitions and replacements, the
// built-in dummies, animation cycles and the save-game names of images.
#include "src/render/w_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>

#include "plib/file.h"
#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "plib/image_tga.h"
#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/engine/m_misc.h"
#include "src/render/r_main.h"
#include "src/render/w_image_local.h"
#include "src/render/w_image_read.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"

// Builds and finds image records, which hold size, offsets, scale, opacity and source but no
// pixels. The creating functions read just enough of a lump or definition, make the record with
// NewImage and append it to a namespace list, where W_ImageLookup finds it by name; some lookups
// create the record on demand. W_InitImages has to run before lookups that may answer with the sky
// flat or the dummy sprite, which are null until then. W_AnimateImageSet links records into rings,
// and W_UpdateImageAnims steps them.
image_list_c real_graphics;
image_list_c real_textures;
image_list_c real_flats;
image_list_c real_sprites;

// Held outside the four lists: lookups return it for the sky's flat names, and
// W_ImageMakeSaveString recognises it by its address.
const image_c *skyflatimage = nullptr;

static const image_c *dummy_sprite = nullptr;
static const image_c *dummy_skin = nullptr;
static const image_c *dummy_hom[2] = {nullptr, nullptr};

int hq2x_scaling = 0;

image_c::image_c()
{
    strcpy(name, "_UNINIT_");
    memset(&source, 0, sizeof(source));
    // An image outside any cycle shows itself. The pointer refers to this very object, so a plain
    // copy of a record would still point at the original.
    anim.cur = this;
    anim.next = nullptr;
    anim.count = 0;
    // Speed 0 marks an image that belongs to no cycle; W_AnimateImageSet and AnimateList both rely
    // on it.
    anim.speed = 0;
}

void W_SetImageName(image_c *image, const char *name)
{
    strncpy(image->name, name, IMAGE_NAME_LIMIT);
    // strncpy adds no terminator when it cuts a name, so the last place is set by hand.
    image->name[IMAGE_NAME_LIMIT] = 0;
}

int W_MakeValidSize(int value)
{
    SYS_ASSERT(value > 0);
    // Finds the smallest power of two that is large enough: 100 gives 128, 128 stays 128, and
    // anything above 4096 is an error.
    for (int size = 1; size <= 4096; size *= 2)
        if (size >= value)
            return size;
    I_Error("Texture size (%d) too large !\n", value);
}

static void SetActualSize(image_c *image, int w, int h)
{
    image->actual_w = (uint16_t)w;
    image->actual_h = (uint16_t)h;
    // The total size is the power-of-two area around the picture: 320x200 gets 512x256.
    image->total_w = (uint16_t)W_MakeValidSize(w);
    image->total_h = (uint16_t)W_MakeValidSize(h);
}

int W_FlatSizeForLength(int length)
{
    // Each result is the side of a square. 4160 and 8192 count as 64x64 too, although they are
    // longer than its 4096 pixels; 0 means the length fits no flat.
    switch (length)
    {
    case 4096:
    case 4160:
    case 8192:
        return 64;
    case 16384:
        return 128;
    case 65536:
        return 256;
    case 262144:
        return 512;
    case 1048576:
        return 1024;
    default:
        return 0;
    }
}

// The index key of a name: upper case, cut to what an image name holds, so
// a longer wanted name finds the image it was cut to.
static std::string NameKey(const char *name)
{
    std::string key(name, strnlen(name, IMAGE_NAME_LIMIT));
    for (char &c : key)
        c = (char)toupper((unsigned char)c);
    return key;
}

void image_list_c::push_back(image_c *image)
{
    // Both containers must receive the image. The index key is taken from the name at this moment,
    // so a later renaming would leave the image filed under its old name.
    images.push_back(image);
    by_name[NameKey(image->name)].push_back(image);
}

void image_list_c::clear()
{
    // This only empties the lists; the records themselves stay alive in all_images.
    images.clear();
    by_name.clear();
}

image_c *image_list_c::Find(const char *name, bool users_first) const
{
    auto found = by_name.find(NameKey(name));
    if (found == by_name.end())
        return nullptr;
    // Never empty, since a key comes into being together with its first image. Images stand in the
    // order they were added, so the back is the newest.
    const std::vector<image_c *> &same = found->second;
    if (users_first)
        for (auto it = same.rbegin(); it != same.rend(); ++it)
            if ((*it)->source_type == IMSRC_User)
                return *it;
    return same.back();
}

// User images first, then every image; newest first in both passes.
static image_c *do_Lookup(const image_list_c &list, const char *name)
{
    return list.Find(name, true);
}

// Every image ever made: images live for the whole run, whichever lists
// hold them.
static std::vector<std::unique_ptr<image_c>> all_images;

static image_c *NewImage(const char *name, int source_type)
{
    // The record belongs to all_images, and no lookup finds it until the caller appends it to a
    // list.
    all_images.emplace_back(new image_c);
    image_c *image = all_images.back().get();
    W_SetImageName(image, name);
    image->source_type = source_type;
    return image;
}

static image_c *CreateDummy(const char *name, int fg, int bg)
{
    image_c *image = NewImage(name, IMSRC_Dummy);
    SetActualSize(image, 16, 16);
    image->source.dummy.fg = fg;
    image->source.dummy.bg = bg;
    // A transparent background makes the dummy masked, so what lies behind it shows through.
    image->opacity = (bg == TRANS_PIXEL) ? OPAC_Masked : OPAC_Solid;
    return image;
}

static image_c *AppendTo(image_list_c &list, image_c *image)
{
    list.push_back(image);
    return image;
}

static image_c *CreateFlat(const char *name, int lump)
{
    // The length alone decides whether a lump can be a flat; with any unlisted length nothing is
    // created.
    int side = W_FlatSizeForLength(W_LumpLength(lump));
    if (side == 0)
        return nullptr;

    image_c *image = NewImage(name, IMSRC_Flat);
    SetActualSize(image, side, side);
    image->opacity = OPAC_Solid;
    image->source.flat.lump = lump;
    image->source_palette = W_GetPaletteForLump(lump);
    return AppendTo(real_flats, image);
}

// What the first bytes of a graphic lump say about it.
struct graphic_header_s
{
    bool accepted = false;
    bool is_png = false;
    int width = 0, height = 0;
    int left = 0, top = 0;
    int opacity = OPAC_Unknown;
};

// A PNG, or a patch header within the limits whose column table fits the
// lump: nothing past the lump is read later for a header accepted here.
static graphic_header_s ReadGraphicHeader(int lump)
{
    graphic_header_s header;
    int length = W_LumpLength(lump);

    plib::file_c *f = W_OpenLump(lump);
    unsigned char buf[32];
    int got = std::min(length, (int)sizeof(buf));
    // After an incomplete read the buffer cannot be relied on, so both checks below are told that
    // it holds no bytes.
    if ((int)f->Read(buf, got) != got)
        got = 0;

    if (plib::PNG_IsDataPNG(buf, got))
    {
        // The header bytes read above moved the file position, and the PNG reader has to begin at
        // the start.
        f->Seek(0, plib::FS_SEEK_START);
        bool solid = false;
        // A lump that claims to be a PNG but cannot be scanned stops the program, whereas a lump
        // of no known kind is merely refused.
        if (!plib::PNG_GetInfo(f, &header.width, &header.height, &solid) || header.width < 1 ||
            header.height < 1)
            I_Error("Error scanning PNG image in '%s' lump\n", W_GetLumpName(lump));
        header.accepted = true;
        header.is_png = true;
        header.opacity = solid ? OPAC_Solid : OPAC_Unknown;
    }
    else if (W_PatchHeaderFits(buf, got < 8 ? got : length))
    {
        // A patch begins with four 16-bit little-endian values: width, height, left and top. When
        // fewer than 8 bytes were read, the check was given that count instead of the lump's
        // length.
        header.accepted = true;
        header.width = W_LumpLe16(buf);
        header.height = W_LumpLe16(buf + 2);
        header.left = W_LumpLe16(buf + 4);
        header.top = W_LumpLe16(buf + 6);
    }
    delete f;
    return header;
}

static void ReportRefusedGraphic(const char *name, int length)
{
    // The length changes only the wording of the warning; the lump has been refused either way.
    if (length == 4096 || length == 4160 || length == 8192)
        I_Warning("Graphic '%s' seems to be a flat.\n", name);
    else
        I_Warning("Graphic '%s' does not seem to be a graphic.\n", name);
}

static image_c *AddImageGraphic(const char *name, int source_type, int lump,
                                image_list_c &list, const image_c *replaces)
{
    graphic_header_s header = ReadGraphicHeader(lump);
    int length = W_LumpLength(lump);

    if (!header.accepted)
    {
        // A lump of exactly 64000 bytes without a known header is taken as a raw full screen, but
        // only for plain graphics, not for sprites or replacements.
        if (source_type == IMSRC_Graphic && length == 320 * 200)
        {
            image_c *image = NewImage(name, IMSRC_Raw320x200);
            SetActualSize(image, 320, 200);
            image->opacity = OPAC_Solid;
            image->source.flat.lump = lump;
            image->source_palette = W_GetPaletteForLump(lump);
            return AppendTo(list, image);
        }
        ReportRefusedGraphic(name, length);
        return nullptr;
    }

    image_c *image = NewImage(name, source_type);
    SetActualSize(image, header.width, header.height);
    image->offset_x = (int16_t)header.left;
    image->offset_y = (int16_t)header.top;
    image->opacity = header.opacity;
    image->source.graphic.lump = lump;
    image->source.graphic.is_png = header.is_png;
    image->source_palette = W_GetPaletteForLump(lump);

    if (replaces)
    {
        // The scale makes the replacement cover the same area as the old picture: 256 pixels
        // standing in for 64 get 0.25.
        image->scale_x = replaces->actual_w / (float)header.width;
        image->scale_y = replaces->actual_h / (float)header.height;
        // A PNG header yields no offsets here, so a sprite would lose its placement without the
        // old image's values.
        if (header.is_png && replaces->source_type == IMSRC_Sprite)
        {
            image->offset_x = replaces->offset_x;
            image->offset_y = replaces->offset_y;
        }
    }
    return AppendTo(list, image);
}

const image_c *W_ImageLookup(const char *name, int ns, int flags)
{
    // An empty name or one beginning with "-" means no image at all, so no dummy is made and no
    // warning given.
    if (!name || !name[0] || name[0] == '-')
        return nullptr;

    // Lump names have at most 8 characters, so a longer name can only be that of an existing
    // image.
    bool may_create = !(flags & ILF_NoNew) && strlen(name) <= 8;

    if (ns == INS_Flat)
    {
        if (strcasecmp(name, "F_SKY1") == 0 || strcasecmp(name, "F_SKY") == 0)
            return skyflatimage;
        if (image_c *image = do_Lookup(real_flats, name))
            return image;
        if (may_create)
        {
            int lump = W_CheckNumForName2(name);
            // A lump of that name may still be no flat, in which case the search goes on.
            if (lump >= 0)
                if (image_c *image = CreateFlat(name, lump))
                    return image;
        }
        if (!(flags & ILF_Exact))
            if (image_c *image = do_Lookup(real_textures, name))
                return image;
        if (flags & ILF_Null)
            return nullptr;
        // The dummy is filed under the missing name, so the next lookup finds it and the warning
        // appears once per name. With ILF_Null nothing is stored, and each later lookup searches
        // again.
        M_WarnError("Unknown flat found in level: '%s'\n", name);
        return AppendTo(real_flats, CreateDummy(name, 0x11AA11, 0x115511));
    }

    if (ns == INS_Texture)
    {
        static const char *const refused[] = {"AASTINKY", "AASHITTY", "BADPATCH", "ABADONE"};
        // These names give null even when the caller did not pass ILF_Null, so callers must be
        // ready for it.
        for (const char *bad : refused)
            if (strcasecmp(name, bad) == 0)
                return nullptr;
        if (image_c *image = do_Lookup(real_textures, name))
            return image;
        // Unlike flats and graphics, textures are not created from a lump on demand; the only
        // fallback is a flat of the same name.
        if (!(flags & ILF_Exact))
            if (image_c *image = do_Lookup(real_flats, name))
                return image;
        if (flags & ILF_Null)
            return nullptr;
        M_WarnError("Unknown texture found in level: '%s'\n", name);
        // Names that begin with SKY get a blue dummy instead of a brown one.
        bool sky = strncasecmp(name, "SKY", 3) == 0;
        return AppendTo(real_textures, sky ? CreateDummy(name, 0x0000AA, 0x55AADD)
                                           : CreateDummy(name, 0xAA5511, 0x663300));
    }

    if (ns == INS_Sprite)
    {
        if (image_c *image = do_Lookup(real_sprites, name))
            return image;
        // Missing sprites share one dummy and give no warning.
        return (flags & ILF_Null) ? nullptr : dummy_sprite;
    }

    // Any other namespace is handled as graphics.
    if (image_c *image = do_Lookup(real_graphics, name))
        return image;
    // Sprites may serve as graphics, except for fonts and for callers that want an exact match.
    if (!(flags & (ILF_Exact | ILF_Font)))
        if (image_c *image = do_Lookup(real_sprites, name))
            return image;
    if (may_create)
    {
        int lump = W_CheckNumForName_GFX(name);
        if (lump >= 0)
            if (image_c *image = AddImageGraphic(name, IMSRC_Graphic, lump, real_graphics, nullptr))
                return image;
    }
    if (flags & ILF_Null)
        return nullptr;
    M_WarnError("Unknown graphic: '%s'\n", name);
    return AppendTo(real_graphics,
                    CreateDummy(name, (flags & ILF_Font) ? 0xFFFFFF : 0xFF0000, TRANS_PIXEL));
}

void W_ImageGetSize(const image_c *image, float *w, float *h)
{
    *w = image ? image->actual_w * image->scale_x : 0;
    *h = image ? image->actual_h * image->scale_y : 0;
}

const char *W_ImageGetName(const image_c *image)
{
    return image->name;
}

void W_ImageCreateFlats(const int *lumps, int count)
{
    SYS_ASSERT(lumps);
    // Negative lump numbers are gaps in the array, and lumps of no flat size are skipped by
    // CreateFlat.
    for (int i = 0; i < count; i++)
        if (lumps[i] >= 0)
            CreateFlat(W_GetLumpName(lumps[i]), lumps[i]);
}

void W_ImageCreateTextures(texturedef_s *const *defs, int count)
{
    SYS_ASSERT(defs);
    for (int i = 0; i < count; i++)
    {
        texturedef_s *tdef = defs[i];
        if (!tdef)
            continue;
        image_c *image = NewImage(tdef->name, IMSRC_Texture);
        SetActualSize(image, tdef->width, tdef->height);
        // The definition's scale is in eighths: 8 gives 1.0 and 16 gives 0.5, drawing the texture
        // at half size. Zero means unset and leaves the record's scale alone.
        if (tdef->scale_x)
            image->scale_x = 8.0f / tdef->scale_x;
        if (tdef->scale_y)
            image->scale_y = 8.0f / tdef->scale_y;
        image->source.texture.tdef = tdef;
        image->source_palette = tdef->palette_lump;
        real_textures.push_back(image);
    }
}

image_c *W_ImageCreateSprite(const char *name, int lump, bool is_weapon)
{
    SYS_ASSERT(lump >= 0);
    image_c *image = AddImageGraphic(name, IMSRC_Sprite, lump, real_sprites, nullptr);
    if (!image)
        return nullptr;

    // Sprite offsets become the corner to draw from: weapons are placed on
    // the 320x200 screen, things on their foot point.
    if (is_weapon)
    {
        image->offset_x += 160 - image->actual_w / 2;
        image->offset_y += 168 - image->actual_h;
    }
    else
    {
        // A 40x56 picture with left 20 and top 56 ends up at 0, 0: centred on the foot point and
        // standing on it.
        image->offset_x -= image->actual_w / 2;
        image->offset_y -= image->actual_h;
    }
    return image;
}

static image_list_c &ListForNamespace(int belong)
{
    // The definition's namespace picks the list that W_ImageLookup will later search for it.
    switch (belong)
    {
    case INS_Graphic:
        return real_graphics;
    case INS_Texture:
        return real_textures;
    case INS_Flat:
        return real_flats;
    case INS_Sprite:
        return real_sprites;
    default:
        I_Error("INTERNAL ERROR: Bad belong value: %d\n", belong);
    }
}

static void AddImageUser(imagedef_c *def)
{
    int w = 0, h = 0;
    bool solid = false;

    switch (def->type)
    {
    case IMGDT_Colour:
        // A plain colour needs no picture data, so a small solid square is enough.
        w = h = 8;
        solid = true;
        break;
    case IMGDT_Builtin:
        w = h = 256;
        break;
    case IMGDT_File:
    case IMGDT_Lump:
    {
        const char *what = def->type == IMGDT_Lump ? "lump" : "file";
        plib::file_c *f = OpenUserFileOrLump(def);
        if (!f)
        {
            // A file that cannot be opened costs only this image, but one that opens and cannot be
            // scanned is fatal below.
            I_Warning("Unable to add image %s: %s\n", what, QSL_NameText(def->info));
            return;
        }
        bool got;
        // Any format other than JPEG or TGA is scanned as PNG.
        if (def->format == LIF_JPEG)
            got = plib::JPEG_GetInfo(f, &w, &h, &solid);
        else if (def->format == LIF_TGA)
            got = plib::TGA_GetInfo(f, &w, &h, &solid);
        else
            got = plib::PNG_GetInfo(f, &w, &h, &solid);
        // Closed before the result is checked, so both outcomes release the file.
        CloseUserFileOrLump(def, f);
        if (!got || w < 1 || h < 1)
            I_Error("Error occurred scanning image: %s\n", QSL_NameText(def->info));
        I_Debugf("GETINFO [%s] : size %dx%d\n", QSL_NameText(def->name), w, h);
        break;
    }
    default:
        I_Error("AddImageUser: Coding error, unknown type %d\n", def->type);
    }

    char name[IMAGE_NAME_LIMIT + 1];
    strncpy(name, QSL_NameText(def->name), IMAGE_NAME_LIMIT);
    name[IMAGE_NAME_LIMIT] = 0;
    // Spaces become underscores in the stored name, so a lookup has to use the underscore form.
    for (char *c = name; *c; c++)
        if (*c == ' ')
            *c = '_';

    image_list_c &list = ListForNamespace(def->belong);

    image_c *image = NewImage(name, IMSRC_User);
    SetActualSize(image, w, h);
    image->opacity = solid ? OPAC_Solid : OPAC_Unknown;
    image->offset_x = (int16_t)def->x_offset;
    image->offset_y = (int16_t)def->y_offset;
    image->scale_y = def->scale;
    // The aspect stretches the width only: scale 2 with aspect 1.2 draws 2.4 times as wide and
    // twice as high.
    image->scale_x = def->scale * def->aspect;
    image->source.user.def = def;

    // A crosshair is centred on the view, 32 units above the status bar.
    if ((def->special & IMGSP_Crosshair) && def->scale != 0)
    {
        // The offset is in the image's own pixels, hence the division by the scale. A 16 pixel
        // high crosshair moves by 0.5 * 184 - 32 = 60 at scale 1, and by (0.5 * 168 - 32) / 2 = 26
        // at scale 2.
        float dy = (0.5f * (200 - image->actual_h * def->scale) - 32) / def->scale;
        image->offset_y = (int16_t)(image->offset_y + (int)dy);
    }
    list.push_back(image);
}

void W_ImageCreateUser()
{
    int count = imagedefs.GetSize();
    // Definitions are added in order, so of two with the same name and namespace the later one is
    // found first.
    for (int i = 0; i < count; i++)
    {
        if (imagedefs[i])
            AddImageUser(imagedefs[i]);
        E_LocalProgress(i + 1, count);
    }
}

std::vector<image_c *> W_ImageGetUserSprites()
{
    std::vector<image_c *> user;
    for (image_c *image : real_sprites)
        if (image->source_type == IMSRC_User)
            user.push_back(image);
    // Sorted by name with case counting; the order among sprites of equal name is not fixed.
    std::sort(user.begin(), user.end(),
              [](const image_c *a, const image_c *b) { return strcmp(a->name, b->name) < 0; });
    return user;
}

// The newest image of that name in the list, unless it is a user image:
// definitions are never replaced by lumps.
static image_c *NewestReplaceable(const image_list_c &list, const char *name)
{
    image_c *image = list.Find(name, false);
    return (image && image->source_type != IMSRC_User) ? image : nullptr;
}

const image_c *W_ImageAddTX(int lump, const char *name, bool hires)
{
    // Without hires the lump simply becomes one more texture, at its own size and scale.
    if (!hires)
        return AddImageGraphic(name, IMSRC_TX_HI, lump, real_textures, nullptr);

    // The first list with a replaceable image of that name wins, and the new image joins that same
    // list, where being newest puts it ahead of the old one.
    image_list_c *lists[] = {&real_textures, &real_flats, &real_sprites};
    for (image_list_c *list : lists)
        if (image_c *old = NewestReplaceable(*list, name))
            return AddImageGraphic(name, IMSRC_TX_HI, lump, *list, old);

    // Graphics go through the full lookup because they may not have been created yet. ILF_Null
    // avoids a dummy, and ILF_Exact avoids a sprite that happens to share the name.
    const image_c *old = W_ImageLookup(name, INS_Graphic, ILF_Null | ILF_Exact);
    if (old && old->source_type != IMSRC_User)
        return AddImageGraphic(name, IMSRC_TX_HI, lump, real_graphics, old);

    I_Warning("HIRES replacement '%s' has no counterpart.\n", name);
    return AddImageGraphic(name, IMSRC_TX_HI, lump, real_textures, nullptr);
}

bool W_InitImages()
{
    // When both switches are given the negative one wins; with neither, the current setting stays.
    if (M_CheckParm("-nosmoothing"))
        var_smoothing = 0;
    else if (M_CheckParm("-smoothing"))
        var_smoothing = 1;

    if (M_CheckParm("-nomipmap"))
        var_mipmapping = 0;
    else if (M_CheckParm("-mipmap"))
        var_mipmapping = 1;
    else if (M_CheckParm("-trilinear"))
        var_mipmapping = 2;

    M_CheckBooleanParm("dither", &var_dither, false);

    // The dummies are made once, so calling this again only re-reads the options.
    if (dummy_sprite)
        return true;
    image_c *sprite = CreateDummy("DUMMY_SPRITE", 0xFFFF00, TRANS_PIXEL);
    sprite->scale_x = sprite->scale_y = 3.0f;
    dummy_sprite = sprite;
    dummy_skin = CreateDummy("DUMMY_SKIN", 0xFF77FF, 0x993399);
    skyflatimage = CreateDummy("DUMMY_SKY", 0x0000AA, 0x55AADD);
    dummy_hom[0] = CreateDummy("DUMMY_HOM1", 0xFF3333, 0x000000);
    dummy_hom[1] = CreateDummy("DUMMY_HOM2", 0x000000, 0xFF3333);
    return true;
}

const image_c *W_ImageForDummySprite()
{
    return dummy_sprite;
}

const image_c *W_ImageForDummySkin()
{
    return dummy_skin;
}

const image_c *W_ImageForHOMDetect(int frame)
{
    // The two dummies swap their colours and alternate every 16 frames: 0 to 15 show the first, 16
    // to 31 the second.
    return dummy_hom[(frame & 0x10) ? 1 : 0];
}

void W_ImageMakeSaveString(const image_c *image, char *type, char *name_out)
{
    // Tested before the source type, because the built-in sky is itself a dummy and would
    // otherwise be saved as 'd'.
    if (image == skyflatimage)
    {
        *type = 'K';
        strcpy(name_out, "F_SKY1");
        return;
    }

    switch (image->source_type)
    {
    case IMSRC_Graphic:
    case IMSRC_Raw320x200:
        *type = 'P';
        break;
    case IMSRC_Sprite:
        *type = 'S';
        break;
    case IMSRC_Texture:
    case IMSRC_TX_HI:
        *type = 'T';
        break;
    case IMSRC_Flat:
        *type = 'F';
        break;
    case IMSRC_User:
    {
        // Indexed by the definition's namespace value, so this order must match the INS_
        // numbering.
        static const char letters[] = {'P', 'T', 'F', 'S'};
        int belong = image->source.user.def->belong;
        SYS_ASSERT(belong >= 0 && belong < 4);
        *type = letters[belong];
        break;
    }
    case IMSRC_Dummy:
        *type = 'd';
        break;
    default:
        I_Error("W_ImageMakeSaveString: bad type %d\n", image->source_type);
    }
    // The caller's buffer must hold IMAGE_NAME_LIMIT characters and the terminator.
    strcpy(name_out, image->name);
}

const image_c *W_ImageParseSaveString(char type, const char *name)
{
    switch (type)
    {
    // The lookups pass no flags, so an image that no longer exists comes back as a dummy of its
    // kind, not as null.
    case 'F':
        return W_ImageLookup(name, INS_Flat, 0);
    case 'K':
        return skyflatimage;
    case 'P':
        return W_ImageLookup(name, INS_Graphic, 0);
    case 'S':
        return W_ImageLookup(name, INS_Sprite, 0);
    case 'T':
        return W_ImageLookup(name, INS_Texture, 0);
    case 'd':
        if (strcmp(name, "DUMMY__2") == 0)
            return skyflatimage;
        // Other dummies are looked up as textures, which makes a new one when the name is still
        // unknown.
        return W_ImageLookup(name, INS_Texture, 0);
    default:
        I_Warning("W_ImageParseSaveString: unknown type '%c'\n", type);
        return W_ImageLookup(name, INS_Texture, 0);
    }
}

void W_AnimateImageSet(const image_c **images, int count, int speed)
{
    SYS_ASSERT(images);
    SYS_ASSERT(speed > 0);

    // Compacts the caller's array in place, dropping nulls and images that already run in a cycle,
    // so an image keeps the first cycle it was given.
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (images[i] && images[i]->anim.speed == 0)
            images[kept++] = images[i];
    // A single image has nothing to change to. It keeps speed 0 and can still join another cycle.
    if (kept < 2)
        return;

    for (int k = 0; k < kept; k++)
    {
        image_c *image = const_cast<image_c *>(images[k]);
        // The modulo closes the ring: with three images the order is 0, 1, 2 and back to 0.
        image->anim.next = images[(k + 1) % kept];
        // The fields hold 16 bits; without the limit a speed of 65536 would be stored as 0, which
        // means not animated.
        image->anim.count = image->anim.speed = (uint16_t)std::min(speed, 0xFFFF);
    }
}

static void AnimateList(const image_list_c &list)
{
    for (image_c *image : list)
    {
        if (image->anim.speed == 0)
            continue;
        SYS_ASSERT(image->anim.count > 0);
        if (--image->anim.count == 0 && image->anim.cur->anim.next)
        {
            // Each image walks the ring from its own place, so in a cycle A, B, C image A shows B
            // while B shows C. With speed 8 the picture changes on every eighth call.
            image->anim.cur = image->anim.cur->anim.next;
            image->anim.count = image->anim.speed;
        }
    }
}

void W_UpdateImageAnims()
{
    // Speeds are counted in calls of this function. Sprites are left out, so a cycle among them
    // would not advance.
    AnimateList(real_graphics);
    AnimateList(real_textures);
    AnimateList(real_flats);
}
