// The hq2x scaler: the colour tables, the comparison thresholds, the mixes
// of chosen patterns, transparency, borders, flipping, and the symmetry of
// all 256 patterns under the square's mirrorings and transposition.
#include "plib/image_hq2x.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using plib::image_data_c;
namespace Hq2x = plib::Hq2x;

namespace
{
const int TRANSPARENT = 255;

// Indices 1 .. 9: greys close enough to count as one colour; 11 .. 19 and
// 21 .. 29: reds and blues, far from the greys and from each other. The
// small steps inside each family keep every mix distinguishable.
std::vector<unsigned char> TestPalette()
{
    std::vector<unsigned char> pal(768, 0);
    for (int k = 1; k <= 9; k++)
    {
        unsigned char *grey = &pal[k * 3], *red = &pal[(10 + k) * 3], *blue = &pal[(20 + k) * 3];
        grey[0] = 100 + 2 * k; grey[1] = 100 + k; grey[2] = 100;
        red[0] = 220 + 2 * k; red[1] = 20 + k; red[2] = 20;
        blue[0] = 20 + k; blue[1] = 20; blue[2] = 200 + 2 * k;
    }
    pal[40 * 3] = 240;
    return pal;
}

void SetupTestPalette()
{
    std::vector<unsigned char> pal = TestPalette();
    Hq2x::Setup(pal.data(), TRANSPARENT);
}

using hood_t = std::array<int, 10>; // w1 .. w9, index 0 unused
using out4_t = std::array<std::array<unsigned char, 4>, 4>; // e00 e01 e10 e11

// The four output pixels of w5 in a 3 x 3 picture.
out4_t Scale(const hood_t &w)
{
    unsigned char src[9];
    for (int k = 1; k <= 9; k++)
        src[k - 1] = w[k];
    unsigned char out[2 * 8 * 3];
    Hq2x::ConvertLine(1, 3, 3, false, out, src + 3);

    out4_t q;
    for (int i = 0; i < 4; i++)
        q[0][i] = out[8 + i], q[1][i] = out[12 + i], q[2][i] = out[24 + 8 + i], q[3][i] = out[24 + 12 + i];
    return q;
}

// A neighbourhood with pattern p: a set bit makes that neighbour red, or
// blue where `blue` has the bit; clear bits leave it grey.
hood_t Hood(int pattern, int blue)
{
    static const int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    hood_t w{};
    w[5] = 5;
    for (int b = 0; b < 8; b++)
    {
        int k = order[b];
        if (!(pattern & (1 << b)))
            w[k] = k;
        else
            w[k] = ((blue >> b) & 1) ? 20 + k : 10 + k;
    }
    return w;
}

std::array<unsigned char, 4> Mix(std::vector<std::pair<int, int>> parts, int shift)
{
    std::array<unsigned char, 4> out{};
    for (int i = 0; i < 4; i++)
    {
        int shifts[4] = {16, 8, 0, 24};
        int sum = 0;
        for (auto &part : parts)
            sum += part.second * ((Hq2x::PixelRGB[part.first] >> shifts[i]) & 0xFF);
        out[i] = sum >> shift;
    }
    return out;
}
}

TEST(Hq2x, SetupBuildsColourAndComparisonTables)
{
    std::vector<unsigned char> pal(768, 0);
    pal[3] = 255;            // index 1: pure red
    pal[6 * 3 + 1] = 255;    // index 6: pure green
    Hq2x::Setup(pal.data(), 6);

    EXPECT_EQ(Hq2x::PixelRGB[1], 0xFFFF0000u);
    // Y 76, U ((-38 * 255) >> 9) + 128 = 109, V ((157 * 255) >> 9) + 128 = 206.
    EXPECT_EQ(Hq2x::PixelYUV[1], 0xFF4C6DCEu);
    EXPECT_EQ(Hq2x::PixelRGB[0], 0xFF000000u);
    EXPECT_EQ(Hq2x::PixelYUV[0], 0xFF008080u);
    EXPECT_EQ(Hq2x::PixelRGB[6], 0u);
    EXPECT_EQ(Hq2x::PixelYUV[6], 0x00008080u);

    // The transparent index differs from black, which has the same Y, U and
    // V, and equals itself.
    EXPECT_TRUE(Hq2x::Diff(6, 0));
    EXPECT_FALSE(Hq2x::Diff(6, 6));

    Hq2x::Setup(pal.data(), 256);
    EXPECT_EQ(Hq2x::PixelRGB[6], 0xFF00FF00u);
}

