// Fixtures of the image tests: lump builders for patches, flats, palettes,
// PNAMES and TEXTURE lumps, and mounting a set of fixture WADs with a
// fresh image system.
#ifndef KRAG_TESTS_IMAGE_HARNESS_H
#define KRAG_TESTS_IMAGE_HARNESS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plib/image_data.h"
#include "src/engine/e_main.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_image_read.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace image_test
{
using krag_test::Le16;
using krag_test::Le32;
using krag_test::wad_writer_c;

// One post of a patch column: its top delta and its pixel bytes.
struct post_s
{
    int top;
    std::string pixels;
};
using column_t = std::vector<post_s>;

inline std::string Column(const column_t &posts)
{
    std::string out;
    for (const post_s &post : posts)
    {
        out += (char)post.top;
        out += (char)post.pixels.size();
        out += '\0';
        out += post.pixels;
        out += '\0';
    }
    out += (char)255;
    return out;
}

// A patch lump: header, column table, then the columns in order.
inline std::string Patch(int width, int height, int left, int top, const std::vector<column_t> &columns)
{
    std::string head = Le16(width) + Le16(height) + Le16(left) + Le16(top);
    std::string body;
    int at = 8 + 4 * (int)columns.size();
    std::string table;
    for (const column_t &col : columns)
    {
        std::string c = Column(col);
        table += Le32(at + (int)body.size());
        body += c;
    }
    return head + table + body;
}

// A patch whose every column is one post from the top of solid `colour`.
inline std::string SolidPatch(int width, int height, char colour)
{
    std::vector<column_t> columns(width, column_t{{0, std::string(height, colour)}});
    return Patch(width, height, 0, 0, columns);
}

// A palette lump of `count` palettes; entry i of palette 0 is grey i, and
// later palettes are palette 0 shifted.
inline std::string Playpal(int count = NUM_PALETTES)
{
    std::string out;
    for (int p = 0; p < count; p++)
        for (int i = 0; i < 256; i++)
        {
            out += (char)((i + p) & 0xFF);
            out += (char)i;
            out += (char)i;
        }
    return out;
}

inline std::string Pnames(const std::vector<std::string> &names)
{
    std::string out = Le32((int)names.size());
    for (const std::string &n : names)
    {
        std::string padded = n.substr(0, 8);
        padded.resize(8, '\0');
        out += padded;
    }
    return out;
}

struct texpatch_rec_s
{
    int x, y, index;
};

struct texture_rec_s
{
    std::string name;
    int width, height;
    std::vector<texpatch_rec_s> patches;
    int scale_x = 0, scale_y = 0;
};

inline std::string TextureRecord(const texture_rec_s &t)
{
    std::string name = t.name.substr(0, 8);
    name.resize(8, '\0');
    std::string out = name + Le16(0) + (char)t.scale_x + (char)t.scale_y + Le16(t.width) +
                      Le16(t.height) + Le32(0) + Le16((int)t.patches.size());
    for (const texpatch_rec_s &p : t.patches)
        out += Le16(p.x) + Le16(p.y) + Le16(p.index) + Le16(1) + Le16(0);
    return out;
}

inline std::string TextureLump(const std::vector<texture_rec_s> &textures)
{
    std::string out = Le32((int)textures.size());
    int at = 4 + 4 * (int)textures.size();
    std::string records;
    for (const texture_rec_s &t : textures)
    {
        out += Le32(at + (int)records.size());
        records += TextureRecord(t);
    }
    return out + records;
}

// Clears what an earlier mount in this process left, so lump numbers of
// old images never point into the new directory.
inline void ForgetImages()
{
    real_graphics.clear();
    real_textures.clear();
    real_flats.clear();
    real_sprites.clear();
    tex_sets.Clear();
}

// Writes the WADs (the first an IWAD, the others PWADs) and mounts them
// with a fresh image system and no content errors made fatal.
class mounted_c
{
public:
    explicit mounted_c(const std::vector<wad_writer_c> &wads)
    {
        std::vector<std::pair<std::string, int>> files;
        for (size_t i = 0; i < wads.size(); i++)
        {
            std::string path = dir.File("w" + std::to_string(i) + ".wad");
            EXPECT_TRUE(wads[i].WriteTo(path));
            files.push_back({path, i == 0 ? FILEKIND_IWAD : FILEKIND_PWAD});
        }
        krag_test::Mount(files, dir.Path());
        ForgetImages();
        strict_errors = false;
        no_warnings = false;
        W_InitImages();
        if (W_CheckNumForName2("PLAYPAL") >= 0)
            V_InitPalette();
    }

    krag_test::temp_dir_c dir;
};

// The palette index of the block's pixel at column x of picture row y
// (0 the top row of the picture).
inline int PixelAt(const plib::image_data_c &block, int used_h, int x, int y)
{
    return block.pixels[(used_h - 1 - y) * block.width + x];
}

inline std::unique_ptr<plib::image_data_c> Read(const image_c *image)
{
    return std::unique_ptr<plib::image_data_c>(ReadAsPlibBlock(image));
}

// One string per picture row, top first: one character per pixel, '.'
// for the transparent index, else the pixel's value as a letter from 'a'.
inline std::vector<std::string> Rows(const plib::image_data_c &block, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; y++)
    {
        std::string row;
        for (int x = 0; x < w; x++)
        {
            int p = PixelAt(block, h, x, y);
            row += p == TRANS_PIXEL ? '.' : (char)('a' + p);
        }
        rows.push_back(row);
    }
    return rows;
}
}

#endif
