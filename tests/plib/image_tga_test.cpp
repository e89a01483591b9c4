// The TGA decoder: every supported type, both row orders, 24 and 32 bits,
// run-length packets across rows, damaged data and refused headers.
#include "plib/image_tga.h"
#include "plib/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fatal.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/report.h"

using krag_test::PixelAt;
using plib::image_data_c;

namespace
{
struct tga_spec_s
{
    int type;
    int width;
    int height;
    int pixel_bits;
    int map_length;
    int map_bits;
    bool top_down;
    int id_length;
};

std::string Header(const tga_spec_s &s)
{
    std::string h(18, '\0');
    h[0] = s.id_length;
    h[1] = s.map_length ? 1 : 0;
    h[2] = s.type;
    h[5] = s.map_length & 0xFF;
    h[6] = s.map_length >> 8;
    h[7] = s.map_bits;
    h[12] = s.width & 0xFF;
    h[13] = s.width >> 8;
    h[14] = s.height & 0xFF;
    h[15] = s.height >> 8;
    h[16] = s.pixel_bits;
    h[17] = s.top_down ? 0x20 : 0;
    return h + std::string(s.id_length, 'x');
}

// The colour of picture pixel (x, y), y counted from the top row.
std::vector<int> Colour(int x, int y, bool alpha)
{
    std::vector<int> c = {x * 40 + 1, y * 30 + 2, (x + y) * 10 + 3};
    if (alpha)
        c.push_back(255 - x - y);
    return c;
}

// Stored pixel bytes: blue, green, red (, alpha).
std::string Stored(const std::vector<int> &c)
{
    std::string s = {(char)c[2], (char)c[1], (char)c[0]};
    if (c.size() == 4)
        s += (char)c[3];
    return s;
}

// Raw pixel rows of a 4 x 4 true-colour picture in file order.
std::string TrueColourRows(bool alpha, bool top_down)
{
    std::string out;
    for (int row = 0; row < 4; row++)
    {
        int y = top_down ? row : 3 - row;
        for (int x = 0; x < 4; x++)
            out += Stored(Colour(x, y, alpha));
    }
    return out;
}

std::unique_ptr<image_data_c> Load(const std::string &data, int flags = 0)
{
    return krag_test::LoadBytes(plib::TGA_Load, data, flags);
}

// Every block holds the picture bottom-up: picture row y is block row
// used_h - 1 - y.
void ExpectPicture(const image_data_c &img, bool alpha)
{
    ASSERT_EQ(img.bpp, alpha ? 4 : 3);
    ASSERT_EQ(img.used_w, 4);
    ASSERT_EQ(img.used_h, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            ASSERT_EQ(PixelAt(img, x, img.used_h - 1 - y), Colour(x, y, alpha)) << x << "," << y;
}
}

TEST(ImageTga, TrueColourInBothRowOrdersAndDepths)
{
    for (bool alpha : {false, true})
        for (bool top_down : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << " top_down " << top_down);
            tga_spec_s s = {2, 4, 4, alpha ? 32 : 24, 0, 0, top_down, 3};
            auto img = Load(Header(s) + TrueColourRows(alpha, top_down));
            ASSERT_TRUE(img);
            ExpectPicture(*img, alpha);
        }
}

TEST(ImageTga, RunLengthPacketsRunAcrossRows)
{
    // Type 10: the first packet repeats one pixel over six pixels, so it
    // runs from row 0 into row 1; raw packets fill the rest.
    tga_spec_s s = {10, 4, 4, 24, 0, 0, true, 0};
    std::string data = Header(s);
    std::vector<int> red = {200, 10, 20};
    data += (char)(0x80 | 5) + Stored(red);
    data += (char)9;
    for (int i = 6; i < 16; i++)
        data += Stored(Colour(i % 4, i / 4, false));

    auto img = Load(data);
    ASSERT_TRUE(img);
    for (int i = 0; i < 16; i++)
    {
        int x = i % 4, y = i / 4;
        EXPECT_EQ(PixelAt(*img, x, 3 - y), i < 6 ? red : Colour(x, y, false)) << i;
    }
}

