// PNG loading, header reading and saving: the colour types, depths,
// transparency and interlacing that libpng can write, oversized and
// damaged files, and the base game's flats round-tripped exactly.
#include "plib/image_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fatal.h"
#include "tests/support/image_fixtures.h"

using krag_test::PixelAt;
using plib::image_data_c;

namespace
{
// Builds PNG files in memory with libpng, loads them through the plib functions and compares the
// pixels, and also sends blocks out through PNG_Save and back. A png_fixture_s describes a file,
// WritePng turns it into bytes, and Load and Info feed such bytes to the code under test.
// RgbPicture and ExpectRgbPicture share one pixel formula, so a misplaced row or column shows up
// as a wrong colour. PNG rows run from the top while blocks are stored bottom row first, which is
// why the checks turn y round. For files that must be refused, AppendChunk and HugeRgbaStart
// assemble the bytes by hand.
struct png_fixture_s
{
    png_fixture_s(int w, int h, int type, int depth)
        : width(w), height(h), colour_type(type), bit_depth(depth)
    {
    }

    int width;
    int height;
    int colour_type;
    int bit_depth;
    bool interlaced = false;
    // Packed rows as libpng takes them, top row first.
    std::vector<std::string> rows;
    std::vector<png_color> palette;
    // Raw tRNS bytes, used here as one alpha per palette entry from the first entry on. Left
    // empty, no tRNS chunk is written.
    std::string trns;
};

// libpng hands over its output in pieces, in file order. The io pointer is the string that
// WritePng registered, so appending each piece rebuilds the file.
void AppendData(png_structp png_ptr, png_bytep data, png_size_t size)
{
    static_cast<std::string *>(png_get_io_ptr(png_ptr))->append((const char *)data, size);
}

std::string WritePng(const png_fixture_s &fx)
{
    std::string out;
    png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info_ptr = png_create_info_struct(png_ptr);
    // libpng reports an error by jumping back here instead of returning. Both pointers are set
    // before this point and not changed until they are destroyed, so they are still valid for the
    // cleanup.
    if (setjmp(png_jmpbuf(png_ptr)))
    {
        ADD_FAILURE() << "libpng could not write the fixture";
        png_destroy_write_struct(&png_ptr, &info_ptr);
        return out;
    }
    png_set_write_fn(png_ptr, &out, AppendData, nullptr);
    png_set_IHDR(png_ptr, info_ptr, fx.width, fx.height, fx.bit_depth, fx.colour_type,
                 fx.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!fx.palette.empty())
        png_set_PLTE(png_ptr, info_ptr, fx.palette.data(), fx.palette.size());
    if (!fx.trns.empty())
        png_set_tRNS(png_ptr, info_ptr, (png_const_bytep)fx.trns.data(), fx.trns.size(), nullptr);

    // libpng keeps only these pointers, so both this vector and the strings in fx.rows must
    // outlive the png_write_png call.
    std::vector<png_bytep> rows;
    for (const std::string &row : fx.rows)
        rows.push_back((png_bytep)row.data());
    png_set_rows(png_ptr, info_ptr, rows.data());
    // The identity transform sends the packed rows to the file as they are, so a fixture must
    // already hold 2-bit pixels packed and 16-bit samples high byte first. Interlacing still takes
    // whole rows, as libpng splits them into passes itself.
    png_write_png(png_ptr, info_ptr, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png_ptr, &info_ptr);
    return out;
}

std::unique_ptr<image_data_c> Load(const std::string &data, int flags = 0)
{
    return krag_test::LoadBytes(plib::PNG_Load, data, flags);
}

bool Info(const std::string &data, int *w, int *h, bool *solid)
{
    return krag_test::InfoBytes(plib::PNG_GetInfo, data, w, h, solid);
}

// An RGB picture whose every pixel tells where it is.
png_fixture_s RgbPicture(int w, int h)
{
    png_fixture_s fx = {w, h, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < h; y++)
    {
        std::string row;
        // Red is x, green is y and blue is x ^ y, each cut to its low 8 bits: pixel (5,3) stores
        // 5, 3, 6.
        for (int x = 0; x < w; x++)
            row += {(char)x, (char)y, (char)(x ^ y)};
        fx.rows.push_back(row);
    }
    return fx;
}

// Returns void because the ASSERT macros need it, and a failure ends only this helper, not the
// test that called it. It checks the used size, so it suits padded blocks too.
void ExpectRgbPicture(const image_data_c &img, int w, int h)
{
    ASSERT_EQ(img.used_w, w);
    ASSERT_EQ(img.used_h, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            // Picture row y is looked for in block row h - 1 - y, so in a picture 60 high the top
            // row is block row 59.
            ASSERT_EQ(PixelAt(img, x, h - 1 - y),
                      (std::vector<int>{x & 0xFF, y & 0xFF, (x ^ y) & 0xFF}))
                << x << "," << y;
        }
}

// Saves through PNG_Save into a temporary stream and returns the bytes.
std::string Save(const image_data_c &img, int level)
{
    return krag_test::SavedBytes([&](FILE *fp) { return plib::PNG_Save(fp, &img, level); });
}
}

