// Reading the program's screenshots in the menu tests: a PNG with the
// HUD's 320x200 area located in it, and how far a picture drawn at a
// virtual place differs from what the screenshot shows there. Pictures
// come from the IWAD (patches) or from our resource WAD (PNG lumps).
#ifndef KRAG_TESTS_MENU_SHOTS_H
#define KRAG_TESTS_MENU_SHOTS_H

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plib/file.h"
#include "plib/filesys.h"
#include "plib/image_data.h"
#include "plib/image_png.h"
#include "tests/hud/iwad_pictures.h"
#include "tests/support/screen_shot.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"

namespace menu_test
{
using hud_test::picture_s;
using hud_test::rgba_s;

// A screenshot with a way to visit the pixels of a virtual rectangle.
struct screen_shot_s : krag_test::screen_shot_s
{
    // Each pixel whose centre falls in the virtual rectangle, with the
    // virtual point it shows.
    template <typename F>
    void Each(float vx1, float vy1, float vx2, float vy2, F f) const
    {
        for (int row = 0; row < h; row++)
        {
            const float vy = (area_y - (h - row - 0.5f)) * 200 / area_h;
            if (vy < vy1 || vy >= vy2)
                continue;
            for (int x = 0; x < w; x++)
            {
                const float vx = (x + 0.5f - area_x) * 320 / area_w;
                if (vx >= vx1 && vx < vx2)
                    f(x, row, vx, vy);
            }
        }
    }
};

// The mean difference per channel between the picture's opaque pixels,
// drawn with its offsets at the virtual point (x, y), and the screenshot;
// pixels at the picture's edges, which filtering blends, are left out.
inline double PictureDifference(const screen_shot_s &shot, const picture_s &pic, int x, int y)
{
    const float left = (float)(x - pic.ox), top = (float)(y - pic.oy);
    double sum = 0;
    long n = 0;
    shot.Each(left, top, left + pic.w, top + pic.h, [&](int px, int row, float vx, float vy) {
        const int i = (int)(vx - left), j = (int)(vy - top);
        const float fx = vx - left - i, fy = vy - top - j;
        if (i < 1 || j < 1 || i >= pic.w - 1 || j >= pic.h - 1 || fx < 0.25f || fx > 0.75f ||
            fy < 0.25f || fy > 0.75f)
            return;
        // Only where the whole neighbourhood is opaque and alike.
        for (int dj = -1; dj <= 1; dj++)
            for (int di = -1; di <= 1; di++)
            {
                const rgba_s &c = pic.px[(size_t)(j + dj) * pic.w + i + di];
                const rgba_s &m = pic.px[(size_t)j * pic.w + i];
                if (c.a < 255 || std::abs(c.r - m.r) + std::abs(c.g - m.g) + std::abs(c.b - m.b) > 60)
                    return;
            }
        const rgba_s &c = pic.px[(size_t)j * pic.w + i];
        const unsigned char *got = shot.At(px, row);
        sum += std::abs(got[0] - c.r) + std::abs(got[1] - c.g) + std::abs(got[2] - c.b);
        n++;
    });
    return n >= 20 ? sum / n / 3 : 1e9;
}

// The mean difference per channel of two screenshots over a virtual
// rectangle.
inline double RegionDifference(const screen_shot_s &a, const screen_shot_s &b, float x1, float y1,
                               float x2, float y2)
{
    if (a.w != b.w || a.h != b.h)
        return 1e9;
    double sum = 0;
    long n = 0;
    a.Each(x1, y1, x2, y2, [&](int px, int row, float, float) {
        const unsigned char *p = a.At(px, row), *q = b.At(px, row);
        sum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        n++;
    });
    return n ? sum / n / 3 : 1e9;
}

// The pictures of a WAD by lump name: patches through the IWAD's palette,
// PNG lumps decoded as they are.
struct wad_pictures_s
{
    std::vector<krag_test::wad_lump_s> lumps;
    std::string palette;

    wad_pictures_s(const std::string &wad, const std::string &palette_wad)
        : lumps(krag_test::ReadWadLumps(wad))
    {
        for (const auto &l : krag_test::ReadWadLumps(palette_wad))
            if (l.name == "PLAYPAL")
                palette = l.data.substr(0, 768);
    }

    bool Get(const std::string &name, picture_s *out) const
    {
        for (const auto &l : lumps)
        {
            if (l.name != name)
                continue;
            if (l.data.compare(0, 4, "\x89PNG") != 0)
            {
                *out = hud_test::DecodePatch(l.data, palette);
                return true;
            }
            krag_test::temp_dir_c dir;
            const std::string path = dir.Write("lump.png", l.data);
            std::unique_ptr<plib::file_c> f(plib::FS_Open(path.c_str(), plib::FS_OPEN_READ));
            std::unique_ptr<plib::image_data_c> img(f ? plib::PNG_Load(f.get(), 0) : nullptr);
            if (!img)
                return false;
            picture_s p;
            p.w = img->used_w, p.h = img->used_h;
            p.px.resize((size_t)p.w * p.h);
            for (int y = 0; y < p.h; y++)
                for (int x = 0; x < p.w; x++)
                {
                    // Image blocks keep the bottom row first.
                    const unsigned char *s =
                        &img->pixels[((size_t)(p.h - 1 - y) * img->width + x) * img->bpp];
                    p.px[(size_t)y * p.w + x] = { s[0], s[1], s[2], img->bpp == 4 ? s[3] : 255 };
                }
            *out = p;
            return true;
        }
        return false;
    }
};
}  // namespace menu_test

#endif
