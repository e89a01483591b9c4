// The texture cache and upload: building a texture per image and
// colourmap, the size and mipmap rules of uploading, recolouring for a
// colourmap, and dropping every texture when the GL context goes.
#include "src/render/r_texgl.h"

#include "src/render/r_bump.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <strings.h>

#include "plib/image_hq2x.h"
#include "qsl/colmaps.h"
#include "qsl/images.h"
#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/render/r_colormap.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_sky.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_image_read.h"
#include "src/engine/w_wad.h"

std::vector<cached_image_s *> image_cache;

// The records themselves, at addresses that never move; kept for the run.
static std::deque<cached_image_s> cache_records;

void W_DeleteAllImages()
{
    for (cached_image_s *rc : image_cache)
    {
        if (rc->tex_id != 0)
        {
            glDeleteTextures(1, &rc->tex_id);
            rc->tex_id = 0;
        }
    }
    DeleteSkyTextures();
    DeleteColourmapTextures();
    // The bump shader's program and default maps go with the context too;
    // its next use builds them again.
    bmap_shader.deinit();
}

static void UploadLevel(const plib::image_data_c *img, int level)
{
    GLint format = (img->bpp == 3) ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, level, format, img->width, img->height, 0, (GLenum)format,
                 GL_UNSIGNED_BYTE, img->pixels);
}

// Shrinks to the level's size, then makes the alpha all or nothing: at
// alternating thresholds, so thin masked detail survives from level to level.
static void ShrinkToLevel(plib::image_data_c *img, int w, int h, bool thresh, int level)
{
    if (img->width == w && img->height == h)
        return;
    img->ShrinkMasked(w, h);
    if (thresh)
        img->ThresholdAlpha((level & 1) ? 96 : 144);
}

GLuint R_UploadTexture(plib::image_data_c *img, int flags, int max_pix)
{
    SYS_ASSERT(img->bpp == 3 || img->bpp == 4);

    bool smooth = (flags & UPL_Smooth) != 0;
    bool thresh = (flags & UPL_Thresh) != 0;

    int new_w = img->width;
    int new_h = img->height;
    while (new_w > glmax_tex_size)
        new_w /= 2;
    while (new_h > glmax_tex_size)
        new_h /= 2;
    while (new_w * new_h > max_pix)
    {
        if (new_h >= new_w)
            new_h /= 2;
        else
            new_w /= 2;
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);

    GLint wrap = GL_REPEAT;
    if (flags & UPL_Clamp)
        wrap = r_dumbclamp.d ? GL_CLAMP : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);

    // Trilinear filtering would blend masked levels into a haze.
    int mip = std::clamp(var_mipmapping, 0, 2);
    if (thresh)
        mip = std::min(mip, 1);

    if (!(flags & UPL_MipMap))
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
        ShrinkToLevel(img, new_w, new_h, thresh, 0);
        UploadLevel(img, 0);
        return id;
    }

    static const GLint min_filters[3][2] = {
        { GL_NEAREST, GL_LINEAR },
        { GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST },
        { GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR },
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filters[mip][smooth ? 1 : 0]);

    for (int level = 0;; level++)
    {
        ShrinkToLevel(img, new_w, new_h, thresh, level);
        UploadLevel(img, level);

        if (var_mipmapping == 0 || (new_w == 1 && new_h == 1))
            break;
        new_w = std::max(1, new_w / 2);
        new_h = std::max(1, new_h / 2);
    }
    return id;
}

void R_PaletteRemapRGBA(plib::image_data_c *img, const unsigned char *new_pal,
                        const unsigned char *old_pal)
{
    SYS_ASSERT(img->bpp == 3 || img->bpp == 4);

    // The most recent colours and what they became: pictures repeat their
    // colours, and the search through the palette is the slow part.
    const int CACHE_SIZE = 16;
    struct
    {
        int from, to;
    } recent[CACHE_SIZE];
    int recent_count = 0;
    int recent_next = 0;

    int count = img->width * img->height;
    for (int i = 0; i < count; i++)
    {
        unsigned char *p = img->pixels + (size_t)i * img->bpp;
        if (img->bpp == 4 && p[3] == 0)
            continue;

        int colour = (p[0] << 16) | (p[1] << 8) | p[2];
        int result = -1;
        for (int k = 0; k < recent_count; k++)
        {
            if (recent[k].from == colour)
            {
                result = recent[k].to;
                break;
            }
        }

        if (result < 0)
        {
            int idx = V_FindColourIn(old_pal, p[0], p[1], p[2]);
            const unsigned char *o = old_pal + idx * 3;
            const unsigned char *n = new_pal + idx * 3;
            result = colour;
            if (o[0] != n[0] || o[1] != n[1] || o[2] != n[2])
                result = (n[0] << 16) | (n[1] << 8) | n[2];

            recent[recent_next].from = colour;
            recent[recent_next].to = result;
            recent_next = (recent_next + 1) % CACHE_SIZE;
            recent_count = std::min(recent_count + 1, CACHE_SIZE);
        }

        p[0] = (unsigned char)(result >> 16);
        p[1] = (unsigned char)(result >> 8);
        p[2] = (unsigned char)result;
    }
}

