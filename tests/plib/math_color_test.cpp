// RGB to HSV with 59 hue steps per sextant, and back.
#include <gtest/gtest.h>

#include "plib/math_color.h"

TEST(ColorTest, PureColoursConvertAndComeBackExactly)
{
    const struct
    {
        plib::color_c rgb;
        int h, s, v;
    } cases[] = {
        {{255, 0, 0}, 359, 255, 255}, {{255, 255, 0}, 60, 255, 255},
        {{0, 255, 0}, 119, 255, 255}, {{0, 255, 255}, 180, 255, 255},
        {{0, 0, 255}, 239, 255, 255}, {{255, 0, 255}, 300, 255, 255},
        {{0, 0, 0}, 0, 0, 0},         {{128, 128, 128}, 0, 0, 128},
        {{255, 255, 255}, 0, 0, 255},
    };
    for (const auto &c : cases)
    {
        plib::hsv_col_c hsv(c.rgb);
        EXPECT_EQ(hsv.h, c.h) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_EQ(hsv.s, c.s);
        EXPECT_EQ(hsv.v, c.v);
        EXPECT_EQ(hsv.GetRGBA(), c.rgb);
    }
}

TEST(ColorTest, MixedColoursUseIntegerSteps)
{
    // Orange: red the maximum, blue the minimum, so the hue counts up
    // from 60 - 59 by how far green falls short.
    plib::hsv_col_c orange(plib::color_c(255, 128, 0));
    EXPECT_EQ(orange.h, 60 - (255 - 128) * 59 / 255);
    EXPECT_EQ(orange.s, 255);
    EXPECT_EQ(orange.v, 255);

    plib::hsv_col_c pale(plib::color_c(100, 200, 150));
    EXPECT_EQ(pale.v, 200);
    EXPECT_EQ(pale.s, 100 * 255 / 200);
    EXPECT_EQ(pale.h, 180 - (200 - 150) * 59 / 100);
}

// Every hue, with several saturations and values, gives components within
// a byte (the conversion's own assertions would stop the test otherwise)
// and an opaque colour; hue 360 is the same as 0.
TEST(ColorTest, EveryHueGivesAnOpaqueColour)
{
    for (int h = 0; h <= 360; h++)
        for (int s : {0, 1, 128, 254, 255})
            for (int v : {0, 77, 255})
            {
                plib::hsv_col_c hsv;
                hsv.h = static_cast<unsigned short>(h);
                hsv.s = static_cast<unsigned char>(s);
                hsv.v = static_cast<unsigned char>(v);
                plib::color_c c = hsv.GetRGBA();
                EXPECT_EQ(c.a, 255);
                if (s == 0)
                {
                    EXPECT_EQ(c, plib::color_c(v, v, v));
                }
            }

    plib::hsv_col_c a, b;
    a.h = 0;
    b.h = 360;
    a.s = b.s = 200;
    a.v = b.v = 180;
    EXPECT_EQ(a.GetRGBA(), b.GetRGBA());
}