TEST(ImageTga, ColourMappedTypesUseTheTable)
{
    for (int map_bits : {24, 32})
        for (int type : {1, 9})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " bits " << map_bits);
            bool alpha = map_bits == 32;
            tga_spec_s s = {type, 4, 4, 8, 16, map_bits, false, 0};
            std::string data = Header(s);
            for (int i = 0; i < 16; i++)
                data += Stored(Colour(i % 4, i / 4, alpha));

            // Index i is picture pixel (i % 4, i / 4); rows bottom-up.
            std::string indices;
            for (int row = 0; row < 4; row++)
                for (int x = 0; x < 4; x++)
                    indices += (char)((3 - row) * 4 + x);
            if (type == 9)
            {
                // One raw packet of all sixteen pixels.
                data += (char)15;
            }
            data += indices;

            auto img = Load(data);
            ASSERT_TRUE(img);
            ExpectPicture(*img, alpha);
        }
}

TEST(ImageTga, ColourMappedRunsRepeatTheTableEntry)
{
    // Type 9: a run of seven copies of index 1 crosses into row 1, then a
    // raw packet of nine index-0 pixels fills the rest.
    tga_spec_s s = {9, 4, 4, 8, 2, 32, true, 0};
    std::vector<int> first = {1, 2, 3, 4}, second = {5, 6, 7, 8};
    std::string data = Header(s) + Stored(first) + Stored(second);
    data += std::string(1, (char)(0x80 | 6)) + "\x01";
    data += std::string(1, (char)8) + std::string(9, '\0');

    auto img = Load(data);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->bpp, 4);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(PixelAt(*img, i % 4, 3 - i / 4), i < 7 ? second : first) << i;
}

TEST(ImageTga, IndicesBeyondTheColourMapReadWhite)
{
    tga_spec_s s = {1, 4, 4, 8, 2, 24, false, 0};
    std::string data = Header(s) + Stored({1, 2, 3}) + Stored({4, 5, 6});
    data += std::string(15, '\x01') + "\xFF";
    auto img = Load(data);
    ASSERT_TRUE(img);
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(PixelAt(*img, 3, 3), (std::vector<int>{255, 255, 255}));
}

