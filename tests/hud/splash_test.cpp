// The splash screen: its timing (black before 401 ms, over at 3100 ms), a
// star made for every millisecond, the star and logo pictures, grey stars
// for colour scheme 0, and under Xvfb the stars seen only through the
// stencil's holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plib/image_data.h"
#include "src/hud/hu_splash.h"
#include "src/engine/m_random.h"
#include "tests/render/gl_fixture.h"

extern const unsigned char splash_logo_data[];
extern const char splash_stencil[7][18];

using krag_test::rgb_t;

namespace
{
class splash : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        srand(1);
        E_SplashBegin(7);
    }
    void TearDown() override
    {
        E_SplashEnd();
        gl_window_test::TearDown();
    }

    // How many pixels of the shown frame inside the rectangle (window
    // pixels, y up) are not black.
    static int Lit(const krag_test::shown_frame_s &frame, int x1, int y1, int x2, int y2)
    {
        int n = 0;
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++)
            {
                rgb_t p = frame.At(x, y);
                n += (p.r + p.g + p.b) > 0;
            }
        return n;
    }
};

TEST_F(splash, ItIsBlackAtFirstAndEndsAfterThreeSecondsAndATenth)
{
    struct
    {
        int millies;
        bool over;
        bool black;
    } cases[] = {
        { 0, false, true },   { 400, false, true },  { 401, false, false },
        { 1500, false, false }, { 3099, false, false }, { 3100, true, true },
        { 5000, true, true },
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(E_DrawSplash(c.millies), c.over) << c.millies;
        krag_test::shown_frame_s frame = Shown();
        int lit = Lit(frame, 0, 0, frame.w, frame.h);
        if (c.black)
        {
            EXPECT_EQ(lit, 0) << c.millies;
        }
        else if (c.millies == 1500)
        {
            EXPECT_GT(lit, 0) << c.millies;
        }
    }
}

TEST_F(splash, EveryMillisecondGetsItsStarEvenInOneSlowFrame)
{
    E_DrawSplash(401);
    EXPECT_EQ(E_SplashStarsMade(), 1);
    E_DrawSplash(1000);
    EXPECT_EQ(E_SplashStarsMade(), 600);
    ASSERT_EQ(E_SplashStars().size(), 600u);
    EXPECT_EQ(E_SplashStars().back().birth, 600.0f);
    for (const splash_star_t &star : E_SplashStars())
    {
        EXPECT_TRUE(star.x >= 0 && star.x < 320);
        EXPECT_TRUE(star.y >= 0 && star.y < 200);
        EXPECT_TRUE(star.size >= 16000 && star.size < 32000);
    }

    // Stars older than about 1.1 s are out of sight and dropped, oldest
    // first: the first frame's 600 go once the frame at 1.8 s draws.
    E_DrawSplash(1800);
    EXPECT_EQ(E_SplashStarsMade(), 1400);
    EXPECT_EQ(E_SplashStars().size(), 1399u) << "only the very first star went";
    EXPECT_EQ(E_SplashStars().front().birth, 600.0f);
    E_DrawSplash(2200);
    EXPECT_EQ(E_SplashStars().front().birth, 1400.0f);
}

TEST_F(splash, SchemeZeroMakesGreyStarsAndSevenColouredOnes)
{
    E_DrawSplash(900);
    bool coloured = false;
    for (const splash_star_t &star : E_SplashStars())
        coloured |= star.r != star.g || star.g != star.b;
    EXPECT_TRUE(coloured);

    E_SplashEnd();
    E_SplashBegin(0);
    E_DrawSplash(900);
    ASSERT_EQ(E_SplashStars().size(), 500u);
    for (const splash_star_t &star : E_SplashStars())
    {
        EXPECT_EQ(star.r, star.g);
        EXPECT_EQ(star.g, star.b);
        EXPECT_LE(star.r, 0.5f) << "every component is halved";
    }

    // Scheme 4: full red, halved green and blue.
    E_SplashEnd();
    E_SplashBegin(4);
    E_DrawSplash(900);
    float red = 0, green = 0;
    for (const splash_star_t &star : E_SplashStars())
    {
        red = std::max(red, star.r);
        green = std::max(green, star.g);
    }
    EXPECT_GT(red, 0.9f);
    EXPECT_LE(green, 0.5f);
}

