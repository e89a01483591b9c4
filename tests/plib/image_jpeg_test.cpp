// JPEG loading, header reading and saving: round trips within the lossy
// codec's tolerance, truncated, empty and damaged streams, and the base
// game's flats.
#include "plib/image_jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/fatal.h"
#include "tests/support/image_fixtures.h"

using plib::image_data_c;

namespace
{
std::unique_ptr<image_data_c> Load(const std::string &data, int flags = 0)
{
    return krag_test::LoadBytes(plib::JPEG_Load, data, flags);
}

bool Info(const std::string &data, int *w, int *h, bool *solid)
{
    return krag_test::InfoBytes(plib::JPEG_GetInfo, data, w, h, solid);
}

std::string Save(const image_data_c &img, int quality)
{
    return krag_test::SavedBytes([&](FILE *fp) { return plib::JPEG_Save(fp, &img, quality); });
}

// A smooth picture, kind to a lossy codec: block row y is picture row
// h - 1 - y.
std::unique_ptr<image_data_c> Gradient(int w, int h)
{
    auto img = std::make_unique<image_data_c>(w, h, 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            int py = h - 1 - y;
            unsigned char *p = img->pixels + (y * w + x) * 3;
            p[0] = x * 255 / (w - 1);
            p[1] = py * 255 / (h - 1);
            p[2] = 128;
        }
    return img;
}

// The largest difference of any byte over the used area of two blocks of
// the same used size.
int MaxDifference(const image_data_c &a, const image_data_c &b)
{
    int worst = 0;
    for (int y = 0; y < a.used_h; y++)
        for (int x = 0; x < a.used_w * 3; x++)
            worst = std::max(worst, abs(a.pixels[y * a.width * 3 + x] - b.pixels[y * b.width * 3 + x]));
    return worst;
}
}

TEST(ImageJpeg, RoundTripWithinTolerance)
{
    auto img = Gradient(100, 60);
    std::string data = Save(*img, 90);

    auto back = Load(data, plib::IMG_LOAD_POW2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bpp, 3);
    EXPECT_EQ(back->width, 128);
    EXPECT_EQ(back->height, 64);
    EXPECT_EQ(back->used_w, 100);
    EXPECT_EQ(back->used_h, 60);
    EXPECT_LE(MaxDifference(*img, *back), 8);
    // The picture's top row is the block's row used_h - 1: green is 0
    // along the top and full along the bottom.
    const unsigned char *top = back->pixels + 59 * 128 * 3;
    EXPECT_LT(top[1], 16);
    EXPECT_GT(back->pixels[1], 240);
    EXPECT_EQ(back->pixels[(10 * 128 + 110) * 3], 0) << "outside the picture";

    int w = 0, h = 0;
    bool solid = false;
    ASSERT_TRUE(Info(data, &w, &h, &solid));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
    EXPECT_TRUE(solid);
}

TEST(ImageJpeg, SaveWritesOnlyTheUsedArea)
{
    auto img = Gradient(64, 32);
    image_data_c big(128, 64, 3);
    big.Clear(0);
    big.used_w = 64;
    big.used_h = 32;
    for (int y = 0; y < 32; y++)
        memcpy(big.pixels + y * 128 * 3, img->pixels + y * 64 * 3, 64 * 3);

    auto back = Load(Save(big, 90));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 64);
    EXPECT_EQ(back->height, 32);
    EXPECT_LE(MaxDifference(*img, *back), 8);

    image_data_c rgba(2, 2, 4);
    FILE *fp = tmpfile();
    KRAG_EXPECT_FATAL(plib::JPEG_Save(fp, &rgba, 90), "Assertion 'img->bpp == 3'");
    fclose(fp);
}

TEST(ImageJpeg, TruncatedStreamStillGivesAFullBlock)
{
    auto img = Gradient(64, 64);
    std::string data = Save(*img, 90);
    testing::internal::CaptureStderr();
    auto back = Load(data.substr(0, data.size() * 2 / 3));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->used_w, 64);
    EXPECT_EQ(back->used_h, 64);
    EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos);
    // The top rows came before the cut.
    const unsigned char *top = back->pixels + (63 * 64 + 32) * 3;
    const unsigned char *orig = img->pixels + (63 * 64 + 32) * 3;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(top[c], orig[c], 8);
}

TEST(ImageJpeg, UndecodableDataFailsWithoutEndingTheProcess)
{
    int w, h;
    bool solid;
    const std::string bad[] = {
        "",
        "not a jpeg at all",
        std::string("\xFF\xD8\xFF\xC0\x00\x02", 6),
    };
    testing::internal::CaptureStderr();
    for (const std::string &data : bad)
    {
        EXPECT_FALSE(Load(data)) << data.size();
        EXPECT_FALSE(Info(data, &w, &h, &solid)) << data.size();
    }
    testing::internal::GetCapturedStderr();
}

// A frame header claiming a picture that fits 16 bits but whose block an
// int cannot address is refused before any scanline is decoded.
TEST(ImageJpeg, PicturesTooBigToAddressAreRefused)
{
    std::string data = Save(*Gradient(16, 16), 90);
    size_t sof = data.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (int i = 0; i < 4; i++)
        data[sof + 5 + i] = "\x7F\xFF\x7F\xFF"[i];

    int w = 0, h = 0;
    bool solid = false;
    ASSERT_TRUE(Info(data, &w, &h, &solid));
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, 32767);
    EXPECT_FALSE(Load(data));
}

TEST(ImageJpeg, FreedoomFlatsRoundTripWithinTolerance)
{
    std::vector<krag_test::rgb_picture_s> pictures = krag_test::FreedoomPictures();
    if (pictures.empty())
        GTEST_SKIP() << "freedoom is not installed";

    for (const auto &pic : pictures)
    {
        auto block = krag_test::BottomUpBlock(pic);
        const image_data_c &img = *block;

        auto back = Load(Save(img, 90));
        ASSERT_TRUE(back) << pic.name;
        ASSERT_EQ(back->used_w, pic.width);
        ASSERT_EQ(back->used_h, pic.height);

        // Sharp palette art loses detail pixel by pixel (the palette,
        // every pixel a new colour, most of all); on average it must
        // stay close.
        long total = 0;
        int count = pic.width * pic.height * 3;
        for (int i = 0; i < count; i++)
            total += abs(back->pixels[i] - img.pixels[i]);
        EXPECT_LE(total / count, pic.name == "PLAYPAL" ? 24 : 14) << pic.name;
    }
}