TEST(ImageTga, PowerOfTwoBlockIsClearedOutsideThePicture)
{
    tga_spec_s s = {2, 5, 4, 24, 0, 0, false, 0};
    std::string data = Header(s) + std::string(5 * 4 * 3, '\x7F');
    auto img = Load(data, plib::IMG_LOAD_POW2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 8);
    EXPECT_EQ(img->height, 4);
    EXPECT_EQ(img->used_w, 5);
    EXPECT_EQ(PixelAt(*img, 4, 0), (std::vector<int>{0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(PixelAt(*img, 5, 0), (std::vector<int>{0, 0, 0}));
}

TEST(ImageTga, DamagedDataGivesAPartlyDecodedBlock)
{
    // Packets that spill past the last row: the picture is still whole.
    tga_spec_s s = {10, 4, 4, 24, 0, 0, true, 0};
    std::vector<int> blue = {0, 0, 250};
    std::string spill = Header(s) + (char)(0x80 | 19) + Stored(blue);
    krag_test::log_capture_c log;
    testing::internal::CaptureStderr();
    auto img = Load(spill);
    std::string out = log.Text();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(img);
    EXPECT_EQ(PixelAt(*img, 3, 0), blue);
    EXPECT_NE(out.find("TGA_Load: WARNING: failure decoding image!"), std::string::npos);

    // Data that ends early keeps what was read; the rest stays cleared
    // under the power-of-two flag (height 5 rounds up to 8).
    tga_spec_s t = {2, 4, 5, 24, 0, 0, true, 0};
    std::string shortened = Header(t) + TrueColourRows(false, true).substr(0, 4 * 3 + 5);
    testing::internal::CaptureStderr();
    img = Load(shortened, plib::IMG_LOAD_POW2);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->height, 8);
    EXPECT_EQ(PixelAt(*img, 3, 4), Colour(3, 0, false));
    EXPECT_EQ(PixelAt(*img, 3, 0), (std::vector<int>{0, 0, 0}));
}

TEST(ImageTga, RefusedHeaders)
{
    std::string rows = TrueColourRows(false, false);
    struct
    {
        const char *what;
        tga_spec_s spec;
    } cases[] = {
        {"grey type 3", {3, 4, 4, 24, 0, 0, false, 0}},
        {"width 2", {2, 2, 4, 24, 0, 0, false, 0}},
        {"width 5000", {2, 5000, 4, 24, 0, 0, false, 0}},
        {"height 3", {2, 4, 3, 24, 0, 0, false, 0}},
    };
    for (auto &c : cases)
        EXPECT_FALSE(Load(Header(c.spec) + rows)) << c.what;

    EXPECT_FALSE(Load(std::string(17, '\0'))) << "short header";

    tga_spec_s s = {2, 4, 4, 24, 0, 0, false, 0};
    std::string id_past_end = Header(s);
    id_past_end[0] = 100;
    EXPECT_FALSE(Load(id_past_end)) << "identification field past the end";
}

TEST(ImageTga, UnsupportedDepthsAreFatal)
{
    tga_spec_s rgb16 = {2, 4, 4, 16, 0, 0, false, 0};
    KRAG_EXPECT_FATAL(Load(Header(rgb16) + std::string(32, '\0')),
                      "TGA_Load: 16 bpp RGB formats not yet supported.");
    tga_spec_s map16 = {1, 4, 4, 8, 4, 16, false, 0};
    KRAG_EXPECT_FATAL(Load(Header(map16)), "TGA_Load: 16 bpp color-mapped formats not yet supported.");
    tga_spec_s nomap = {1, 4, 4, 8, 0, 24, false, 0};
    KRAG_EXPECT_FATAL(Load(Header(nomap)), "TGA_Load: illegal number of colors in image: 0");
    tga_spec_s wide = {1, 4, 4, 16, 4, 24, false, 0};
    KRAG_EXPECT_FATAL(Load(Header(wide)), "TGA_Load: 16 bit color-mapped pixels not supported.");
}

// A host whose fatal hook unwinds loses nothing to a refused colour map:
// the sanitizer build's leak check at exit would see a block made first.
static void ThrowingFatal(const char *message)
{
    throw std::runtime_error(message);
}

TEST(ImageTga, FatalColourMapsAreRefusedBeforeTheBlockIsMade)
{
    plib::SetReportHooks({ThrowingFatal, nullptr, nullptr, nullptr, nullptr});
    tga_spec_s nomap = {1, 4, 4, 8, 0, 24, false, 0};
    EXPECT_THROW(Load(Header(nomap)), std::runtime_error);
    tga_spec_s wide = {1, 4, 4, 16, 4, 24, false, 0};
    EXPECT_THROW(Load(Header(wide)), std::runtime_error);
    krag_test::InstallTestReporting();
}

TEST(ImageTga, GetInfoReadsTheHeaderOnly)
{
    struct
    {
        tga_spec_s spec;
        bool solid;
    } cases[] = {
        {{2, 320, 200, 32, 0, 0, false, 0}, false},
        {{10, 64, 32, 24, 0, 0, false, 0}, true},
        {{1, 16, 8, 8, 256, 32, false, 0}, false},
        {{9, 16, 8, 8, 256, 24, false, 0}, true},
    };
    for (auto &c : cases)
    {
        std::string data = Header(c.spec);
        plib::mem_file_c f = krag_test::MemFile(data);
        int w = 0, h = 0;
        bool solid = !c.solid;
        ASSERT_TRUE(plib::TGA_GetInfo(&f, &w, &h, &solid));
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        EXPECT_EQ(solid, c.solid);
    }
    std::string shortened(10, '\0');
    plib::mem_file_c f = krag_test::MemFile(shortened);
    int w, h;
    bool solid;
    EXPECT_FALSE(plib::TGA_GetInfo(&f, &w, &h, &solid));
}
