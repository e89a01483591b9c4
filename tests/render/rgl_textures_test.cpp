// Every wall texture of freedoom2.wad through the texture cache and image
// drawing: drawn at its own size in a grid of pages, each cell's mean
// colour read back must match the mean of the test's own decoding of the
// texture from TEXTURE1, PNAMES, the patches and PLAYPAL. With
// KRAG_RENDER_DUMP naming a directory, each page is written there as a PNG
// for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/e_main.h"
#include "src/render/r_draw2d.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_texture.h"
#include "tests/support/mount.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"

namespace
{
// Reads a signed little-endian 16-bit value; the cast to int16_t turns bytes FF FF into -1, which
// patch origins need because they may lie left of or above the texture. A read past the end gives
// 0 instead of touching memory outside the string.
int Le16(const std::string &d, size_t at)
{
    if (at + 2 > d.size())
        return 0;
    return (int16_t)((unsigned char)d[at] | ((unsigned char)d[at + 1] << 8));
}

// The top byte is shifted as unsigned, since shifting a set high bit into the sign of an int would
// overflow. Out-of-range reads give 0, as in Le16.
int Le32(const std::string &d, size_t at)
{
    if (at + 4 > d.size())
        return 0;
    return (int)((unsigned char)d[at] | ((unsigned char)d[at + 1] << 8) |
                 ((unsigned char)d[at + 2] << 16) | ((unsigned)(unsigned char)d[at + 3] << 24));
}

// A name field is eight bytes with no terminator when full, so the loop stops at eight, at a zero
// byte or at the end of the data. Upper case lets names spelt in different cases meet as the same
// map key.
std::string Name8(const std::string &d, size_t at)
{
    std::string n;
    for (size_t i = 0; i < 8 && at + i < d.size() && d[at + i]; i++)
        n += (char)toupper((unsigned char)d[at + i]);
    return n;
}

// Holds channel sums while pixels are added, then the mean on a 0 to 255 scale once divided by the
// area.
struct mean_s
{
    double r = 0, g = 0, b = 0;
};

// Decodes every texture of TEXTURE1 (and TEXTURE2) into palette indices
// (-1 where no patch post reaches) and returns the mean colour of each,
// uncovered pixels counting as black.
std::map<std::string, mean_s> DecodeTextures(const std::vector<krag_test::wad_lump_s> &lumps)
{
    // The map points into the caller's lumps, so these must outlive it.
    std::map<std::string, const std::string *> by_name;
    for (const auto &l : lumps)
        by_name[l.name] = &l.data;  // the last of a name wins
    const std::string &pal = *by_name.at("PLAYPAL");
    const std::string &pnames = *by_name.at("PNAMES");

    // The index nearest black stands in for a source pixel of 247.
    int black = 0, best = 1 << 30;
    // Squared distance from black; the strict comparison keeps the lowest index on a tie.
    for (int i = 0; i < 256; i++)
    {
        int d = 0;
        for (int c = 0; c < 3; c++)
            d += (unsigned char)pal[i * 3 + c] * (unsigned char)pal[i * 3 + c];
        if (d < best)
            best = d, black = i;
    }

    std::map<std::string, mean_s> means;
    for (const char *lump : { "TEXTURE1", "TEXTURE2" })
    {
        if (!by_name.count(lump))
            continue;
        const std::string &tex = *by_name.at(lump);
        int count = Le32(tex, 0);
        for (int t = 0; t < count; t++)
        {
            // The lump starts with a count, then one 4-byte offset per texture, each measured from
            // the start of the lump.
            size_t rec = (size_t)Le32(tex, 4 + 4 * t);
            std::string name = Name8(tex, rec);
            int w = Le16(tex, rec + 12), h = Le16(tex, rec + 14);
            int patches = Le16(tex, rec + 20);
            std::vector<int> pixels((size_t)w * h, -1);
            for (int p = 0; p < patches; p++)
            {
                size_t pr = rec + 22 + 10 * p;
                int ox = Le16(tex, pr), oy = Le16(tex, pr + 2), index = Le16(tex, pr + 4);
                // PNAMES has a 4-byte count before its 8-byte names, so index 3 is read at offset
                // 28. A patch that isn't found leaves its pixels uncovered.
                auto found = by_name.find(Name8(pnames, 4 + 8 * (size_t)index));
                if (found == by_name.end())
                    continue;
                const std::string &patch = *found->second;
                int pw = Le16(patch, 0);
                // Only columns inside the texture are visited. With ox = -8, x starts at 0 and x -
                // ox picks patch column 8.
                for (int x = std::max(ox, 0); x < std::min(w, ox + pw); x++)
                {
                    size_t at = (size_t)Le32(patch, 8 + 4 * (x - ox));
                    // A column is a run of posts ended by a byte of 255. The size check also stops
                    // a column whose end marker is absent.
                    while (at < patch.size() && (unsigned char)patch[at] != 255)
                    {
                        // A post is its top row, its length, a padding byte, the pixels and
                        // another padding byte, so the pixels start 3 bytes in.
                        int top = (unsigned char)patch[at] + oy;
                        int len = (unsigned char)patch[at + 1];
                        size_t src = at + 3;
                        // A post cut at the top still starts at its first byte.
                        int n = len;
                        // With oy = -8, a post at row 3 of length 20 gives top = -5, so 15 pixels
                        // are drawn from row 0. A post wholly outside leaves n at zero or below
                        // and draws nothing.
                        if (top < 0)
                            n += top, top = 0;
                        if (top + n > h)
                            n = h - top;
                        for (int i = 0; i < n && src + i < patch.size(); i++)
                        {
                            int v = (unsigned char)patch[src + i];
                            // Later patches overwrite earlier ones where they overlap.
                            pixels[(size_t)(top + i) * w + x] = (v == 247) ? black : v;
                        }
                        // Steps by the stored length, not the clipped n, or the next post would be
                        // read from the wrong place.
                        at += (size_t)len + 4;
                    }
                }
            }
            mean_s m;
            for (int v : pixels)
                if (v >= 0)
                {
                    m.r += (unsigned char)pal[v * 3];
                    m.g += (unsigned char)pal[v * 3 + 1];
                    m.b += (unsigned char)pal[v * 3 + 2];
                }
            // Divides by the whole area, not the covered pixels, to match a texture drawn over a
            // black screen.
            double n = (double)w * h;
            m.r /= n, m.g /= n, m.b /= n;
            means[name] = m;
        }
    }
    return means;
}

class rgl_textures : public krag_test::gl_window_test
{
};

// The expected means come from DecodeTextures, which shares no code with the renderer. The
// textures are then packed into pages, drawn, read back and averaged cell by cell against them.
TEST_F(rgl_textures, EveryFreedoom2TextureDrawsWithItsOwnColours)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    const int W = 1024, H = 768;
    OpenWindow(W, H);

