// The texture cache and upload under Xvfb, read back from GL: sizes by
// detail level and the driver's limit, filters by smoothing and mipmap
// level, clamping, RGB or RGBA by the transparent index, alpha thresholds
// per level, one texture per colourmap, hq2x by source type, remapping
// ties, short WAD palettes, switch pairs and deleting every texture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qsl/colmaps.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "tests/render/image/image_harness.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

using namespace image_test;

namespace
{
struct level_s
{
    int w, h, format;
};

level_s Level(GLuint tex, int level)
{
    level_s out = { 0, 0, 0 };
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &out.format);
    return out;
}

int Param(GLuint tex, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Level `level` as R G B A bytes, bottom row first.
std::vector<unsigned char> Pixels(GLuint tex, int level)
{
    level_s l = Level(tex, level);
    std::vector<unsigned char> rgba((size_t)l.w * l.h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// 6 x 5, each pixel its own grey: 10 + column + 6 x row (from the top).
std::string GradePatch()
{
    std::vector<column_t> columns;
    for (int x = 0; x < 6; x++)
    {
        std::string pixels;
        for (int row = 0; row < 5; row++)
            pixels += char(10 + x + 6 * row);
        columns.push_back({ { 0, pixels } });
    }
    return Patch(6, 5, 0, 0, columns);
}

// A patch of one colour whose column x has no post at row y, so that
// pixel stays transparent (x -1 for none).
std::string PatchWithHole(int w, int h, char colour, int x = -1, int y = 0)
{
    std::vector<column_t> columns;
    for (int c = 0; c < w; c++)
    {
        if (c != x)
        {
            columns.push_back({ { 0, std::string(h, colour) } });
            continue;
        }
        column_t posts;
        if (y > 0)
            posts.push_back({ 0, std::string(y, colour) });
        if (y + 1 < h)
            posts.push_back({ y + 1, std::string(h - y - 1, colour) });
        columns.push_back(posts);
    }
    return Patch(w, h, 0, 0, columns);
}

class rgl_texgl : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        var_mipmapping = 0;
        var_smoothing = 0;
        detail_level = 1;
        hq2x_scaling = 0;
    }
    void TearDown() override
    {
        W_DeleteAllImages();
        gl_window_test::TearDown();
    }

    // One IWAD: a grey palette, patches, textures (a 64 x 64 patch tiles
    // the big ones), a flat, a graphic and a sprite.
    void MountFixture(wad_writer_c extra_pwad = wad_writer_c())
    {
        wad_writer_c wad(true);
        wad.Add("PLAYPAL", Playpal())
            .Add("PNAMES", Pnames({ "TILE", "HOLEY", "GRADE" }))
            .Add("TEXTURE1", TextureLump({ { "SQUARE", 256, 256, Tiles(256, 256) },
                                           { "WIDE", 512, 256, Tiles(512, 256) },
                                           { "TALL", 256, 512, Tiles(256, 512) },
                                           { "SKY1", 256, 128, Tiles(256, 128) },
                                           { "MASKED", 64, 64, { { 0, 0, 1 } } },
                                           { "SW1PULL", 64, 64, { { 0, 0, 0 } } },
                                           { "SW2PULL", 64, 64, { { 0, 0, 0 } } },
                                           { "ODD", 6, 5, { { 0, 0, 2 } } },
                                           { "SKYODD", 6, 5, { { 0, 0, 2 } } } }))
            .Add("P_START")
            .Add("TILE", SolidPatch(64, 64, 100))
            .Add("HOLEY", PatchWithHole(64, 64, 100, 3, 5))
            .Add("GRADE", GradePatch())
            .Add("P_END")
            .Add("F_START")
            .Add("FLOOR", std::string(4096, '\x40'))
            .Add("F_END")
            .Add("PIC", PatchWithHole(8, 4, 120))
            .Add("PICHOLE", PatchWithHole(8, 4, 120, 2, 1))
            .Add("S_START")
            .Add("SPRTA0", PatchWithHole(8, 4, 120, 2, 1))
            .Add("S_END");
        std::vector<wad_writer_c> wads = { wad };
        wads.push_back(extra_pwad);
        mounted.reset(new mounted_c(wads));
        W_InitFlats();
        W_InitTextures();
    }

    static std::vector<texpatch_rec_s> Tiles(int w, int h)
    {
        std::vector<texpatch_rec_s> tiles;
        for (int y = 0; y < h; y += 64)
            for (int x = 0; x < w; x += 64)
                tiles.push_back({ x, y, 0 });
        return tiles;
    }

    static const image_c *Texture(const char *name)
    {
        return W_ImageLookup(name, INS_Texture, ILF_Exact | ILF_Null);
    }

    std::unique_ptr<mounted_c> mounted;
};

TEST_F(rgl_texgl, ValidSizesArePowersOfTwoUpTo4096)
{
    const int rows[][2] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 4 }, { 5, 8 }, { 33, 64 }, { 4096, 4096 } };
    for (const auto &row : rows)
        EXPECT_EQ(W_MakeValidSize(row[0]), row[1]) << row[0];
    KRAG_EXPECT_FATAL(W_MakeValidSize(4097), "Texture size (4097) too large !\n");
}

