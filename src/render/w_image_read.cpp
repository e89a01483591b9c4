// The pixels of an image as a block, by its source. Lump data is checked
// against the lump's length before it is read: patch headers, column
// tables and column offsets, and posts end where the lump ends.
#include "src/render/w_image_read.h"

#include <algorithm>
#include <cstring>

#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "plib/image_tga.h"
#include "qsl/images.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_image_local.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"

namespace
{
// The "?" glyph of the dummies, top row first, leftmost pixel in bit 15.
const uint16_t dummy_graphic[16] = {
    0x0000, 0x0FF0, 0x1FF8, 0x3C1C, 0x181C, 0x0038, 0x0070, 0x00E0,
    0x01C0, 0x0380, 0x0380, 0x0000, 0x0000, 0x0380, 0x0380, 0x0000,
};

// A source pixel of the transparent index would read as a hole.
unsigned char Opaque(unsigned char pixel)
{
    // Index 247 doubles as the hole marker, so a source pixel that really has that index is stored
    // as the palette's black instead.
    return pixel == TRANS_PIXEL ? (unsigned char)pal_black : pixel;
}

plib::image_data_c *NewPaletteBlock(const image_c *image, unsigned char fill)
{
    // The sides are at least 1, so an image whose total size is still zero gets a one-pixel block
    // rather than an empty one. The used size records the real picture inside the rounded-up
    // block; whatever lies beyond it keeps the fill value.
    auto *block = new plib::image_data_c(std::max<int>(image->total_w, 1),
                                         std::max<int>(image->total_h, 1), 1);
    block->used_w = (short)image->actual_w;
    block->used_h = (short)image->actual_h;
    block->Clear(fill);
    return block;
}

// A patch lump's width, after checking that it holds its header and its
// column table; 0 when it does not.
int PatchWidth(const unsigned char *data, int length)
{
    // Zero can stand for failure because an accepted header has a width of at least 1.
    return W_PatchHeaderFits(data, length) ? W_LumpLe16(data) : 0;
}

// Draws patch column `col` at block column x; its offset must lie inside
// the lump.
void DrawPatchColumn(const image_c *image, plib::image_data_c *block, const unsigned char *data,
                     int length, int col, int x, int y, const char *name)
{
    // The table starts at byte 8 with four bytes per column, so column 3 has its offset at byte
    // 20. The caller keeps col below the checked width, which keeps this read inside the lump; the
    // offset itself counts from the start of the lump.
    int offset = W_LumpLe32(data + 8 + col * 4);
    if (offset < 0 || offset >= length)
        I_Error("Bad image offset 0x%08x in image [%s]\n", offset, name);
    DrawColumnIntoPlibBlock(image, block, data + offset, data + length, x, y);
}

plib::image_data_c *ReadPatchAsBlock(const image_c *image)
{
    int lump = image->source.graphic.lump;

    // A PNG lump has no patch header or column table, so it leaves here before any of the patch
    // checks and comes back in the loader's own pixel format, not necessarily as palette indices.
    if (image->source.graphic.is_png)
    {
        plib::file_c *f = W_OpenLump(lump);
        plib::image_data_c *block = plib::PNG_Load(f, plib::IMG_LOAD_POW2);
        delete f;
        if (!block)
            I_Error("Error loading PNG image in lump: %s\n", W_GetLumpName(lump));
        return block;
    }

    // An image already known to be solid gets black wherever no post draws, so it can't gain
    // holes. Any other opacity, including unknown, keeps the gaps marked as transparent.
    plib::image_data_c *block =
        NewPaletteBlock(image, image->opacity == OPAC_Solid ? pal_black : TRANS_PIXEL);

    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
    int length = W_LumpLength(lump);
    int width = PatchWidth(data, length);
    if (width == 0)
        I_Error("Bad patch header in lump '%s' of image [%s]\n", W_GetLumpName(lump), image->name);
    // The block was sized from the image's stored dimensions while the loop runs over the lump's
    // width, so the two must agree. The height is read only after the header check has shown that
    // those bytes exist.
    SYS_ASSERT(width == image->actual_w && W_LumpLe16(data + 2) == image->actual_h);

    for (int x = 0; x < width; x++)
        DrawPatchColumn(image, block, data, length, x, x, 0, image->name);

    W_DoneWithLump(data);
    return block;
}

plib::image_data_c *ReadFlatAsBlock(const image_c *image)
{
    plib::image_data_c *block = NewPaletteBlock(image, (unsigned char)pal_black);

    int lump = image->source.flat.lump;
    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
    int w = image->actual_w;
    int h = image->actual_h;
    // The lump may be longer than the picture, in which case the extra bytes are ignored, but it
    // must hold at least w * h bytes for the row loop.
    SYS_ASSERT(W_LumpLength(lump) >= w * h);

    for (int j = 0; j < h; j++)
    {
        const unsigned char *src = data + j * w;
        // Block rows run from the bottom up while lump rows run from the top down. For a 320x200
        // picture in a 512x256 block, lump row 0 lands in block row 199, and rows 200 to 255 stay
        // black. The step between rows is the block's width, not the picture's.
        unsigned char *dest = block->pixels + (h - 1 - j) * block->width;
        for (int i = 0; i < w; i++)
            dest[i] = Opaque(src[i]);
    }
    W_DoneWithLump(data);
    return block;
}

plib::image_data_c *ReadTextureAsBlock(const image_c *image)
{
    const texturedef_s *tdef = image->source.texture.tdef;
    SYS_ASSERT(tdef);

    plib::image_data_c *block =
        NewPaletteBlock(image, image->opacity == OPAC_Solid ? pal_black : TRANS_PIXEL);

    // Patches are drawn in list order into the same block, so where two overlap the later one
    // wins, though its gaps leave the earlier pixels showing.
    for (int p = 0; p < tdef->patchcount; p++)
    {
        const texpatch_s &patch = tdef->patches[p];
        const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(patch.patch));
        int length = W_LumpLength(patch.patch);
        int width = PatchWidth(data, length);
        if (width == 0)
            I_Error("Bad patch header in lump '%s' of texture [%s]\n", W_GetLumpName(patch.patch),
                    tdef->name);

        // Only the columns inside the texture are visited. A 64 wide patch at origin -8 covers x 0
        // to 55, and the subtraction below makes patch column 8 the first one drawn.
        int x1 = std::max(patch.originx, 0);
        int x2 = std::min<int>(tdef->width, patch.originx + width);
        for (int x = x1; x < x2; x++)
            DrawPatchColumn(image, block, data, length, x - patch.originx, x, patch.originy,
                            tdef->name);

        W_DoneWithLump(data);
    }
    return block;
}