TEST(ImagePng, RgbRoundedUpToPowersOfTwo)
{
    std::string data = WritePng(RgbPicture(100, 60));
    auto img = Load(data, plib::IMG_LOAD_POW2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 128);
    EXPECT_EQ(img->height, 64);
    EXPECT_EQ(img->bpp, 3);
    ExpectRgbPicture(*img, 100, 60);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
        {
            // Only the padding right of column 99 and above block row 59 is checked here, and it
            // must be zero, not left over memory.
            if (x >= 100 || y >= 60)
            {
                ASSERT_EQ(PixelAt(*img, x, y), (std::vector<int>{0, 0, 0})) << x << "," << y;
            }
        }

    // Without the flag the block has exactly the picture's size.
    auto exact = Load(data);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->width, 100);
    EXPECT_EQ(exact->height, 60);
}

TEST(ImagePng, InterlacedLoadsLikePlain)
{
    png_fixture_s fx = RgbPicture(13, 11);
    // An interlaced file spreads each area over several passes, so the pixels match only if the
    // loader has gone through all of them.
    fx.interlaced = true;
    auto img = Load(WritePng(fx));
    ASSERT_TRUE(img);
    ExpectRgbPicture(*img, 13, 11);
}

TEST(ImagePng, PaletteWithTransparencyGivesAlpha)
{
    png_fixture_s fx = {4, 1, PNG_COLOR_TYPE_PALETTE, 8};
    fx.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The explicit length keeps the leading zero byte, which would otherwise end the string. Only
    // two alphas are given for three colours, so the third entry has to come out opaque, as 255.
    fx.trns = std::string("\x00\x80", 2);
    fx.rows = {std::string("\x00\x01\x02\x01", 4)};
    std::string data = WritePng(fx);

    auto img = Load(data);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->bpp, 4);
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{10, 20, 30, 0}));
    EXPECT_EQ(PixelAt(*img, 1, 0), (std::vector<int>{40, 50, 60, 128}));
    EXPECT_EQ(PixelAt(*img, 2, 0), (std::vector<int>{70, 80, 90, 255}));

    int w = 0, h = 0;
    // Starts as the opposite of the expected answer, so the check fails if Info leaves it unset.
    bool solid = true;
    ASSERT_TRUE(Info(data, &w, &h, &solid));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_FALSE(solid);

    // The same picture without tRNS is solid and three bytes per pixel.
    fx.trns.clear();
    data = WritePng(fx);
    img = Load(data);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->bpp, 3);
    ASSERT_TRUE(Info(data, &w, &h, &solid));
    EXPECT_TRUE(solid);
}

TEST(ImagePng, LowDepthGreyIsScaledToFullRange)
{
    // Four 2-bit levels in one byte: 0, 1, 2, 3.
    png_fixture_s fx = {4, 1, PNG_COLOR_TYPE_GRAY, 2};
    // 0x1B is 00 01 10 11 in binary, with the first pixel in the high bits. Each level is scaled
    // by 255 / 3, so 1 becomes 85 and 2 becomes 170.
    fx.rows = {std::string("\x1B", 1)};
    auto img = Load(WritePng(fx));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->bpp, 3);
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(PixelAt(*img, 1, 0), (std::vector<int>{85, 85, 85}));
    EXPECT_EQ(PixelAt(*img, 2, 0), (std::vector<int>{170, 170, 170}));
    EXPECT_EQ(PixelAt(*img, 3, 0), (std::vector<int>{255, 255, 255}));
}