    krag_test::temp_dir_c cache;
    krag_test::Mount({ { krag_test::FREEDOOM2, FILEKIND_IWAD } }, cache.Path());
    strict_errors = false;
    W_InitImages();
    V_InitPalette();
    W_InitFlats();
    W_InitTextures();
    // With no mipmaps, smoothing or hq2x, and the detail level at 2, texels should reach the
    // screen one to one, so the means can be compared closely.
    var_mipmapping = 0;
    var_smoothing = 0;
    detail_level = 2;
    hq2x_scaling = 0;

    std::map<std::string, mean_s> want = DecodeTextures(krag_test::ReadWadLumps(krag_test::FREEDOOM2));
    // Guards against passing with next to nothing decoded.
    ASSERT_GT(want.size(), 100u);

    // The newest texture of each name, as lookups find them; the names
    // that mark "no texture" are never found.
    std::vector<const image_c *> textures;
    for (const auto &entry : want)
    {
        if (entry.first == "AASTINKY" || entry.first == "AASHITTY" || entry.first == "BADPATCH" ||
            entry.first == "ABADONE")
            continue;
        const image_c *image = W_ImageLookup(entry.first.c_str(), INS_Texture, ILF_Exact | ILF_Null);
        ASSERT_TRUE(image) << entry.first;
        ASSERT_EQ(image->source_type, IMSRC_Texture) << entry.first;
        textures.push_back(image);
    }

