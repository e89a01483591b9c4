// The base library's colours: an RGBA byte quadruple and its HSV form.
#ifndef PLIB_MATH_COLOR_H
#define PLIB_MATH_COLOR_H

namespace plib
{
class color_c
{
public:
    unsigned char r = 0, g = 0, b = 0, a = 255;

    color_c() = default;
    color_c(unsigned char nr, unsigned char ng, unsigned char nb, unsigned char na = 255)
        : r(nr), g(ng), b(nb), a(na)
    {
    }

    bool operator==(const color_c &o) const
    {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    bool operator!=(const color_c &o) const { return !(*this == o); }
};

// Hue 0..360 in steps of 59 per sextant, saturation and value 0..255.
class hsv_col_c
{
public:
    unsigned short h = 0;
    unsigned char s = 0, v = 0;

    hsv_col_c() = default;
    explicit hsv_col_c(const color_c &c);

    // Opaque RGB of this hue, saturation and value.
    color_c GetRGBA() const;
};
}

#endif