TEST(ImagePng, GreyAlphaAndSixteenBitRgba)
{
    png_fixture_s ga = {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8};
    ga.rows = {"\x40\x90"};
    auto img = Load(WritePng(ga));
    ASSERT_TRUE(img);
    // The single grey sample is repeated in all three colour channels and alpha follows as the
    // fourth.
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{0x40, 0x40, 0x40, 0x90}));

    png_fixture_s deep = {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16};
    // Two pixels of four samples, two bytes each, make 16 bytes, and the length is explicit
    // because some are zero. Each sample comes back as its high byte: 0x1234 gives 0x12.
    deep.rows = {std::string("\x12\x34\x56\x78\x9A\xBC\xDE\xF0"
                             "\xFF\xFF\x00\x00\x80\x00\x7F\xFF", 16)};
    img = Load(WritePng(deep));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->bpp, 4);
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{0x12, 0x56, 0x9A, 0xDE}));
    EXPECT_EQ(PixelAt(*img, 1, 0), (std::vector<int>{0xFF, 0x00, 0x80, 0x7F}));
}

TEST(ImagePng, OversizedPicturesAreRefusedBeforeAllocating)
{
    // 20000 fits a 16-bit size but its power of two does not; 40000 fits
    // neither way.
    png_fixture_s wide = {20000, 1, PNG_COLOR_TYPE_GRAY, 8};
    wide.rows = {std::string(20000, '\x55')};
    std::string data = WritePng(wide);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(data, plib::IMG_LOAD_POW2));
    // The same file loads without the flag, which shows that the rounding to 32768 caused the
    // refusal and not the width of 20000.
    auto exact = Load(data);
    png_fixture_s wider = {40000, 1, PNG_COLOR_TYPE_GRAY, 8};
    wider.rows = {std::string(40000, '\x55')};
    EXPECT_FALSE(Load(WritePng(wider)));
    // The capture ends before the ASSERT below, which leaves the test on failure. Googletest
    // allows one stderr capture at a time, so an open one would break the next test that starts
    // its own.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->width, 20000);
}

TEST(ImagePng, NotPngAndDamagedData)
{
    EXPECT_FALSE(plib::PNG_IsDataPNG((const unsigned char *)"\x89PN", 3));
    // Four matching bytes are enough here: the rest of the eight-byte signature is not compared.
    EXPECT_TRUE(plib::PNG_IsDataPNG((const unsigned char *)"\x89PNGxxxx", 8));
    EXPECT_FALSE(plib::PNG_IsDataPNG((const unsigned char *)"GIF89a", 6));

    int w, h;
    bool solid;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load("GIF89a"));
    EXPECT_FALSE(Load("\x89PNG"));
    // The whole signature is right this time, so the failure has to come from reading the chunks
    // after it.
    EXPECT_FALSE(Info("\x89PNG\r\n\x1A\nrubbish", &w, &h, &solid));

    std::string good = WritePng(RgbPicture(16, 16));
    // Half the file still has its signature and header, so loading starts and then runs out of
    // data.
    std::string truncated = good.substr(0, good.size() / 2);
    EXPECT_FALSE(Load(truncated));
    std::string corrupt = good;
    // The signature and header chunk take the first 33 bytes and stay intact, so the file still
    // looks like a PNG and the damage falls on the image data. XOR with a nonzero value changes
    // every byte it touches.
    for (size_t i = 40; i < corrupt.size() - 20; i++)
        corrupt[i] ^= 0x5A;
    EXPECT_FALSE(Load(corrupt));
    std::string err = testing::internal::GetCapturedStderr();
    // One capture covers all the calls above, so these lines prove that each message appeared, not
    // which call printed it.
    EXPECT_NE(err.find("PNG_Load - File is not a PNG image !"), std::string::npos);
    EXPECT_NE(err.find("PNG_Load - Error loading PNG image !"), std::string::npos);
    EXPECT_NE(err.find("PNG: Error loading PNG image !"), std::string::npos);
}

TEST(ImagePng, SaveWritesTheUsedAreaTopRowFirst)
{
    image_data_c img(512, 256, 3);
    // The fill makes the unused area differ from the picture, so saving with the wrong stride or
    // size would bring 0xEE into the result.
    img.Clear(0xEE);
    img.used_w = 320;
    img.used_h = 200;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
        {
            // Rows are 512 pixels apart although only 320 are used.
            unsigned char *p = img.pixels + (y * 512 + x) * 3;
            // Block row y is picture row 199 - y.
            p[0] = x;
            p[1] = 199 - y;
            p[2] = x ^ (199 - y);
        }

    std::string data = Save(img, 4);
    int w = 0, h = 0;
    bool solid = false;
    ASSERT_TRUE(Info(data, &w, &h, &solid));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_TRUE(solid);

    auto back = Load(data);
    ASSERT_TRUE(back);
    ExpectRgbPicture(*back, 320, 200);

    image_data_c rgba(2, 2, 4);
    for (int i = 0; i < 16; i++)
        rgba.pixels[i] = i * 16;
    // Level 9 is the highest that zlib accepts, and 10 is tried below as the first one refused.
    // Saving and loading each turn the rows round, so the bytes return in their original order.
    back = Load(Save(rgba, 9));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->bpp, 4);
    EXPECT_EQ(std::vector<int>(back->pixels, back->pixels + 16),
              std::vector<int>(rgba.pixels, rgba.pixels + 16));

    image_data_c pal(2, 2, 1);
    FILE *fp = tmpfile();
    KRAG_EXPECT_FATAL(plib::PNG_Save(fp, &pal, 4), "Assertion 'img->bpp >= 3'");
    KRAG_EXPECT_FATAL(plib::PNG_Save(fp, &img, 10), "Assertion 'compress <= Z_BEST_COMPRESSION'");
    fclose(fp);
}

