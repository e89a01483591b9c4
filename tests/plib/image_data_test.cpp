// Image blocks: shrinking, growing, whitening, alpha handling, mirroring
// and the average hue.
#include "plib/image_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/fatal.h"
#include "tests/support/image_fixtures.h"

using krag_test::PixelAt;
using plib::image_data_c;

namespace
{
// Checks image_data_c by filling small pixel blocks with known bytes, running an operation and
// comparing the result with values worked out by hand. Block hands out a zeroed block, so pixels a
// test does not set read as 0, and Fill writes through Pixel. The tests watch the stored size,
// width and height, apart from used_w and used_h, the part that holds the picture, because the
// operations scale, keep or work within that part. Calls that break a precondition are expected to
// stop with a fatal assertion.
std::unique_ptr<image_data_c> Block(int w, int h, int bpp)
{
    auto img = std::make_unique<image_data_c>(w, h, bpp);
    img->Clear(0);
    return img;
}

// The row stride is the full width, not used_w, so the address stays right in a block with unused
// columns on the right.
unsigned char *Pixel(image_data_c &img, int x, int y)
{
    return img.pixels + (y * img.width + x) * img.bpp;
}

void Fill(image_data_c &img, int x, int y, std::vector<int> bytes)
{
    // The length of the list sets how many channels are written, so it must not exceed bpp or the
    // next pixel is overwritten.
    for (size_t i = 0; i < bytes.size(); i++)
        Pixel(img, x, y)[i] = bytes[i];
}
}

TEST(ImageData, ConstructorSetsUsedAreaToFullSize)
{
    image_data_c img(8, 4, 3);
    EXPECT_EQ(img.width, 8);
    EXPECT_EQ(img.height, 4);
    EXPECT_EQ(img.bpp, 3);
    EXPECT_EQ(img.used_w, 8);
    EXPECT_EQ(img.used_h, 4);
    img.Clear(7);
    // The last byte of the block, index 95, shows that Clear reaches the whole allocation.
    EXPECT_EQ(img.pixels[8 * 4 * 3 - 1], 7);
}

TEST(ImageData, ShrinkAveragesBlocksInPlace)
{
    // 256 -> 100 uses steps of 2 over the first 200 rows and columns.
    auto img = Block(256, 256, 3);
    img->used_w = 200;
    img->used_h = 128;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            Fill(*img, x, y, {(x + y) & 0xFF, x & 0xFF, y & 0xFF});

    // Shrink must reuse the same buffer, so the pointer is kept to compare afterwards.
    unsigned char *before = img->pixels;
    img->Shrink(100, 100);
    EXPECT_EQ(img->pixels, before);
    EXPECT_EQ(img->width, 100);
    EXPECT_EQ(img->height, 100);
    // The used size scales with the block and rounds down: 100 * 200 / 256 is 78, and the height
    // gives 50.
    EXPECT_EQ(img->used_w, 100 * 200 / 256);
    EXPECT_EQ(img->used_h, 100 * 128 / 256);

    for (int dy : {0, 37, 99})
        for (int dx : {0, 50, 99})
        {
            int sx = dx * 2, sy = dy * 2;
            // Red is stored modulo 256 but averaged here before masking. That agrees only while no
            // sampled 2 x 2 block straddles the wrap: the sums sx + sy used here, such as 198 or
            // 272, avoid 254, where the four bytes would be 254, 255, 255 and 0.
            int r = ((sx + sy) + (sx + 1 + sy) + (sx + sy + 1) + (sx + 1 + sy + 1)) / 4;
            int g = (sx + sx + 1 + sx + sx + 1) / 4;
            int b = (sy + sy + sy + 1 + sy + 1) / 4;
            EXPECT_EQ(PixelAt(*img, dx, dy), (std::vector<int>{r & 0xFF, g, b}))
                << dx << "," << dy;
        }
}

TEST(ImageData, ShrinkToOwnSizeChangesNothing)
{
    auto img = Block(4, 4, 4);
    for (int i = 0; i < 64; i++)
        img->pixels[i] = i * 3;
    std::vector<unsigned char> copy(img->pixels, img->pixels + 64);
    img->used_w = 3;
    img->Shrink(4, 4);
    EXPECT_EQ(std::vector<unsigned char>(img->pixels, img->pixels + 64), copy);
    EXPECT_EQ(img->used_w, 3);
    EXPECT_EQ(img->used_h, 4);
}

TEST(ImageData, ShrinkKeepsFirstPaletteIndexAndFloorsUsedSize)
{
    // One byte per pixel is a palette index, and an average of indices would name an unrelated
    // colour. Each 2 x 2 block therefore keeps its first pixel: the block 10, 11, 14, 15 gives 10,
    // not 12.
    auto img = Block(4, 4, 1);
    for (int i = 0; i < 16; i++)
        img->pixels[i] = 10 + i;
    img->Shrink(2, 2);
    EXPECT_EQ((std::vector<int>(img->pixels, img->pixels + 4)),
              (std::vector<int>{10, 12, 18, 20}));

    auto tiny = Block(4, 4, 3);
    // Scaling gives 1 * 1 / 4, which is 0, yet the used size must stay at least 1.
    tiny->used_w = tiny->used_h = 1;
    tiny->Shrink(1, 1);
    EXPECT_EQ(tiny->used_w, 1);
    EXPECT_EQ(tiny->used_h, 1);
}

