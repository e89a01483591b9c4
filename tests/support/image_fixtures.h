// Helpers for the image codec tests: base-game pictures as image blocks,
// codecs run over bytes in memory, and the bytes a saver writes to a stdio
// stream. Header-only, since the shared test library does not link the
// base library.
#ifndef KRAG_TESTS_IMAGE_FIXTURES_H
#define KRAG_TESTS_IMAGE_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plib/file.h"
#include "plib/image_data.h"
#include "tests/support/wad_reader.h"

namespace krag_test
{
// The picture in a block of its own size, bottom row first.
inline std::unique_ptr<plib::image_data_c> BottomUpBlock(const rgb_picture_s &pic)
{
    auto img = std::make_unique<plib::image_data_c>(pic.width, pic.height, 3);
    int row = pic.width * 3;
    for (int y = 0; y < pic.height; y++)
        memcpy(img->pixels + (pic.height - 1 - y) * row, pic.rgb.data() + y * row, row);
    return img;
}

// The palette and flats of every installed freedoom IWAD; empty when none
// is installed.
inline std::vector<rgb_picture_s> FreedoomPictures()
{
    std::vector<rgb_picture_s> all;
    for (const std::string &wad : FreedoomWads())
    {
        std::vector<rgb_picture_s> pictures = PaletteAndFlats(ReadWadLumps(wad));
        EXPECT_GT(pictures.size(), 50u) << wad;
        all.insert(all.end(), pictures.begin(), pictures.end());
    }
    return all;
}

// A read-only file over the bytes of a string, which must outlive it.
inline plib::mem_file_c MemFile(const std::string &data)
{
    return plib::mem_file_c(reinterpret_cast<const unsigned char *>(data.data()), (int)data.size(),
                            false);
}

// A codec's loader or header reader run over bytes held in a string.
using image_load_f = plib::image_data_c *(*)(plib::file_c *, int);
using image_info_f = bool (*)(plib::file_c *, int *, int *, bool *);

inline std::unique_ptr<plib::image_data_c> LoadBytes(image_load_f load, const std::string &data,
                                                     int flags)
{
    plib::mem_file_c f = MemFile(data);
    return std::unique_ptr<plib::image_data_c>(load(&f, flags));
}

inline bool InfoBytes(image_info_f info, const std::string &data, int *w, int *h, bool *solid)
{
    plib::mem_file_c f = MemFile(data);
    return info(&f, w, h, solid);
}

// The bytes of the pixel at (x, y) of a block, one number a byte.
inline std::vector<int> PixelAt(const plib::image_data_c &img, int x, int y)
{
    const unsigned char *p = img.pixels + (y * img.width + x) * img.bpp;
    return std::vector<int>(p, p + img.bpp);
}

// Runs save(stream) on a temporary stream and returns what it wrote; the
// save must report success.
template <typename save_f>
std::string SavedBytes(save_f save)
{
    FILE *fp = tmpfile();
    EXPECT_TRUE(save(fp));
    std::string out;
    rewind(fp);
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        out.append(buf, got);
    fclose(fp);
    return out;
}
}

#endif
