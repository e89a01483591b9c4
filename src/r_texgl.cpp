// The texture cache: one GL texture per image and colourmap.
#include "src/r_texgl.h"

#include <algorithm>

#include "plib/image_data.h"
#include "src/i_system.h"
#include "src/r_glsetup.h"
#include "src/v_colour.h"
#include "src/w_image.h"
#include "src/w_image_read.h"

// Turns images into GL textures and remembers the results. W_ImageCache searches the image's own
// cache for a record of the wanted colourmap, adds one if there is none, and, when the record has
// no texture, reads the pixels, widens palette indices to RGBA and passes the block to
// R_UploadTexture. A new record goes into both this list and the image's cache, so
// W_DeleteAllImages can reset the texture numbers through one list and the next lookup sees it
// through the other.
std::vector<cached_image_s *> image_cache;

void W_DeleteAllImages()
{
    for (cached_image_s *rc : image_cache)
    {
        // Putting tex_id back to 0 makes W_ImageCache upload again. The record itself has to stay,
        // because the image's cache still points to it.
        if (rc->tex_id != 0)
        {
            glDeleteTextures(1, &rc->tex_id);
            rc->tex_id = 0;
        }
    }
}

// not built yet: the texture cache's full rules (hq2x, colourmap recolouring,
// source palettes, size limits, mipmaps); this stand-in converts the image
// through the main palette and uploads it unfiltered.
GLuint W_ImageCache(const image_c *image, bool anim, const colourmap_c *colourmap)
{
    // The frame is chosen before the lookup, so each animation frame has its own records and its
    // own opacity.
    if (anim && image->anim.cur)
        image = image->anim.cur;

    cached_image_s *rc = nullptr;
    for (cached_image_s *c : image->cache)
        if (c->colourmap == colourmap)
            rc = c;
    if (!rc)
    {
        rc = new cached_image_s{ const_cast<image_c *>(image), colourmap, 0 };
        image_cache.push_back(rc);
        image->cache.push_back(rc);
    }
    if (rc->tex_id != 0)
        return rc->tex_id;

    plib::image_data_c *block = ReadAsPlibBlock(image);
    if (block->bpp == 1)
    {
        // Only the used area is scanned; transparent padding around a solid picture must not make
        // it count as masked.
        bool masked = false;
        for (int y = 0; y < block->used_h && !masked; y++)
            for (int x = 0; x < block->used_w; x++)
                if (block->pixels[y * block->width + x] == TRANS_PIXEL)
                {
                    masked = true;
                    break;
                }
        if (image->opacity == OPAC_Unknown)
            image->opacity = masked ? OPAC_Masked : OPAC_Solid;

        plib::image_data_c *rgba = new plib::image_data_c(block->width, block->height, 4);
        rgba->used_w = block->used_w;
        rgba->used_h = block->used_h;
        // The padding is converted too, since the whole block is uploaded. Pixel 3, for example,
        // fills bytes 12 to 15.
        const int count = block->width * block->height;
        for (int i = 0; i < count; i++)
        {
            const int index = block->pixels[i];
            unsigned char *dest = rgba->pixels + i * 4;
            dest[0] = playpal_data[0][index][0];
            dest[1] = playpal_data[0][index][1];
            dest[2] = playpal_data[0][index][2];
            dest[3] = index == TRANS_PIXEL ? 0 : 255;
        }
        delete block;
        block = rgba;
    }
    else if (image->opacity == OPAC_Unknown)
        image->opacity = block->bpp == 3 ? OPAC_Solid : OPAC_Complex;

    const bool clamp = image->source_type == IMSRC_Graphic ||
                       image->source_type == IMSRC_Raw320x200 ||
                       image->source_type == IMSRC_Sprite;
    rc->tex_id = R_UploadTexture(block, clamp ? UPL_Clamp : 0, 1 << 24);
    delete block;
    return rc->tex_id;
}

// not built yet: the upload's shrinking and mipmaps; the block goes up as it
// is, at most glmax_tex_size on a side by halving.
GLuint R_UploadTexture(plib::image_data_c *block, int flags, int)
{
    SYS_ASSERT(block->bpp == 3 || block->bpp == 4);
    int w = block->width, h = block->height;
    // Both sides halve together to keep the proportions: with a limit of 1024, 4096 by 512 ends as
    // 1024 by 128. A limit of 0 or less turns this off.
    while (glmax_tex_size > 0 && (w > glmax_tex_size || h > glmax_tex_size))
    {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (w != block->width || h != block->height)
        block->ShrinkMasked(w, h);

    GLuint id;
    // Rows are packed tightly. GL's default alignment of 4 would skew an RGB block 2 pixels wide,
    // whose rows are 6 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLint wrap = (flags & UPL_Clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    const GLint filter = (flags & UPL_Smooth) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete without this call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    const GLenum format = block->bpp == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, format, block->width, block->height, 0, format,
                 GL_UNSIGNED_BYTE, block->pixels);
    return id;
}