TEST(ImageData, ShrinkMaskedWeightsColourByAlpha)
{
    auto img = Block(2, 2, 4);
    Fill(*img, 0, 0, {9, 9, 9, 0});
    Fill(*img, 1, 0, {9, 9, 9, 0});
    Fill(*img, 0, 1, {200, 100, 50, 255});
    Fill(*img, 1, 1, {9, 9, 9, 0});
    // Only the opaque pixel has weight, so its colour survives whole, where a plain average would
    // give a red of 56. Alpha itself is averaged plainly: 255 / 4 is 63.
    img->ShrinkMasked(1, 1);
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{200, 100, 50, 63}));

    auto clear = Block(2, 2, 4);
    // With every alpha at 0 the total weight is 0, and the result must be zeros without a division
    // by it.
    Fill(*clear, 0, 0, {50, 60, 70, 0});
    clear->ShrinkMasked(1, 1);
    EXPECT_EQ(PixelAt(*clear, 0, 0), (std::vector<int>{0, 0, 0, 0}));

    // Not four bytes per pixel: an ordinary Shrink.
    auto rgb = Block(2, 1, 3);
    Fill(*rgb, 0, 0, {10, 20, 30});
    Fill(*rgb, 1, 0, {20, 40, 60});
    rgb->ShrinkMasked(1, 1);
    EXPECT_EQ(PixelAt(*rgb, 0, 0), (std::vector<int>{15, 30, 45}));
}

