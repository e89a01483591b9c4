// The TGA decoder: reads the header, the colour map and the pixel data of
// types 1, 2, 9 and 10 (24- and 32-bit colours) into an image block.
#include "plib/image_tga.h"

#include <cstdio>
#include <cstring>

#include "plib/report.h"

namespace plib
{
static const int TGA_HEADER_SIZE = 18;

struct tga_header_s
{
    int id_length;
    int image_type;
    int colormap_length;
    int colormap_bits;
    int width;
    int height;
    int pixel_bits;
    int descriptor;
};

// Where decoding stands in the used area; pieces wrap at used_w.
struct tga_cursor_s
{
    file_c *f;
    image_data_c *img;
    int x;
    int y;
};

static bool ReadHeader(file_c *f, tga_header_s *h)
{
    unsigned char raw[TGA_HEADER_SIZE];
    if (f->Read(raw, TGA_HEADER_SIZE) != TGA_HEADER_SIZE)
        return false;

    h->id_length = raw[0];
    h->image_type = raw[2];
    h->colormap_length = raw[5] | (raw[6] << 8);
    h->colormap_bits = raw[7];
    h->width = raw[12] | (raw[13] << 8);
    h->height = raw[14] | (raw[15] << 8);
    h->pixel_bits = raw[16];
    h->descriptor = raw[17];
    return true;
}

static bool IsColourMapped(const tga_header_s &h)
{
    return (h.image_type & ~8) == 1;
}

// The width of the next row piece of at most `count` pixels, or 0 (after
// the debug message) when the used area is already full.
static int NextPiece(tga_cursor_s *c, int count, int limit)
{
    if (c->y >= c->img->used_h)
    {
        plib::Debugf("TGA_Load: uncompressed too much!\n");
        return 0;
    }
    int w = c->img->used_w - c->x;
    if (w > count)
        w = count;
    if (w > limit)
        w = limit;
    PLIB_ASSERT(w > 0);
    PLIB_ASSERT(c->x + w <= c->img->used_w);
    return w;
}

static void Advance(tga_cursor_s *c, int w)
{
    c->x += w;
    if (c->x >= c->img->used_w)
    {
        c->x = 0;
        c->y++;
    }
}

static unsigned char *CursorPixel(tga_cursor_s *c)
{
    image_data_c *img = c->img;
    return img->pixels + (c->y * img->width + c->x) * img->bpp;
}

// Splits `count` pixels into row pieces of at most `limit` and hands each
// to fill(dest, w), which returns false on a short read.
template <typename fill_f>
static bool ForEachPiece(tga_cursor_s *c, int count, int limit, fill_f fill)
{
    while (count > 0)
    {
        int w = NextPiece(c, count, limit);
        if (w == 0 || !fill(CursorPixel(c), w))
            return false;

        Advance(c, w);
        count -= w;
    }
    return true;
}

static bool ReadPixels(tga_cursor_s *c, int count)
{
    int bpp = c->img->bpp;
    return ForEachPiece(c, count, count, [&](unsigned char *dest, int w) {
        unsigned int want = w * bpp;
        if (c->f->Read(dest, want) != want)
            return false;

        // The file stores blue, green, red.
        for (int i = 0; i < w; i++, dest += bpp)
        {
            unsigned char t = dest[0];
            dest[0] = dest[2];
            dest[2] = t;
        }
        return true;
    });
}

static bool ReadPixels_ColMap(tga_cursor_s *c, int count, const unsigned char *table)
{
    int bpp = c->img->bpp;
    unsigned char index[256];
    return ForEachPiece(c, count, 256, [&](unsigned char *dest, int w) {
        if (c->f->Read(index, w) != (unsigned int)w)
            return false;
        for (int i = 0; i < w; i++, dest += bpp)
            memcpy(dest, table + index[i] * 4, bpp);
        return true;
    });
}

static bool DuplicatePixels(tga_cursor_s *c, int count, const unsigned char *src)
{
    int bpp = c->img->bpp;
    return ForEachPiece(c, count, count, [&](unsigned char *dest, int w) {
        for (int i = 0; i < w; i++, dest += bpp)
            memcpy(dest, src, bpp);
        return true;
    });
}

// Reads one pixel of either kind at the cursor and keeps a copy of it.
static bool ReadOnePixel(tga_cursor_s *c, const unsigned char *table, unsigned char *copy)
{
    if (c->y >= c->img->used_h)
    {
        plib::Debugf("TGA_Load: uncompressed too much!\n");
        return false;
    }
    unsigned char *dest = CursorPixel(c);
    bool ok = table ? ReadPixels_ColMap(c, 1, table) : ReadPixels(c, 1);
    if (ok)
        memcpy(copy, dest, c->img->bpp);
    return ok;
}

static bool DecodeRunLength(tga_cursor_s *c, const unsigned char *table)
{
    while (c->y < c->img->used_h)
    {
        unsigned char packet;
        if (c->f->Read(&packet, 1) != 1)
            return false;

        int count = (packet & 0x7F) + 1;
        if (packet & 0x80)
        {
            // Runs may carry on from one row into the next.
            unsigned char pixel[4];
            if (!ReadOnePixel(c, table, pixel))
                return false;
            if (!DuplicatePixels(c, count - 1, pixel))
                return false;
        }
        else
        {
            bool ok = table ? ReadPixels_ColMap(c, count, table) : ReadPixels(c, count);
            if (!ok)
                return false;
        }
    }
    return true;
}

// Every one of the 256 entries exists, so no index byte can read outside
// the table whatever length the header declares.
static bool ReadColourMap(file_c *f, const tga_header_s &h, unsigned char *table)
{
    memset(table, 255, 256 * 4);

    int entry_size = (h.colormap_bits == 32) ? 4 : 3;
    for (int i = 0; i < h.colormap_length; i++)
    {
        unsigned char raw[4];
        if (f->Read(raw, entry_size) != (unsigned int)entry_size)
        {
            plib::Debugf("TGA_Load: error reading palette.\n");
            return false;
        }
        unsigned char *entry = table + i * 4;
        entry[0] = raw[2];
        entry[1] = raw[1];
        entry[2] = raw[0];
        if (entry_size == 4)
            entry[3] = raw[3];
    }
    return true;
}

image_data_c *TGA_Load(file_c *f, int flags)
{
    tga_header_s h;
    if (!ReadHeader(f, &h))
        return nullptr;

    bool mapped = IsColourMapped(h);
    if (!mapped && (h.image_type & ~8) != 2)
        return nullptr;

    if (mapped && h.colormap_bits < 24)
        plib::FatalError("TGA_Load: 16 bpp color-mapped formats not yet supported.\n");
    if (!mapped && h.pixel_bits < 24)
        plib::FatalError("TGA_Load: 16 bpp RGB formats not yet supported.\n");

    if (h.width < 4 || h.width > 4096 || h.height < 4 || h.height > 4096)
        return nullptr;

    // Refused before the block exists, so a host that survives the error
    // loses nothing.
    if (mapped && (h.colormap_length < 1 || h.colormap_length > 256))
        plib::FatalError("TGA_Load: illegal number of colors in image: %d\n", h.colormap_length);
    if (mapped && h.pixel_bits != 8)
        plib::FatalError("TGA_Load: %d bit color-mapped pixels not supported.\n", h.pixel_bits);

    if (h.id_length != 0 && !f->Seek(h.id_length, FS_SEEK_CURRENT))
        return nullptr;

    int bpp = ((mapped ? h.colormap_bits : h.pixel_bits) == 32) ? 4 : 3;

    image_data_c *img = IMG_NewLoadBlock(h.width, h.height, bpp, flags);
    if (!img)
        return nullptr;

    fprintf(stderr, "WIDTH  = %d (%d)\n", h.width, img->width);
    fprintf(stderr, "HEIGHT = %d (%d)\n", h.height, img->height);
    fprintf(stderr, "BPP = %d\n", bpp);

    tga_cursor_s cursor = {f, img, 0, 0};
    unsigned char table_store[256 * 4];
    const unsigned char *table = nullptr;
    bool ok = true;

    if (mapped)
    {
        ok = ReadColourMap(f, h, table_store);
        table = table_store;
    }

    if (ok)
    {
        if (h.image_type & 8)
            ok = DecodeRunLength(&cursor, table);
        else if (mapped)
            ok = ReadPixels_ColMap(&cursor, img->used_w * img->used_h, table);
        else
            ok = ReadPixels(&cursor, img->used_w * img->used_h);
    }

    if (!ok)
        plib::Printf("TGA_Load: WARNING: failure decoding image!\n");

    // Rows stored top-down are turned to the bottom-up order of blocks.
    if (h.descriptor & 0x20)
        img->Invert();

    return img;
}

bool TGA_GetInfo(file_c *f, int *width, int *height, bool *solid)
{
    tga_header_s h;
    if (!ReadHeader(f, &h))
        return false;

    *width = h.width;
    *height = h.height;
    if (IsColourMapped(h))
        *solid = (h.colormap_bits != 32);
    else
        *solid = (h.pixel_bits != 32);
    return true;
}
}