TEST(ImagePng, FreedoomPaletteAndFlatsRoundTripExactly)
{
    std::vector<krag_test::rgb_picture_s> pictures = krag_test::FreedoomPictures();
    if (pictures.empty())
        GTEST_SKIP() << "freedoom is not installed";

    for (const auto &pic : pictures)
    {
        auto block = krag_test::BottomUpBlock(pic);
        const image_data_c &img = *block;

        auto back = Load(Save(img, 4));
        ASSERT_TRUE(back) << pic.name;
        ASSERT_EQ(back->bpp, 3);
        ASSERT_EQ(back->width, pic.width);
        // PNG is lossless, so the bytes must be equal. The width check above has to pass first: a
        // padded block would not hold the picture as one unbroken run of width * height * 3 bytes.
        ASSERT_EQ(0, memcmp(back->pixels, img.pixels, pic.width * pic.height * 3)) << pic.name;
    }
}

namespace
{
// Writes one chunk: length, four-letter type, data and CRC, with both numbers high byte first. The
// length counts only the data, while the CRC covers type and data but not the length. A mistake in
// either would get the file refused for the wrong reason.
void AppendChunk(std::string &out, const char *type, const std::string &data)
{
    unsigned char len[4] = {(unsigned char)(data.size() >> 24), (unsigned char)(data.size() >> 16),
                            (unsigned char)(data.size() >> 8), (unsigned char)data.size()};
    out.append((const char *)len, 4);
    std::string body = std::string(type, 4) + data;
    out += body;
    uLong crc = crc32(0, (const Bytef *)body.data(), body.size());
    unsigned char c[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16),
                          (unsigned char)(crc >> 8), (unsigned char)crc};
    out.append((const char *)c, 4);
}

// The signature, a header for a w x h RGBA picture and the compressed
// data of its first two rows only.
std::string HugeRgbaStart(int w, int h)
{
    std::string out("\x89PNG\r\n\x1A\n", 8);
    // After the two sizes come bit depth 8, colour type 6 for RGBA, and zeros for compression,
    // filter method and no interlacing.
    unsigned char ihdr[13] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16),
                              (unsigned char)(w >> 8), (unsigned char)w,
                              (unsigned char)(h >> 24), (unsigned char)(h >> 16),
                              (unsigned char)(h >> 8), (unsigned char)h, 8, 6, 0, 0, 0};
    AppendChunk(out, "IHDR", std::string((const char *)ihdr, 13));
    // Each row is a filter byte and four bytes per pixel, so width 32767 needs 131069 bytes a row.
    std::string rows(2 * (1 + (size_t)w * 4), '\x40');
    // The filter byte of both rows must be 0, meaning unfiltered, because the 0x40 used as fill is
    // no valid filter type.
    rows[0] = rows[1 + (size_t)w * 4] = 0;
    // compressBound gives the worst case for the buffer. compress then replaces size with the real
    // length, and the resize drops the unused tail before the chunk is written.
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    compress((Bytef *)&packed[0], &size, (const Bytef *)rows.data(), rows.size());
    packed.resize(size);
    AppendChunk(out, "IDAT", packed);
    return out;
}
}

// Sizes that fit 16 bits but make a block of more bytes than an int can
// address: a small file must not make the loader write outside the block.
TEST(ImagePng, PicturesTooBigToAddressAreRefused)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(HugeRgbaStart(32767, 32767)));
    // 16385 * 4 * 32767 is 2147549180 bytes, only just over the int limit of 2147483647, so this
    // case tests the edge while the one above is far beyond it.
    EXPECT_FALSE(Load(HugeRgbaStart(16385, 32767)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PNG_Load - Error loading PNG image !"), std::string::npos);
}