TEST(ImageData, GrowSamplesNearestAndScalesUsedArea)
{
    auto img = Block(2, 2, 1);
    img->pixels[0] = 1;
    img->pixels[1] = 2;
    img->pixels[2] = 3;
    img->pixels[3] = 4;
    img->used_w = 1;
    // Each target pixel reads the source at x * 2 / 4 and y * 2 / 4, so every source pixel becomes
    // a 2 x 2 square. The used width doubles from 1 to 2 in the same ratio.
    img->Grow(4, 4);
    EXPECT_EQ((std::vector<int>(img->pixels, img->pixels + 16)),
              (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(img->used_w, 2);
    EXPECT_EQ(img->used_h, 4);

    // The block is now 4 x 4. Each call is valid on one axis and wrong on the other, so both
    // halves of the condition have to be tested.
    KRAG_EXPECT_FATAL(img->Grow(2, 8), "Assertion 'new_w >= width && new_h >= height'");
    KRAG_EXPECT_FATAL(img->Shrink(8, 2), "Assertion 'new_w <= width && new_h <= height'");
}

TEST(ImageData, InvertFlipsOnlyTheUsedArea)
{
    auto img = Block(2, 4, 1);
    for (int i = 0; i < 8; i++)
        img->pixels[i] = i;
    img->used_w = 1;
    img->used_h = 3;
    img->Invert();
    // Rows 0 and 2 swap in column 0; the middle row, column 1 and row 3
    // stay.
    EXPECT_EQ((std::vector<int>(img->pixels, img->pixels + 8)),
              (std::vector<int>{4, 1, 2, 3, 0, 5, 6, 7}));

    // A single used row has no partner to swap with, so the 4 moved there above stays.
    img->used_h = 1;
    img->Invert();
    EXPECT_EQ(img->pixels[0], 4);
}

TEST(ImageData, WhitenThresholdAndRemoveAlpha)
{
    auto img = Block(2, 1, 4);
    Fill(*img, 0, 0, {255, 0, 0, 127});
    Fill(*img, 1, 0, {0, 0, 0, 128});
    img->Whiten();
    // The three channels become one shared grey while alpha keeps its 127.
    EXPECT_EQ(PixelAt(*img, 0, 0), (std::vector<int>{165, 165, 165, 127}));

    // The threshold itself counts as opaque: 127 drops to 0 and 128 rises to 255.
    img->ThresholdAlpha(128);
    EXPECT_EQ(PixelAt(*img, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(*img, 1, 0)[3], 255);

    Fill(*img, 0, 0, {200, 100, 51, 128});
    Fill(*img, 1, 0, {255, 255, 255, 255});
    img->RemoveAlpha();
    EXPECT_EQ(img->bpp, 3);
    // Colour is scaled by alpha and cut down, not rounded: 51 * 128 / 255 is 25.6 and gives 25.
    // The pixels are also packed to three bytes, so the second one starts at byte 3.
    EXPECT_EQ((std::vector<int>(img->pixels, img->pixels + 6)),
              (std::vector<int>{100, 50, 25, 255, 255, 255}));

    // Ordinary calls on other depths leave the block alone.
    auto pal = Block(1, 1, 1);
    pal->pixels[0] = 77;
    pal->RemoveAlpha();
    pal->ThresholdAlpha(1);
    EXPECT_EQ(pal->bpp, 1);
    EXPECT_EQ(pal->pixels[0], 77);
    KRAG_EXPECT_FATAL(pal->Whiten(), "Assertion 'bpp >= 3'");
}

TEST(ImageData, FourAndEightWaySymmetry)
{
    auto img = Block(3, 2, 1);
    img->pixels[0] = 1; // (0,0)
    img->pixels[1] = 2; // (1,0), the middle column
    // The top left part is the source. With an odd width the middle column mirrors onto itself, so
    // its 2 only travels down.
    img->FourWaySymmetry();
    EXPECT_EQ((std::vector<int>(img->pixels, img->pixels + 6)),
              (std::vector<int>{1, 2, 1, 1, 2, 1}));

    auto sq = Block(4, 4, 1);
    sq->pixels[0] = 5;  // (0,0)
    sq->pixels[1] = 6;  // (1,0), above the diagonal
    sq->pixels[5] = 7;  // (1,1)
    // The 6 at (1,0) must also reach (0,1), which still holds 0, so the diagonal mirror has to
    // come from the upper side before the quarter is copied to the other three.
    sq->EightWaySymmetry();
    std::vector<int> expect = {5, 6, 6, 5,
                               6, 7, 7, 6,
                               6, 7, 7, 6,
                               5, 6, 6, 5};
    EXPECT_EQ((std::vector<int>(sq->pixels, sq->pixels + 16)), expect);

    auto wide = Block(4, 2, 1);
    KRAG_EXPECT_FATAL(wide->EightWaySymmetry(), "Assertion 'width == height'");
}

TEST(ImageData, AverageHue)
{
    unsigned char colour[3];
    // A start value that is not an expected answer proves that the call writes a lightness of 0.
    unsigned char light = 99;

    auto black = Block(2, 2, 3);
    black->AverageHue(colour, &light);
    EXPECT_EQ((std::vector<int>(colour, colour + 3)), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(light, 0);

    auto red = Block(2, 2, 3);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            Fill(*red, x, y, {255, 0, 0});
    red->AverageHue(colour, &light);
    EXPECT_EQ((std::vector<int>(colour, colour + 3)), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(light, 254);

    red->used_w = red->used_h = 1;
    red->AverageHue(colour, &light);
    // The colour is the same but only one pixel of four is in use, and the lightness halves from
    // 254, so it depends on the used share of the block as well.
    EXPECT_EQ(light, 127);

    // Saturated colour outweighs grey; a transparent pixel counts not at
    // all.
    auto mix = Block(3, 1, 4);
    Fill(*mix, 0, 0, {0, 0, 200, 255});
    Fill(*mix, 1, 0, {100, 100, 100, 255});
    Fill(*mix, 2, 0, {255, 0, 0, 0});
    mix->AverageHue(colour, nullptr);
    EXPECT_LT(colour[0], colour[2]);
    // An unweighted mean of the two opaque pixels would give a blue of 150, so passing 180 needs
    // the weighting.
    EXPECT_GT(colour[2], 180);
}

TEST(ImageData, LoadBlockRoundsAndRefusesOversizedPictures)
{
    std::unique_ptr<image_data_c> img(plib::IMG_NewLoadBlock(100, 60, 3, plib::IMG_LOAD_POW2));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 128);
    EXPECT_EQ(img->height, 64);
    EXPECT_EQ(img->used_w, 100);
    EXPECT_EQ(img->used_h, 60);
    for (int i = 0; i < 128 * 64 * 3; i++)
        ASSERT_EQ(img->pixels[i], 0);

    // 32767 is the largest signed 16-bit size, and without the flag it is kept as it is.
    std::unique_ptr<image_data_c> exact(plib::IMG_NewLoadBlock(1, 32767, 1, 0));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->height, 32767);

    // 20000 rounds to 32768, which a 16-bit size cannot hold.
    EXPECT_EQ(plib::IMG_NewLoadBlock(20000, 4, 3, plib::IMG_LOAD_POW2), nullptr);
    EXPECT_EQ(plib::IMG_NewLoadBlock(32768, 1, 3, 0), nullptr);
    EXPECT_EQ(plib::IMG_NewLoadBlock(0, 1, 3, 0), nullptr);

    // Sizes that fit 16 bits but whose bytes an int cannot address: the
    // pixel offsets of such a block would wrap round.
    EXPECT_EQ(plib::IMG_NewLoadBlock(32767, 32767, 4, 0), nullptr);
    // These two sit just past the int limit of 2147483647: 32767 * 21847 * 3 is 2147581947, and
    // 16385 * 32767 * 4 is 2147549180. One row less in the first, or one column less in the
    // second, would fit.
    EXPECT_EQ(plib::IMG_NewLoadBlock(32767, 21847, 3, 0), nullptr);
    EXPECT_EQ(plib::IMG_NewLoadBlock(16385, 32767, 4, 0), nullptr);
}