plib::image_data_c *R_PalettisedToRGB(const plib::image_data_c *src, const unsigned char *palette,
                                      int opacity)
{
    SYS_ASSERT(src->bpp == 1);

    int bpp = (opacity == OPAC_Solid) ? 3 : 4;
    auto *dest = new plib::image_data_c(src->width, src->height, bpp);
    dest->used_w = src->used_w;
    dest->used_h = src->used_h;

    int count = src->width * src->height;
    for (int i = 0; i < count; i++)
    {
        int index = src->pixels[i];
        unsigned char *p = dest->pixels + (size_t)i * bpp;
        if (index == TRANS_PIXEL)
        {
            p[0] = p[1] = p[2] = 0;
            if (bpp == 4)
                p[3] = 0;
            continue;
        }
        p[0] = palette[index * 3 + 0];
        p[1] = palette[index * 3 + 1];
        p[2] = palette[index * 3 + 2];
        if (bpp == 4)
            p[3] = 255;
    }
    return dest;
}

int R_DetermineOpacity(const plib::image_data_c *img)
{
    switch (img->bpp)
    {
    case 3:
        return OPAC_Solid;
    case 1:
        for (int y = 0; y < img->used_h; y++)
            for (int x = 0; x < img->used_w; x++)
                if (img->pixels[(size_t)y * img->width + x] == TRANS_PIXEL)
                    return OPAC_Masked;
        return OPAC_Solid;
    case 4:
    {
        bool clear = false;
        for (int y = 0; y < img->used_h; y++)
            for (int x = 0; x < img->used_w; x++)
            {
                int a = img->pixels[((size_t)y * img->width + x) * 4 + 3];
                if (a > 0 && a < 255)
                    return OPAC_Complex;
                clear = clear || (a == 0);
            }
        return clear ? OPAC_Masked : OPAC_Solid;
    }
    default:
        I_Error("R_DetermineOpacity: bad bpp %d\n", img->bpp);
    }
}

// The picture's row (or column) that padding row `i` repeats: those
// nearer the picture's end than the block's continue it from its start,
// those nearer the block's end (which the texture's wrap puts before the
// picture's start) lead into it with its last rows.
static int RepeatedIndex(int i, int used, int size)
{
    const int past_end = i - used, before_wrap = size - 1 - i;
    return past_end < before_wrap ? past_end % used : used - 1 - before_wrap % used;
}

// Fills a block's padding beyond its used area with the picture repeated,
// so that a texture GL repeats at the padded size holds, next to each edge
// of the picture, what follows that edge when the picture repeats at its
// own size: right of the picture its first columns and above it its bottom
// rows, and towards the block's far edges (which the wrap puts left of and
// below the picture) its last columns and its top rows. Filtering and
// mipmaps then see the picture's own neighbours across every seam.
static void RepeatIntoPadding(plib::image_data_c *img)
{
    const int w = img->width, h = img->height, uw = img->used_w, uh = img->used_h;
    const size_t bpp = img->bpp;
    if (uw < 1 || uh < 1 || uw > w || uh > h)
        return;
    for (int y = 0; y < uh; y++)
    {
        unsigned char *row = img->pixels + (size_t)y * w * bpp;
        for (int x = uw; x < w; x++)
            memcpy(row + x * bpp, row + RepeatedIndex(x, uw, w) * bpp, bpp);
    }
    for (int y = uh; y < h; y++)
        memcpy(img->pixels + (size_t)y * w * bpp,
               img->pixels + (size_t)RepeatedIndex(y, uh, h) * w * bpp, w * bpp);
}

static bool IsSkyName(const image_c *image)
{
    return strncasecmp(image->name, "SKY", 3) == 0;
}

// The namespace a user image's definition puts it in; -1 for other images.
static int UserNamespace(const image_c *image)
{
    return image->source_type == IMSRC_User ? image->source.user.def->belong : -1;
}

// Walls and floors: mipmapped and held to the detail level's pixel limit.
static bool IsSurface(const image_c *image)
{
    switch (image->source_type)
    {
    case IMSRC_Flat:
    case IMSRC_Texture:
    case IMSRC_TX_HI:
        return true;
    default:
        return UserNamespace(image) == INS_Texture || UserNamespace(image) == INS_Flat;
    }
}

static bool IsClamped(const image_c *image)
{
    switch (image->source_type)
    {
    case IMSRC_Graphic:
    case IMSRC_Raw320x200:
    case IMSRC_Sprite:
        return true;
    default:
        return UserNamespace(image) == INS_Graphic || UserNamespace(image) == INS_Sprite;
    }
}

static bool WantsHq2x(const image_c *image)
{
    switch (hq2x_scaling)
    {
    case 3:
        return true;
    case 2:
        if (image->source_type == IMSRC_Sprite)
            return true;
        // fall through
    case 1:
        return image->source_type == IMSRC_Graphic || image->source_type == IMSRC_Raw320x200;
    default:
        return false;
    }
}