plib::image_data_c *ReadUserAsBlock(const image_c *image)
{
    imagedef_c *def = image->source.user.def;

    switch (def->type)
    {
    case IMGDT_Colour:
    case IMGDT_Builtin:
    {
        // A plain colour fills the whole block, padding included, as three bytes per pixel:
        // 0xFF8000 becomes 255, 128, 0.
        auto *block = new plib::image_data_c(std::max<int>(image->total_w, 1),
                                             std::max<int>(image->total_h, 1), 3);
        for (int i = 0; i < block->width * block->height; i++)
        {
            block->pixels[i * 3 + 0] = (unsigned char)(def->colour >> 16);
            block->pixels[i * 3 + 1] = (unsigned char)(def->colour >> 8);
            block->pixels[i * 3 + 2] = (unsigned char)def->colour;
        }
        return block;
    }
    case IMGDT_File:
    case IMGDT_Lump:
    {
        plib::file_c *f = OpenUserFileOrLump(def);
        if (!f)
            I_Error("Missing image file: %s\n", QSL_NameText(def->info));

        plib::image_data_c *block;
        if (def->format == LIF_JPEG)
            block = plib::JPEG_Load(f, plib::IMG_LOAD_POW2);
        else if (def->format == LIF_TGA)
            block = plib::TGA_Load(f, plib::IMG_LOAD_POW2);
        else
            block = plib::PNG_Load(f, plib::IMG_LOAD_POW2);
        // The file is closed before the result is tested, so both outcomes release it.
        CloseUserFileOrLump(def, f);
        if (!block)
            I_Error("Error occurred loading image file: %s\n", QSL_NameText(def->info));

        I_Debugf("CREATE IMAGE [%s] %dx%d < %dx%d opac=%d --> %p %dx%d bpp %d\n", image->name,
                 image->actual_w, image->actual_h, image->total_w, image->total_h, image->opacity,
                 (void *)block, block->width, block->height, block->bpp);

        if (def->fix_trans == FIXTRN_Blacken)
            R_BlackenClearAreas(block);

        // The file may have changed since its header was read.
        if (block->width != image->total_w || block->height != image->total_h)
            I_Error("Image file %s changed size since start-up\n", QSL_NameText(def->info));
        return block;
    }
    default:
        I_Error("ReadUserAsPlibBlock: Coding error, unknown type %d\n", def->type);
    }
}