TEST(Hq2x, ComparisonThresholds)
{
    SetupTestPalette();
    struct
    {
        uint32_t a, b;
        bool differ;
    } cases[] = {
        {0xFF508080, 0xFF808080, false}, // Y apart by 48
        {0xFF508080, 0xFF818080, true},  // by 49
        {0xFF808080, 0xFF808780, false}, // U apart by 7
        {0xFF808080, 0xFF808880, true},  // by 8
        {0xFF808080, 0xFF808087, false}, // V apart by 7
        {0xFF808080, 0xFF808088, true},  // by 8
        {0xFF808080, 0x00808080, true},  // alpha alone
    };
    for (auto &c : cases)
    {
        Hq2x::PixelYUV[100] = c.a;
        Hq2x::PixelYUV[101] = c.b;
        EXPECT_EQ(Hq2x::Diff(100, 101), c.differ) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(Hq2x::Diff(101, 100), c.differ);
    }
}

TEST(Hq2x, PublishedPatternsMixAsDescribed)
{
    SetupTestPalette();
    auto I1 = [](int a, int b) { return Mix({{a, 3}, {b, 1}}, 2); };
    auto I2 = [](int a, int b, int c) { return Mix({{a, 2}, {b, 1}, {c, 1}}, 2); };
    auto I6 = [](int a, int b, int c) { return Mix({{a, 5}, {b, 2}, {c, 1}}, 3); };
    auto I7 = [](int a, int b, int c) { return Mix({{a, 6}, {b, 1}, {c, 1}}, 3); };
    auto I9 = [](int a, int b, int c) { return Mix({{a, 2}, {b, 3}, {c, 3}}, 3); };
    auto I10 = [](int a, int b, int c) { return Mix({{a, 14}, {b, 1}, {c, 1}}, 4); };

    hood_t w = Hood(0, 0);
    out4_t q = Scale(w);
    EXPECT_EQ(q[0], I2(w[5], w[4], w[2]));
    EXPECT_EQ(q[1], I2(w[5], w[2], w[6]));
    EXPECT_EQ(q[2], I2(w[5], w[8], w[4]));
    EXPECT_EQ(q[3], I2(w[5], w[6], w[8]));

    w = Hood(2, 0);
    q = Scale(w);
    EXPECT_EQ(q[0], I2(w[5], w[1], w[4]));
    EXPECT_EQ(q[1], I2(w[5], w[3], w[6]));

    // Pattern 10: w4 and w2 differ from w5; whether they differ from each
    // other picks e00's mix.
    for (int blue : {0, 2})
    {
        w = Hood(10, blue);
        q = Scale(w);
        EXPECT_EQ(q[0], blue ? I1(w[5], w[1]) : I2(w[5], w[4], w[2])) << blue;
        EXPECT_EQ(q[1], I2(w[5], w[3], w[6]));
        EXPECT_EQ(q[2], I2(w[5], w[7], w[8]));
        EXPECT_EQ(q[3], I2(w[5], w[6], w[8]));
    }

    // Pattern 19: w1, w2, w6; the w2-w6 test picks both upper pixels.
    for (int blue : {0, 2})
    {
        w = Hood(19, blue);
        q = Scale(w);
        EXPECT_EQ(q[0], blue ? I1(w[5], w[4]) : I6(w[5], w[2], w[4])) << blue;
        EXPECT_EQ(q[1], blue ? I1(w[5], w[3]) : I9(w[5], w[2], w[6])) << blue;
        EXPECT_EQ(q[2], I2(w[5], w[8], w[4]));
        EXPECT_EQ(q[3], I2(w[5], w[9], w[8]));
    }

    // Patterns 90 and 255: every edge pair decides its own pixel.
    for (int blue : {0, 2 | 64})
    {
        w = Hood(90, blue);
        q = Scale(w);
        bool d42 = blue & 2, d26 = blue & 2, d84 = blue & 64, d68 = blue & 64;
        EXPECT_EQ(q[0], d42 ? I1(w[5], w[1]) : I7(w[5], w[4], w[2]));
        EXPECT_EQ(q[1], d26 ? I1(w[5], w[3]) : I7(w[5], w[2], w[6]));
        EXPECT_EQ(q[2], d84 ? I1(w[5], w[7]) : I7(w[5], w[8], w[4]));
        EXPECT_EQ(q[3], d68 ? I1(w[5], w[9]) : I7(w[5], w[6], w[8]));

        w = Hood(255, blue);
        q = Scale(w);
        auto self = Mix({{w[5], 1}}, 0);
        EXPECT_EQ(q[0], d42 ? self : I10(w[5], w[4], w[2]));
        EXPECT_EQ(q[1], d26 ? self : I10(w[5], w[2], w[6]));
        EXPECT_EQ(q[2], d84 ? self : I10(w[5], w[8], w[4]));
        EXPECT_EQ(q[3], d68 ? self : I10(w[5], w[6], w[8]));
    }
}