    const char *dump = getenv("KRAG_RENDER_DUMP");
    struct cell_s
    {
        const image_c *image;
        int x, y;
    };
    // Carries over from page to page; only the packing loop advances it.
    size_t next = 0;
    int page = 0, checked = 0;
    while (next < textures.size())
    {
        // Shelves of textures at their own size, bottom up.
        std::vector<cell_s> cells;
        int x = 0, y = 0, shelf = 0;
        while (next < textures.size())
        {
            const image_c *im = textures[next];
            ASSERT_LE(im->actual_w, W) << im->name;
            // Three 256-wide textures sit at x = 0, 258 and 516; a fourth would end at 1030, past
            // 1024, so it starts a new shelf above the tallest of the last one, plus a 2-pixel
            // gap.
            if (x + im->actual_w > W)
                x = 0, y += shelf + 2, shelf = 0;
            // Leaves next unchanged, so this texture opens the following page.
            if (y + im->actual_h > H)
                break;
            cells.push_back({ im, x, y });
            x += im->actual_w + 2;
            shelf = std::max(shelf, (int)im->actual_h);
            next++;
        }
        // A texture taller than the window would never fit, and without this check the outer loop
        // would run forever.
        ASSERT_FALSE(cells.empty());

        // Black must lie beneath the holes, as the expected means count them as black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        RGL_SetupMatrices2D();
        // The texture coordinates stop at actual size over total size, which leaves out padding: 6
        // pixels in a total of 8 gives 0.75.
        for (const cell_s &c : cells)
            RGL_DrawImage((float)c.x, (float)c.y, c.image->actual_w, c.image->actual_h, c.image, 0, 0,
                          (float)c.image->actual_w / c.image->total_w,
                          (float)c.image->actual_h / c.image->total_h, nullptr, 1.0f, nullptr);

        std::vector<unsigned char> screen((size_t)W * H * 3);
        // The page is read from the back buffer, where it was drawn, before any swap.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, screen.data());

        for (const cell_s &c : cells)
        {
            mean_s got;
            // Rows from glReadPixels start at the bottom, like the drawing coordinates, so no flip
            // is needed here.
            for (int yy = c.y; yy < c.y + c.image->actual_h; yy++)
                for (int xx = c.x; xx < c.x + c.image->actual_w; xx++)
                {
                    const unsigned char *p = &screen[((size_t)yy * W + xx) * 3];
                    got.r += p[0], got.g += p[1], got.b += p[2];
                }
            double n = (double)c.image->actual_w * c.image->actual_h;
            got.r /= n, got.g /= n, got.b /= n;
            const mean_s &w = want.at(c.image->name);
            // One step out of 255 leaves room for rounding.
            EXPECT_NEAR(got.r, w.r, 1.0) << c.image->name;
            EXPECT_NEAR(got.g, w.g, 1.0) << c.image->name;
            EXPECT_NEAR(got.b, w.b, 1.0) << c.image->name;
            checked++;
        }

        if (dump && dump[0])
        {
            // Top row first for the picture file.
            std::vector<unsigned char> top_down(screen.size());
            for (int row = 0; row < H; row++)
                memcpy(&top_down[(size_t)row * W * 3], &screen[(size_t)(H - 1 - row) * W * 3], (size_t)W * 3);
            std::string path = std::string(dump) + "/textures_" + std::to_string(page) + ".png";
            EXPECT_TRUE(krag_test::SaveGrabPNG(path, top_down, W, H));
            printf("Wrote %s\n", path.c_str());
        }
        page++;
    }
    // Confirms that packing neither dropped nor repeated a texture.
    EXPECT_EQ(checked, (int)textures.size());
    printf("%d textures on %d pages\n", checked, page);
}
}