TEST_F(rgl_texgl, WallTexturesAreHeldToTheDetailLevelsPixels)
{
    MountFixture();
    struct
    {
        const char *name;
        int detail, w, h;
    } rows[] = {
        { "SQUARE", 0, 256, 256 }, { "WIDE", 0, 256, 256 }, { "TALL", 0, 256, 256 },
        { "WIDE", 1, 512, 256 },   { "TALL", 2, 256, 512 },
    };
    for (const auto &row : rows)
    {
        W_DeleteAllImages();
        detail_level = row.detail;
        level_s l = Level(W_ImageCache(Texture(row.name), false, nullptr), 0);
        EXPECT_EQ(l.w, row.w) << row.name << " at detail " << row.detail;
        EXPECT_EQ(l.h, row.h) << row.name << " at detail " << row.detail;
    }

    // The driver's limit halves each side on its own.
    W_DeleteAllImages();
    int saved = glmax_tex_size;
    glmax_tex_size = 128;
    detail_level = 2;
    level_s l = Level(W_ImageCache(Texture("WIDE"), false, nullptr), 0);
    glmax_tex_size = saved;
    EXPECT_EQ(l.w, 128);
    EXPECT_EQ(l.h, 128);
}

TEST_F(rgl_texgl, FiltersFollowSmoothingMipmappingAndTheImageKind)
{
    MountFixture();
    struct
    {
        const char *name;
        int mipmapping, smoothing;
        int min_filter, mag_filter, levels;
    } rows[] = {
        // A wall texture builds levels down to 1 x 1 when mipmapping.
        { "SQUARE", 2, 0, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, 9 },
        { "SQUARE", 1, 1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 9 },
        { "SQUARE", 0, 0, GL_NEAREST, GL_NEAREST, 1 },
        // A masked one never gets the trilinear filter.
        { "MASKED", 2, 0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 7 },
        { "MASKED", 2, 1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 7 },
        // Skies: never mipmapped, always smooth.
        { "SKY1", 2, 0, GL_LINEAR, GL_LINEAR, 1 },
    };
    for (const auto &row : rows)
    {
        W_DeleteAllImages();
        var_mipmapping = row.mipmapping;
        var_smoothing = row.smoothing;
        GLuint tex = W_ImageCache(Texture(row.name), false, nullptr);
        std::string what = std::string(row.name) + " mip " + std::to_string(row.mipmapping) +
                           " smooth " + std::to_string(row.smoothing);
        EXPECT_EQ(Param(tex, GL_TEXTURE_MIN_FILTER), row.min_filter) << what;
        EXPECT_EQ(Param(tex, GL_TEXTURE_MAG_FILTER), row.mag_filter) << what;
        // The last level is 1 x 1 when there are mipmaps; none follows it.
        EXPECT_EQ(Level(tex, row.levels - 1).w, row.levels > 1 ? 1 : Level(tex, 0).w) << what;
        EXPECT_EQ(Level(tex, row.levels).w, 0) << what;
    }

    // Sprites and graphics are never mipmapped.
    var_mipmapping = 2;
    const image_c *sprite = W_ImageCreateSprite("SPRTA0", W_CheckNumForName2("SPRTA0"), false);
    ASSERT_TRUE(sprite);
    GLuint tex = W_ImageCache(sprite, false, nullptr);
    EXPECT_EQ(Param(tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(Level(tex, 1).w, 0);
}

TEST_F(rgl_texgl, GraphicsClampAndWallsRepeat)
{
    MountFixture();
    GLuint pic = W_ImageCache(W_ImageLookup("PIC"), false, nullptr);
    EXPECT_EQ(Param(pic, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Param(pic, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    GLuint wall = W_ImageCache(Texture("SQUARE"), false, nullptr);
    EXPECT_EQ(Param(wall, GL_TEXTURE_WRAP_S), GL_REPEAT);

    r_dumbclamp = 1;
    W_DeleteAllImages();
    pic = W_ImageCache(W_ImageLookup("PIC"), false, nullptr);
    EXPECT_EQ(Param(pic, GL_TEXTURE_WRAP_T), GL_CLAMP);
}

TEST_F(rgl_texgl, OnlyTheTransparentIndexMakesAnAlphaChannel)
{
    MountFixture();
    const image_c *solid = W_ImageLookup("PIC");
    const image_c *holed = W_ImageLookup("PICHOLE");
    GLuint s = W_ImageCache(solid, false, nullptr);
    GLuint h = W_ImageCache(holed, false, nullptr);
    EXPECT_EQ(Level(s, 0).format, GL_RGB);
    EXPECT_EQ(Level(h, 0).format, GL_RGBA);
    EXPECT_EQ(solid->opacity, OPAC_Solid);
    EXPECT_EQ(holed->opacity, OPAC_Masked);

    // The block is 8 x 4, bottom row first: picture row 1 is block row 2.
    std::vector<unsigned char> px = Pixels(h, 0);
    EXPECT_EQ(px[(2 * 8 + 2) * 4 + 3], 0);
    EXPECT_EQ(px[(2 * 8 + 3) * 4 + 3], 255);
    EXPECT_EQ(px[(2 * 8 + 3) * 4 + 0], 120);
}

TEST_F(rgl_texgl, MaskedAlphaIsThresholdedAfterEachShrink)
{
    // Every 2 x 2 square has two clear and two opaque pixels: shrunk, its
    // alpha averages 127, which level 1 keeps (96) and level 0 would drop (144).
    auto make = []() {
        auto img = std::make_unique<plib::image_data_c>(4, 4, 4);
        for (int i = 0; i < 16; i++)
        {
            unsigned char *p = img->pixels + i * 4;
            p[0] = p[1] = p[2] = 200;
            p[3] = (i % 2) ? 255 : 0;
        }
        return img;
    };

    var_mipmapping = 2;
    auto img = make();
    GLuint tex = R_UploadTexture(img.get(), UPL_MipMap | UPL_Thresh, 1 << 20);
    EXPECT_EQ(Param(tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(Pixels(tex, 0)[3], 0);
    EXPECT_EQ(Pixels(tex, 0)[7], 255);
    EXPECT_EQ(Pixels(tex, 1)[3], 255);
    EXPECT_EQ(Pixels(tex, 2)[3], 255);

    // Shrunk to the pixel limit, level 0 is thresholded at 144.
    img = make();
    tex = R_UploadTexture(img.get(), UPL_MipMap | UPL_Thresh, 4);
    EXPECT_EQ(Level(tex, 0).w, 2);
    EXPECT_EQ(Pixels(tex, 0)[3], 0);
    glDeleteTextures(1, &tex);
}

TEST_F(rgl_texgl, EachColourmapHasItsOwnTexture)
{
    MountFixture();
    colourmap_c red, blue;
    red.gl_colour = 0xFF0000;
    blue.gl_colour = 0x0000FF;
    const image_c *flat = W_ImageLookup("FLOOR", INS_Flat);

    GLuint plain = W_ImageCache(flat, false, nullptr);
    GLuint r = W_ImageCache(flat, false, &red);
    GLuint b = W_ImageCache(flat, false, &blue);
    EXPECT_NE(r, b);
    EXPECT_NE(r, plain);
    EXPECT_EQ(W_ImageCache(flat, false, &red), r);
    EXPECT_EQ(flat->cache.size(), 3u);

    // Grey 64 seen through each colour.
    std::vector<unsigned char> px = Pixels(r, 0);
    EXPECT_EQ(px[0], 64);
    EXPECT_EQ(px[1], 0);
    px = Pixels(b, 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 64);

    // Deleting drops every texture; the next use builds a new one.
    W_DeleteAllImages();
    for (cached_image_s *rc : image_cache)
        EXPECT_EQ(rc->tex_id, 0u);
    EXPECT_FALSE(glIsTexture(r));
    EXPECT_NE(W_ImageCache(flat, false, &red), 0u);
}

TEST_F(rgl_texgl, Hq2xDoublesOnlyTheTypesItsLevelNames)
{
    MountFixture();
    const image_c *graphic = W_ImageLookup("PIC");
    const image_c *sprite = W_ImageCreateSprite("SPRTA0", W_CheckNumForName2("SPRTA0"), false);
    const image_c *wall = Texture("MASKED");
    struct
    {
        int level;
        int graphic_w, sprite_w, wall_w;
    } rows[] = { { 0, 8, 8, 64 }, { 1, 16, 8, 64 }, { 2, 16, 16, 64 }, { 3, 16, 16, 128 } };
    for (const auto &row : rows)
    {
        W_DeleteAllImages();
        hq2x_scaling = row.level;
        EXPECT_EQ(Level(W_ImageCache(graphic, false, nullptr), 0).w, row.graphic_w) << row.level;
        EXPECT_EQ(Level(W_ImageCache(sprite, false, nullptr), 0).w, row.sprite_w) << row.level;
        EXPECT_EQ(Level(W_ImageCache(wall, false, nullptr), 0).w, row.wall_w) << row.level;
    }
}

TEST_F(rgl_texgl, RemappingTakesTheLowestOfEqualMatches)
{
    std::vector<unsigned char> old_pal(768, 0), new_pal(768, 0);
    // Entries 5 and 9 are both exactly (10, 20, 30); 7 is near (50, 50, 50).
    for (int i = 0; i < 256; i++)
    {
        old_pal[i * 3] = new_pal[i * 3] = (unsigned char)i;
        old_pal[i * 3 + 1] = new_pal[i * 3 + 1] = 200;
    }
    const unsigned char same[3] = { 10, 20, 30 };
    for (int i : { 5, 9 })
        for (int c = 0; c < 3; c++)
            old_pal[i * 3 + c] = same[c];
    new_pal[5 * 3] = 1, new_pal[5 * 3 + 1] = 2, new_pal[5 * 3 + 2] = 3;
    new_pal[9 * 3] = 7, new_pal[9 * 3 + 1] = 8, new_pal[9 * 3 + 2] = 9;

    plib::image_data_c img(40, 1, 4);
    for (int i = 0; i < 40; i++)
    {
        unsigned char *p = img.pixels + i * 4;
        // Mostly the tied colour, some clear pixels, some of an unchanged entry.
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
        if (i % 5 == 1)
            p[3] = 0;
        if (i % 5 == 2)
            p[0] = 100, p[1] = 200, p[2] = 0;
    }
    R_PaletteRemapRGBA(&img, new_pal.data(), old_pal.data());
    for (int i = 0; i < 40; i++)
    {
        const unsigned char *p = img.pixels + i * 4;
        std::vector<int> got = { p[0], p[1], p[2] };
        std::vector<int> want = { 1, 2, 3 };
        if (i % 5 == 1)
            want = { 10, 20, 30 };
        if (i % 5 == 2)
            want = { 100, 200, 0 };
        EXPECT_EQ(got, want) << "pixel " << i;
    }
}

TEST_F(rgl_texgl, AShortWadPaletteWarnsOnceAndTheMainOneServes)
{
    wad_writer_c pwad;
    pwad.Add("PLAYPAL", std::string(100, '\x7f')).Add("PWPIC", PatchWithHole(8, 4, 30))
        .Add("PWPIC2", PatchWithHole(8, 4, 40));
    MountFixture(pwad);
    const image_c *one = W_ImageLookup("PWPIC");
    const image_c *two = W_ImageLookup("PWPIC2");
    ASSERT_GE(one->source_palette, 0);

    krag_test::log_capture_c log;
    GLuint a = W_ImageCache(one, false, nullptr);
    GLuint b = W_ImageCache(two, false, nullptr);
    std::string text = log.Text();
    size_t first = text.find("WARNING: Palette lump PLAYPAL is too short (100 bytes)");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("too short", first + 40), std::string::npos) << text;
    EXPECT_EQ(Pixels(a, 0)[0], 30);
    EXPECT_EQ(Pixels(b, 0)[0], 40);
}

TEST_F(rgl_texgl, PrecachingASwitchReadiesItsOtherState)
{
    MountFixture();
    const image_c *pull = Texture("SW1PULL");
    const image_c *other = Texture("SW2PULL");
    W_ImagePreCache(pull);
    ASSERT_EQ(other->cache.size(), 1u);
    EXPECT_NE(other->cache[0]->tex_id, 0u);
    EXPECT_EQ(Texture("SQUARE")->cache.size(), 0u);
}

TEST_F(rgl_texgl, PaddingRepeatsThePictureExceptInASky)
{
    MountFixture();
    // The 6 x 5 picture in its 8 x 8 texture (bottom row first): right of
    // it column 0 and then, where the texture wraps to its left edge,
    // column 5; above it row 0, then the rows leading into it from below.
    const int columns[8] = { 0, 1, 2, 3, 4, 5, 0, 5 };
    const int rows[8] = { 0, 1, 2, 3, 4, 0, 3, 4 };
    std::vector<unsigned char> odd = Pixels(W_ImageCache(Texture("ODD"), false, nullptr), 0);
    std::vector<unsigned char> sky = Pixels(W_ImageCache(Texture("SKYODD"), false, nullptr), 0);
    ASSERT_EQ(odd.size(), 8u * 8 * 4);
    ASSERT_EQ(sky.size(), 8u * 8 * 4);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
        {
            // Block row y holds picture row 4 − y.
            const int grey = 10 + columns[x] + 6 * (4 - rows[y]);
            EXPECT_EQ(odd[(y * 8 + x) * 4], grey) << "ODD at " << x << ", " << y;
            const bool picture = x < 6 && y < 5;
            EXPECT_EQ(sky[(y * 8 + x) * 4], picture ? grey : 0) << "SKYODD at " << x << ", " << y;
        }
}
}
