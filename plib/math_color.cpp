// RGB to HSV and back in integer arithmetic. The hue uses 59 steps per
// sextant, so pure red comes out as 359 and the conversion round-trips the
// primary and secondary colours exactly.
#include "plib/math_color.h"

#include <algorithm>

#include "plib/report.h"

namespace plib
{
// Turns an RGB colour into hue, saturation and value, and back into an opaque RGB colour. The
// constructor takes the value from the largest channel, the saturation from the spread, and the
// hue from which channels are largest and smallest. GetRGBA splits the hue into sextant and
// remainder to undo this; alpha is not kept.
hsv_col_c::hsv_col_c(const color_c &c)
{
    int r = c.r, g = c.g, b = c.b;
    int hi = std::max({r, g, b});
    int lo = std::min({r, g, b});

    v = static_cast<unsigned char>(hi);
    if (hi == 0)
    {
        h = 0;
        s = 0;
        return;
    }
    s = static_cast<unsigned char>((hi - lo) * 255 / hi);
    if (lo == hi)
    {
        h = 0;
        return;
    }

    int d = hi - lo;
    int hue;
    // The largest channel narrows the hue to two sextants and the smallest picks one: orange (255,
    // 128, 0) gives 60 - 127 * 59 / 255 = 31.
    if (r == hi)
        hue = (g == lo) ? 300 + (hi - b) * 59 / d : 60 - (hi - g) * 59 / d;
    else if (g == hi)
        hue = (b == lo) ? 60 + (hi - r) * 59 / d : 180 - (hi - b) * 59 / d;
    else
        hue = (r == lo) ? 180 + (hi - g) * 59 / d : 300 - (hi - r) * 59 / d;

    PLIB_ASSERT(hue <= 360);
    h = static_cast<unsigned short>(hue);
}

color_c hsv_col_c::GetRGBA() const
{
    PLIB_ASSERT(h <= 360);

    int sextant = (h % 360) / 60;
    int f = h % 60;
    int p = (255 - s) * v / 255;
    // As f goes from 0 to 59, q falls from v to exactly p, and t rises the other way.
    int q = (255 - s * f / 59) * v / 255;
    int t = (255 - s * (59 - f) / 59) * v / 255;

    int r, g, b;
    switch (sextant)
    {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }

    PLIB_ASSERT(0 <= r && r <= 255);
    PLIB_ASSERT(0 <= g && g <= 255);
    PLIB_ASSERT(0 <= b && b <= 255);
    return color_c(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                   static_cast<unsigned char>(b), 255);
}
}
