// PNG loading, header reading and saving through libpng, reading from a
// plib file and writing to a stdio stream.
#include "plib/image_png.h"

#include <png.h>
#include <zlib.h>

#include "plib/report.h"

namespace plib
{
namespace PNG
{
// libpng asks for exact amounts; anything short is a damaged file.
static void local_read_fn(png_structp png_ptr, png_bytep buf, png_size_t size)
{
    // The io pointer is the file that StartRead registered with png_set_read_fn.
    file_c *f = static_cast<file_c *>(png_get_io_ptr(png_ptr));
    // png_error does not return: it jumps to the setjmp point set by DecodeImage or ReadHeader, so
    // a short read ends the whole load.
    if (f->Read(buf, size) != size)
        png_error(png_ptr, "Read Error");
}
}

static bool CheckSignature(file_c *f)
{
    // Only half of the eight-byte signature is read here. These bytes are then gone from the file,
    // which is why StartRead tells libpng that 4 were consumed.
    unsigned char sig[4];
    if (f->Read(sig, 4) != 4)
        return false;
    return png_sig_cmp(sig, 0, 4) == 0;
}

// Transparency may come from an alpha channel or from a tRNS chunk. RequestTransforms turns the
// latter into alpha, so both count as four channels. Call this after png_read_info.
static bool HasAlpha(png_structp png_ptr, png_infop info_ptr)
{
    int colour_type = png_get_color_type(png_ptr, info_ptr);
    return (colour_type & PNG_COLOR_MASK_ALPHA) ||
           png_get_valid(png_ptr, info_ptr, PNG_INFO_tRNS);
}

// Turns every colour type and depth into 8-bit RGB or RGBA.
static void RequestTransforms(png_structp png_ptr, png_infop info_ptr)
{
    int bit_depth = png_get_bit_depth(png_ptr, info_ptr);
    int colour_type = png_get_color_type(png_ptr, info_ptr);
    bool grey = (colour_type == PNG_COLOR_TYPE_GRAY ||
                 colour_type == PNG_COLOR_TYPE_GRAY_ALPHA);

    if (bit_depth == 16)
        png_set_strip_16(png_ptr);
    if (bit_depth < 8)
    {
        // Grey levels are scaled up to 0 .. 255; palette indices only
        // unpacked, since they go through the palette anyway.
        if (grey)
            png_set_expand_gray_1_2_4_to_8(png_ptr);
        else
            png_set_packing(png_ptr);
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png_ptr);
    if (grey)
        png_set_gray_to_rgb(png_ptr);
    if (png_get_valid(png_ptr, info_ptr, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png_ptr);

    // The pass count can be ignored, as png_read_image runs the interlace passes itself.
    png_set_interlace_handling(png_ptr);
    // Must follow the requests above: it makes png_get_rowbytes report the converted row size,
    // which DecodeImage checks. A 100-pixel palette picture with tRNS then reports 400 bytes, not
    // 100.
    png_read_update_info(png_ptr, info_ptr);
}

// Everything a load owns, so that an error unwinding through longjmp can
// release it from one place.
struct png_load_s
{
    png_structp png_ptr = nullptr;
    png_infop info_ptr = nullptr;
    // Owned here until PNG_Load succeeds and hands it to its caller.
    image_data_c *img = nullptr;
    // Pointers into the pixels of img; only the array itself is owned.
    png_bytep *rows = nullptr;
};

// Works at any stage after StartRead has succeeded, since members not reached yet are still null.
static void ReleaseLoad(png_load_s *load, bool keep_image)
{
    png_destroy_read_struct(&load->png_ptr, load->info_ptr ? &load->info_ptr : nullptr, nullptr);
    delete[] load->rows;
    load->rows = nullptr;
    if (!keep_image)
    {
        delete load->img;
        load->img = nullptr;
    }
}

static bool StartRead(png_load_s *load, file_c *f)
{
    // Without handlers of our own, libpng reports errors by its default longjmp.
    load->png_ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!load->png_ptr)
        return false;
    load->info_ptr = png_create_info_struct(load->png_ptr);
    if (!load->info_ptr)
    {
        // Cleans up after itself, so callers return at once when StartRead fails and need no
        // ReleaseLoad.
        png_destroy_read_struct(&load->png_ptr, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(load->png_ptr, f, PNG::local_read_fn);
    png_set_sig_bytes(load->png_ptr, 4);
    return true;
}

// The steps of a load that libpng may abandon with longjmp; nothing with a
// destructor lives in this frame.
static bool DecodeImage(png_load_s *load, int flags)
{
    png_structp png_ptr = load->png_ptr;
    png_infop info_ptr = load->info_ptr;

    // Reached a second time, with a nonzero value, when libpng gives up. The block and row array
    // are stored through load, in the caller's frame, so ReleaseLoad still finds them after the
    // jump.
    if (setjmp(png_jmpbuf(png_ptr)))
        return false;

    png_read_info(png_ptr, info_ptr);

    int width = png_get_image_width(png_ptr, info_ptr);
    int height = png_get_image_height(png_ptr, info_ptr);
    int bpp = HasAlpha(png_ptr, info_ptr) ? 4 : 3;

    load->img = IMG_NewLoadBlock(width, height, bpp, flags);
    if (!load->img)
        return false;

    RequestTransforms(png_ptr, info_ptr);

    // The rows libpng will hand over must be exactly the block's rows.
    if (png_get_rowbytes(png_ptr, info_ptr) != (png_size_t)width * bpp)
        return false;

    image_data_c *img = load->img;
    // The picture's top row goes to the block's last used row. Rows are img->width pixels apart,
    // not used_w: with used_h 3, width 4 and bpp 3, row 0 starts at byte 24.
    load->rows = new png_bytep[img->used_h];
    for (int i = 0; i < img->used_h; i++)
        load->rows[i] = img->pixels + (img->used_h - 1 - i) * img->width * bpp;

    png_read_image(png_ptr, load->rows);
    // Reads on to the end of the file's chunks, so an error met after the pixels still fails the
    // load.
    png_read_end(png_ptr, nullptr);
    return true;
}

image_data_c *PNG_Load(file_c *f, int flags)
{
    if (!CheckSignature(f))
    {
        fprintf(stderr, "PNG_Load - File is not a PNG image !\n");
        return nullptr;
    }

    png_load_s load;
    if (!StartRead(&load, f))
        return nullptr;

    if (!DecodeImage(&load, flags))
    {
        fprintf(stderr, "PNG_Load - Error loading PNG image !\n");
        ReleaseLoad(&load, false);
        return nullptr;
    }

    // Frees the libpng structures and the row array but leaves load.img set for the return.
    ReleaseLoad(&load, true);
    return load.img;
}

static bool ReadHeader(png_load_s *load, int *width, int *height, bool *solid)
{
    png_structp png_ptr = load->png_ptr;
    png_infop info_ptr = load->info_ptr;

    if (setjmp(png_jmpbuf(png_ptr)))
        return false;

    // Stops before the pixel data. A tRNS chunk comes earlier than that, so HasAlpha can already
    // see it. The outputs are written only once this has succeeded.
    png_read_info(png_ptr, info_ptr);
    *width = png_get_image_width(png_ptr, info_ptr);
    *height = png_get_image_height(png_ptr, info_ptr);
    *solid = !HasAlpha(png_ptr, info_ptr);
    return true;
}

bool PNG_GetInfo(file_c *f, int *width, int *height, bool *solid)
{
    if (!CheckSignature(f))
    {
        fprintf(stderr, "PNG: File is not a PNG image !\n");
        return false;
    }

    png_load_s load;
    if (!StartRead(&load, f))
        return false;

    bool ok = ReadHeader(&load, width, height, solid);
    if (!ok)
        fprintf(stderr, "PNG: Error loading PNG image !\n");
    ReleaseLoad(&load, false);
    return ok;
}

static bool WriteImage(png_structp png_ptr, png_infop info_ptr, FILE *fp,
                       const image_data_c *img, int compress, png_bytep *rows)
{
    if (setjmp(png_jmpbuf(png_ptr)))
        return false;

    png_init_io(png_ptr, fp);
    png_set_compression_level(png_ptr, compress);
    // Only the used area is saved; the row pointers below step over any padding to its right.
    png_set_IHDR(png_ptr, info_ptr, img->used_w, img->used_h, 8,
                 (img->bpp == 4) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    // The file wants the top row first; blocks are bottom-up.
    for (int i = 0; i < img->used_h; i++)
        rows[i] = img->pixels + (img->used_h - 1 - i) * img->width * img->bpp;

    // libpng keeps this pointer without copying the rows, so the array must last until the write
    // is done.
    png_set_rows(png_ptr, info_ptr, rows);
    png_write_png(png_ptr, info_ptr, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

bool PNG_Save(FILE *fp, const image_data_c *img, int compress)
{
    PLIB_ASSERT(compress >= Z_NO_COMPRESSION);
    PLIB_ASSERT(compress <= Z_BEST_COMPRESSION);
    PLIB_ASSERT(img->bpp >= 3);

    png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png_ptr)
        return false;
    png_infop info_ptr = png_create_info_struct(png_ptr);
    if (!info_ptr)
    {
        png_destroy_write_struct(&png_ptr, nullptr);
        return false;
    }

    // Allocated outside WriteImage, so that it can be freed here even when an error jumps out of
    // the writing.
    png_bytep *rows = new png_bytep[img->used_h];
    bool ok = WriteImage(png_ptr, info_ptr, fp, img, compress, rows);
    if (!ok)
        fprintf(stderr, "PNG: Error saving PNG image !\n");

    png_destroy_write_struct(&png_ptr, &info_ptr);
    delete[] rows;
    return ok;
}

bool PNG_IsDataPNG(const unsigned char *data, int length)
{
    // Shorter data would make png_sig_cmp read past its end.
    if (length < 4)
        return false;
    return png_sig_cmp(data, 0, 4) == 0;
}
}