plib::image_data_c *ReadDummyAsBlock(const image_c *image)
{
    // The glyph table fixes the size at 16 by 16, and the loops below index the block with that
    // constant.
    SYS_ASSERT(image->actual_w == 16 && image->actual_h == 16);
    SYS_ASSERT(image->total_w == 16 && image->total_h == 16);

    auto *block = new plib::image_data_c(16, 16, 4);
    int fg = image->source.dummy.fg;
    int bg = image->source.dummy.bg;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++)
        {
            unsigned char *p = block->pixels + (r * 16 + c) * 4;
            // Both axes are reversed: block row 0 is the bottom glyph row, and column 0 is bit 15.
            // Block row 14 reads 0x0FF0, which sets columns 4 to 11.
            bool set = (dummy_graphic[15 - r] >> (15 - c)) & 1;
            // The clear marker shares its number with the colour 0x0000F7, so that blue can't
            // serve as a background.
            if (!set && bg == TRANS_PIXEL)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            int colour = set ? fg : bg;
            p[0] = (unsigned char)(colour >> 16);
            p[1] = (unsigned char)(colour >> 8);
            p[2] = (unsigned char)colour;
            p[3] = 255;
        }
    return block;
}
}

void DrawColumnIntoPlibBlock(const image_c *image, plib::image_data_c *block,
                             const unsigned char *column, const unsigned char *end, int x, int y)
{
    SYS_ASSERT(column);
    int w = image->actual_w;
    int h = image->actual_h;
    // Columns outside the picture are dropped silently, so callers may pass any x. The block must
    // have one byte per pixel and be at least as large as the image's actual size.
    if (x < 0 || x >= w)
        return;

    // Each post: top delta (255 ends the column), length, an unused byte,
    // the pixels and another unused byte.
    while (column + 3 <= end && column[0] != 255)
    {
        // Each delta counts from the column's origin, not from the end of the previous post.
        int top = y + column[0];
        int length = column[1];
        const unsigned char *src = column + 3;
        bool runs_off = src + length > end;
        int count = runs_off ? (int)(end - src) : length;

        // Clipped at the top, a post still starts at its first byte.
        if (top < 0)
        {
            // With top at -3 and 10 pixels, 7 remain from row 0. A post wholly above the picture
            // ends with a negative count, and the loop below does nothing; the same happens to one
            // wholly below.
            count += top;
            top = 0;
        }
        if (top + count > h)
            count = h - top;

        for (int i = 0; i < count; i++)
            block->pixels[(h - 1 - (top + i)) * block->width + x] = Opaque(src[i]);

        if (runs_off)
            break;
        // Three header bytes, the pixels and one trailing byte. Even an empty post moves on by 4,
        // so the walk always ends, with or without a 255 marker.
        column += length + 4;
    }
}

// The caller owns the returned file and hands it back through CloseUserFileOrLump. Definitions
// that are neither file nor lump have nothing to open and give null.
plib::file_c *OpenUserFileOrLump(imagedef_c *def)
{
    const char *info = QSL_NameText(def->info);
    if (def->type == IMGDT_File)
        return M_OpenComposedPLIBFile(game_dir.c_str(), info);
    if (def->type == IMGDT_Lump)
    {
        int lump = W_CheckNumForName2(info);
        return lump < 0 ? nullptr : W_OpenLump(lump);
    }
    return nullptr;
}

void CloseUserFileOrLump(imagedef_c *, plib::file_c *file)
{
    delete file;
}

void R_BlackenClearAreas(plib::image_data_c *block)
{
    int total = block->width * block->height;
    if (block->bpp == 1)
    {
        for (int i = 0; i < total; i++)
            if (block->pixels[i] == TRANS_PIXEL)
                block->pixels[i] = (unsigned char)pal_black;
    }
    else if (block->bpp == 4)
    {
        // Alpha is left at 0, so the pixels stay clear and only their hidden colour changes;
        // partly transparent ones are untouched. Three-byte blocks match neither branch, having no
        // mark for a clear pixel.
        for (int i = 0; i < total; i++)
        {
            unsigned char *p = block->pixels + i * 4;
            if (p[3] == 0)
                p[0] = p[1] = p[2] = 0;
        }
    }
}

plib::image_data_c *ReadAsPlibBlock(const image_c *image)
{
    switch (image->source_type)
    {
    case IMSRC_Graphic:
    case IMSRC_Sprite:
    case IMSRC_TX_HI:
        return ReadPatchAsBlock(image);
    case IMSRC_Flat:
    // Raw pictures are read through the flat member of the source union. Its lump field and that
    // of the graphic member both come first, so either one yields the same number; keep them in
    // that position.
    case IMSRC_Raw320x200:
        return ReadFlatAsBlock(image);
    case IMSRC_Texture:
        return ReadTextureAsBlock(image);
    case IMSRC_User:
        return ReadUserAsBlock(image);
    case IMSRC_Dummy:
        return ReadDummyAsBlock(image);
    default:
        I_Error("ReadAsBlock: unknown source_type %d !\n", image->source_type);
    }
}
