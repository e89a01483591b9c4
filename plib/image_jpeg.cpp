// JPEG loading, header reading and saving through libjpeg's 6b interface:
// a source manager over plib files, and an error manager that returns
// failure to the caller instead of ending the process.
#include "plib/image_jpeg.h"

#include <csetjmp>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "plib/report.h"

namespace plib
{
namespace JPEG
{
static const int INPUT_BUF_SIZE = 4096;

struct plibfile_source_mgr
{
    struct jpeg_source_mgr pub;
    file_c *infile;
    JOCTET *buffer;
    bool start_of_file;
};

static void init_source(j_decompress_ptr)
{
}

static void term_source(j_decompress_ptr)
{
}

static boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    plibfile_source_mgr *src = reinterpret_cast<plibfile_source_mgr *>(cinfo->src);

    size_t nbytes = src->infile->Read(src->buffer, INPUT_BUF_SIZE);
    if (nbytes == 0)
    {
        if (src->start_of_file)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);

        // A fake end-of-image marker lets decoding finish with what came.
        src->buffer[0] = (JOCTET)0xFF;
        src->buffer[1] = (JOCTET)JPEG_EOI;
        nbytes = 2;
    }

    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = nbytes;
    src->start_of_file = false;
    return TRUE;
}

static void skip_input_data(j_decompress_ptr cinfo, long num_bytes)
{
    if (num_bytes <= 0)
        return;

    jpeg_source_mgr *src = cinfo->src;
    while (num_bytes > (long)src->bytes_in_buffer)
    {
        num_bytes -= (long)src->bytes_in_buffer;
        fill_input_buffer(cinfo);
    }
    src->next_input_byte += num_bytes;
    src->bytes_in_buffer -= num_bytes;
}

static void setup_plibfile_src(j_decompress_ptr cinfo, file_c *infile)
{
    if (!cinfo->src)
    {
        plibfile_source_mgr *fresh = static_cast<plibfile_source_mgr *>(
            (*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                       sizeof(plibfile_source_mgr)));
        fresh->buffer = static_cast<JOCTET *>(
            (*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                       INPUT_BUF_SIZE * sizeof(JOCTET)));
        cinfo->src = &fresh->pub;
    }

    plibfile_source_mgr *src = reinterpret_cast<plibfile_source_mgr *>(cinfo->src);
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->infile = infile;
    src->start_of_file = true;
}

// The library's standard manager prints its messages; only the exit is
// ours, jumping back to the call that set the state up.
struct error_mgr_s
{
    struct jpeg_error_mgr pub;
    jmp_buf setjmp_buffer;
};

static void error_exit(j_common_ptr cinfo)
{
    error_mgr_s *err = reinterpret_cast<error_mgr_s *>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    longjmp(err->setjmp_buffer, 1);
}

static void SetupErrors(j_common_ptr cinfo, error_mgr_s *err)
{
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = error_exit;
}
}

// Reads the header and asks for RGB output. Both the header reader and
// the loader use it, so both fail the same way on bad data.
static void ReadHeader(j_decompress_ptr cinfo, file_c *f)
{
    JPEG::setup_plibfile_src(cinfo, f);
    jpeg_read_header(cinfo, TRUE);

    cinfo->out_color_space = JCS_RGB;
    cinfo->output_components = 3;
    cinfo->quantize_colors = FALSE;
    jpeg_calc_output_dimensions(cinfo);
}

// The steps libjpeg may abandon; the block lives in *out so the caller can
// free it after a jump.
static bool DecodeImage(j_decompress_ptr cinfo, JPEG::error_mgr_s *err, file_c *f,
                        int flags, image_data_c **out)
{
    if (setjmp(err->setjmp_buffer))
        return false;

    jpeg_create_decompress(cinfo);
    ReadHeader(cinfo, f);

    *out = IMG_NewLoadBlock(cinfo->image_width, cinfo->image_height, 3, flags);
    if (!*out)
        return false;

    image_data_c *img = *out;
    // The output must match the block row for row, or the scanlines would
    // not fit.
    if ((int)cinfo->output_width != img->used_w || (int)cinfo->output_height != img->used_h ||
        cinfo->output_components != 3)
        return false;

    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height)
    {
        JSAMPROW row = img->pixels + (img->used_h - 1 - (int)cinfo->output_scanline) * img->width * 3;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

image_data_c *JPEG_Load(file_c *f, int flags)
{
    jpeg_decompress_struct cinfo;
    JPEG::error_mgr_s err;
    JPEG::SetupErrors((j_common_ptr)&cinfo, &err);

    image_data_c *img = nullptr;
    bool ok = DecodeImage(&cinfo, &err, f, flags, &img);
    jpeg_destroy_decompress(&cinfo);

    if (!ok)
    {
        delete img;
        return nullptr;
    }
    return img;
}

static bool DecodeHeader(j_decompress_ptr cinfo, JPEG::error_mgr_s *err, file_c *f,
                         int *width, int *height)
{
    if (setjmp(err->setjmp_buffer))
        return false;

    jpeg_create_decompress(cinfo);
    ReadHeader(cinfo, f);
    *width = cinfo->image_width;
    *height = cinfo->image_height;
    return true;
}

bool JPEG_GetInfo(file_c *f, int *width, int *height, bool *solid)
{
    jpeg_decompress_struct cinfo;
    JPEG::error_mgr_s err;
    JPEG::SetupErrors((j_common_ptr)&cinfo, &err);

    bool ok = DecodeHeader(&cinfo, &err, f, width, height);
    jpeg_destroy_decompress(&cinfo);

    *solid = true;
    return ok;
}

static bool EncodeImage(j_compress_ptr cinfo, JPEG::error_mgr_s *err, FILE *fp,
                        const image_data_c *img, int quality)
{
    if (setjmp(err->setjmp_buffer))
        return false;

    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, fp);

    cinfo->image_width = img->used_w;
    cinfo->image_height = img->used_h;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);

    jpeg_start_compress(cinfo, TRUE);
    // The file wants the top row first; blocks are bottom-up.
    while (cinfo->next_scanline < cinfo->image_height)
    {
        JSAMPROW row = img->pixels + (img->used_h - 1 - (int)cinfo->next_scanline) * img->width * 3;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool JPEG_Save(FILE *fp, const image_data_c *img, int quality)
{
    PLIB_ASSERT(img->bpp == 3);

    jpeg_compress_struct cinfo;
    JPEG::error_mgr_s err;
    JPEG::SetupErrors((j_common_ptr)&cinfo, &err);

    bool ok = EncodeImage(&cinfo, &err, fp, img, quality);
    jpeg_destroy_compress(&cinfo);
    return ok;
}
}
