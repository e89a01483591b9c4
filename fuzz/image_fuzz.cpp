// PNG, JPEG and TGA pictures: the header read and the full load, both
// plain and rounded up to powers of two, as replacement images are read.
// The first byte picks the format, so each decoder sees every shape.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "plib/file.h"
#include "plib/image_jpeg.h"
#include "plib/image_png.h"
#include "plib/image_tga.h"

using namespace plib;

struct image_format_s
{
    bool (*get_info)(file_c *f, int *width, int *height, bool *solid);
    image_data_c *(*load)(file_c *f, int flags);
};

static const image_format_s formats[] = {
    { PNG_GetInfo, PNG_Load },
    { JPEG_GetInfo, JPEG_Load },
    { TGA_GetInfo, TGA_Load },
};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const image_format_s &format = formats[data[0] % 3];
    const unsigned char *picture = data + 1;
    int length = (int)(size - 1);

    krag_fuzz::RunInput([&] {
        int width, height;
        bool solid;
        mem_file_c info_file(picture, length, false);
        format.get_info(&info_file, &width, &height, &solid);

        for (int flags : { 0, IMG_LOAD_POW2 })
        {
            mem_file_c file(picture, length, false);
            std::unique_ptr<image_data_c> block(format.load(&file, flags));
        }
    });
    return 0;
}