TEST_F(splash, TheStarGlowsFromItsCentre)
{
    std::unique_ptr<plib::image_data_c> img(E_SplashStarImage());
    ASSERT_EQ(img->width, 128);
    ASSERT_EQ(img->height, 128);
    auto Grey = [&](int col, int row) {
        const unsigned char *p = img->pixels + ((size_t)row * 128 + col) * 3;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << col << "," << row;
        return (int)p[0];
    };
    // The centre: full brightness with the noise of angle 0.
    EXPECT_EQ(Grey(64, 64), 250 * (rndtable[0] + 244 + 16) / 384);
    // Dark at the edges and corners, brighter toward the middle on every ray.
    for (int corner : { 0, 127 })
    {
        EXPECT_EQ(Grey(corner, corner), 0);
        EXPECT_EQ(Grey(corner, 64), 0);
    }
    int centre = Grey(64, 64);
    EXPECT_LT(Grey(64 + 30, 64), centre);
    EXPECT_LT(Grey(64 + 45, 64 + 20), Grey(64 + 15, 64 + 7));
}

TEST_F(splash, TheLogoUnpacksToItsPictureAndPacksBackTheSame)
{
    std::unique_ptr<plib::image_data_c> img(E_SplashLogoImage());
    ASSERT_EQ(img->width, 256);
    ASSERT_EQ(img->height, 32);

    // Packed again by the same rule, row after row from the top.
    std::vector<unsigned char> packed;
    int total = 256 * 32, lit = 0;
    for (int i = 0; i < total;)
    {
        unsigned char grey = img->pixels[i * 3];
        lit += grey > 0;
        int run = 1;
        while (i + run < total && run < 255 && img->pixels[(i + run) * 3] == grey)
            run++;
        packed.push_back((unsigned char)run);
        packed.push_back(grey);
        i += run;
    }
    packed.push_back(0);
    ASSERT_LE(packed.size(), 2u * total + 1);
    for (size_t i = 0; i < packed.size(); i++)
        ASSERT_EQ(packed[i], splash_logo_data[i]) << "byte " << i;
    EXPECT_GT(lit, 1000) << "the picture holds lettering";

    // Lettering in the middle rows, a dark margin at the top and bottom.
    int top = 0, middle = 0;
    for (int x = 0; x < 256; x++)
    {
        top += img->pixels[x * 3] > 0;
        middle += img->pixels[(16 * 256 + x) * 3] > 0;
    }
    EXPECT_EQ(top, 0);
    EXPECT_GT(middle, 20);
}

TEST_F(splash, StarsShowOnlyThroughTheStencilsHoles)
{
    int W = SCREENWIDTH, H = SCREENHEIGHT;
    for (int ms = 420; ms <= 1500; ms += 60)
        E_DrawSplash(ms);
    krag_test::shown_frame_s frame = Shown();
    if (const char *dump = getenv("KRAG_SPLASH_DUMP"))
        krag_test::SaveGrabPNG(dump, frame.rgb, frame.w, frame.h);

    static const int heights[7] = { 64, 24, 12, 12, 12, 24, 52 };
    static const int widths[17] = { 11, 24, 28, 18, 6, 24, 28, 18, 6, 24, 28, 18, 6, 24, 28, 18, 11 };
    int holes_lit = 0, hole_cells = 0;
    int bottom = 0;
    for (int row = 0; row < 7; row++)
    {
        int top = bottom + heights[row];
        int left = 0;
        for (int col = 0; col < 17; col++)
        {
            int right = left + widths[col];
            int x1 = left * W / 320, x2 = right * W / 320;
            int y1 = bottom * H / 200, y2 = top * H / 200;
            char code = splash_stencil[6 - row][col];
            // The logo fades in over the bottom band: leave that band out.
            if (row > 0 && code == '.')
            {
                EXPECT_EQ(Lit(frame, x1, y1, x2, y2), 0) << "cell " << row << "," << col;
            }
            if (code == '#')
            {
                hole_cells++;
                holes_lit += Lit(frame, x1, y1, x2, y2) > 0;
            }
            left = right;
        }
        bottom = top;
    }
    EXPECT_GT(hole_cells, 20);
    EXPECT_GE(holes_lit, hole_cells * 3 / 4) << "stars shine through the holes";
    // The logo is lit in the bottom band's middle.
    EXPECT_GT(Lit(frame, W / 6, H / 6 - 20, W * 5 / 6, H / 6 + 20), 100);
}
}