// The palette of the WAD an image came from, from its palette lump; a lump
// too short to hold one is passed over for the main palette, with one
// warning per lump.
static const unsigned char *WadPalette(int lump, const void **cached)
{
    static std::set<int> warned;

    *cached = nullptr;
    if (W_LumpLength(lump) < 768)
    {
        if (warned.insert(lump).second)
            I_Warning("Palette lump %s is too short (%d bytes); the main palette is used.\n",
                      W_GetLumpName(lump), W_LumpLength(lump));
        return &playpal_data[0][0][0];
    }
    *cached = W_CacheLumpNum2(lump);
    return static_cast<const unsigned char *>(*cached);
}

static GLuint BuildTexture(const image_c *image, const colourmap_c *colourmap)
{
    bool sky = IsSkyName(image);
    bool clamp = IsClamped(image);
    bool mipmap = !sky && IsSurface(image);
    bool smooth = sky || var_smoothing != 0;
    int max_pix = 1 << 24;
    if (!sky && IsSurface(image))
        max_pix = 65536 << (2 * std::clamp(detail_level, 0, 2));

    if (image->source_type == IMSRC_User)
    {
        int special = image->source.user.def->special;
        if (special & IMGSP_Clamp)
            clamp = true;
        if (special & IMGSP_Mip)
            mipmap = true;
        else if (special & IMGSP_NoMip)
            mipmap = false;
        if (special & IMGSP_Smooth)
            smooth = true;
        else if (special & IMGSP_NoSmooth)
            smooth = false;
    }

    static unsigned char trans_pal[256 * 3];
    const unsigned char *main_pal = &playpal_data[0][0][0];
    const unsigned char *palette = main_pal;
    const void *palette_lump = nullptr;
    if (colourmap)
    {
        R_TranslatePalette(trans_pal, main_pal, colourmap);
        palette = trans_pal;
    }
    else if (image->source_palette >= 0)
        palette = WadPalette(image->source_palette, &palette_lump);

    plib::image_data_c *block = ReadAsPlibBlock(image);
    if (image->opacity == OPAC_Unknown)
        image->opacity = R_DetermineOpacity(block);
    // What GL repeats is tiled at the picture's own size (walls are drawn
    // a piece per repeat), before any scaling sees the padding; a sky is
    // drawn over its whole texture as it is.
    if (!clamp && !sky)
        RepeatIntoPadding(block);

    if (block->bpp == 1)
    {
        // Palette pictures take the colourmap through their palette.
        plib::image_data_c *rgb;
        if (WantsHq2x(image))
        {
            bool solid = (image->opacity == OPAC_Solid);
            plib::Hq2x::Setup(palette, solid ? -1 : TRANS_PIXEL);
            rgb = plib::Hq2x::Convert(block, solid, false);
        }
        else
            rgb = R_PalettisedToRGB(block, palette, image->opacity);
        delete block;
        block = rgb;
        // A whitening table only maps colours to colours; the text tint
        // needs grey, whatever the table held.
        if (colourmap && colourmap == font_whiten_map)
            block->Whiten();
    }
    else if (colourmap)
    {
        if (colourmap == font_whiten_map)
            block->Whiten();
        else
            R_PaletteRemapRGBA(block, trans_pal, main_pal);
    }

    int flags = (smooth ? UPL_Smooth : 0) | (clamp ? UPL_Clamp : 0) | (mipmap ? UPL_MipMap : 0) |
                (image->opacity == OPAC_Masked ? UPL_Thresh : 0);
    GLuint id = R_UploadTexture(block, flags, max_pix);

    delete block;
    if (palette_lump)
        W_DoneWithLump(palette_lump);
    return id;
}

GLuint W_ImageCache(const image_c *image, bool anim, const colourmap_c *colourmap)
{
    if (anim)
        image = image->anim.cur;

    cached_image_s *rc = nullptr;
    for (cached_image_s *c : image->cache)
    {
        if (c->colourmap == colourmap)
        {
            rc = c;
            break;
        }
    }
    if (!rc)
    {
        cache_records.push_back({ image, colourmap, 0 });
        rc = &cache_records.back();
        image_cache.push_back(rc);
        image->cache.push_back(rc);
    }

    SYS_ASSERT(rc->parent);
    if (rc->tex_id == 0)
        rc->tex_id = BuildTexture(rc->parent, colourmap);
    return rc->tex_id;
}

void W_ImagePreCache(const image_c *image)
{
    W_ImageCache(image, false, nullptr);

    // Both states of a switch are ready before the first press.
    const char *name = image->name;
    if (strlen(name) <= 3 || (strncasecmp(name, "SW1", 3) != 0 && strncasecmp(name, "SW2", 3) != 0))
        return;

    char other[IMAGE_NAME_LIMIT + 1];
    snprintf(other, sizeof(other), "%s", name);
    other[2] = (other[2] == '1') ? '2' : '1';

    const image_c *partner = W_ImageLookup(other, INS_Texture, ILF_Exact | ILF_Null);
    if (partner)
        W_ImageCache(partner, false, nullptr);
}