// Mirroring the neighbourhood mirrors the four output pixels, for every
// pattern and every way the edge pairs can compare.
TEST(Hq2x, AllPatternsAreSymmetric)
{
    SetupTestPalette();

    struct symmetry_s
    {
        const char *name;
        int map[10];   // where neighbour k goes
        int quad[4];   // where output pixel q goes
    } symmetries[] = {
        {"left-right", {0, 3, 2, 1, 6, 5, 4, 9, 8, 7}, {1, 0, 3, 2}},
        {"top-bottom", {0, 7, 8, 9, 4, 5, 6, 1, 2, 3}, {2, 3, 0, 1}},
        {"transpose", {0, 1, 4, 7, 2, 5, 8, 3, 6, 9}, {0, 2, 1, 3}},
    };

    for (int pattern = 0; pattern < 256; pattern++)
        for (int combo = 0; combo < 16; combo++)
        {
            // Blue on the edge neighbours (w2, w4, w6, w8) is enough to
            // vary each of the four edge pairs.
            int blue = ((combo & 1) ? 2 : 0) | ((combo & 2) ? 8 : 0) |
                       ((combo & 4) ? 16 : 0) | ((combo & 8) ? 64 : 0);
            hood_t w = Hood(pattern, blue);
            out4_t q = Scale(w);
            for (auto &s : symmetries)
            {
                hood_t m{};
                for (int k = 1; k <= 9; k++)
                    m[s.map[k]] = w[k];
                out4_t mq = Scale(m);
                for (int i = 0; i < 4; i++)
                    ASSERT_EQ(mq[s.quad[i]], q[i])
                        << s.name << " pattern " << pattern << " blue " << blue << " pixel " << i;
            }
        }
}

TEST(Hq2x, TransparencyIsMixedLikeColour)
{
    SetupTestPalette();

    image_data_c clear(3, 2, 1);
    clear.Clear(TRANSPARENT);
    std::unique_ptr<image_data_c> out(Hq2x::Convert(&clear, false, false));
    ASSERT_EQ(out->bpp, 4);
    for (int i = 0; i < 6 * 4 * 4; i++)
        ASSERT_EQ(out->pixels[i], 0);

    // Pattern 10 with w2 and w4 transparent: they count as equal, so e00
    // mixes both into the pixel and halves its alpha.
    hood_t w = Hood(0, 0);
    w[2] = w[4] = TRANSPARENT;
    out4_t q = Scale(w);
    EXPECT_EQ(q[0], Mix({{w[5], 2}}, 2));
    EXPECT_EQ(q[0][3], 127);
    EXPECT_EQ(q[3][3], 255);
}

TEST(Hq2x, UniformAndSinglePixelPictures)
{
    SetupTestPalette();

    image_data_c one(1, 1, 1);
    one.pixels[0] = 40;
    std::unique_ptr<image_data_c> out(Hq2x::Convert(&one, false, false));
    ASSERT_EQ(out->width, 2);
    ASSERT_EQ(out->height, 2);
    ASSERT_EQ(out->used_w, 2);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(std::vector<int>(out->pixels + i * 4, out->pixels + i * 4 + 4),
                  (std::vector<int>{240, 0, 0, 255}));

    image_data_c flat(5, 3, 1);
    flat.Clear(7);
    out.reset(Hq2x::Convert(&flat, true, false));
    ASSERT_EQ(out->bpp, 3);
    ASSERT_EQ(out->width, 10);
    ASSERT_EQ(out->height, 6);
    for (int i = 0; i < 60; i++)
        ASSERT_EQ(std::vector<int>(out->pixels + i * 3, out->pixels + i * 3 + 3),
                  (std::vector<int>{114, 107, 100}));
}

TEST(Hq2x, FlipMirrorsRowsAndSolidDropsAlpha)
{
    SetupTestPalette();

    image_data_c img(4, 3, 1);
    const unsigned char indices[12] = {1, 2, 11, 3, TRANSPARENT, 12, 4, 21, 5, 5, 13, 40};
    memcpy(img.pixels, indices, 12);

    std::unique_ptr<image_data_c> plain(Hq2x::Convert(&img, false, false));
    std::unique_ptr<image_data_c> flipped(Hq2x::Convert(&img, false, true));
    std::unique_ptr<image_data_c> solid(Hq2x::Convert(&img, true, true));
    ASSERT_EQ(plain->height, 6);
    int row = 8 * 4;
    for (int y = 0; y < 6; y++)
    {
        ASSERT_EQ(0, memcmp(plain->pixels + y * row, flipped->pixels + (5 - y) * row, row)) << y;
        for (int x = 0; x < 8; x++)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(solid->pixels[(y * 8 + x) * 3 + c], flipped->pixels[(y * 8 + x) * 4 + c]);
    }
}
