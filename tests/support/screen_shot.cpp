/*
 * Turns a PNG into RGB rows counted from the top and works out where a centred 320 x 200 frame
 * lies in it. Load finishes by choosing the whole window's frame, so a split-screen half has to be
 * picked with SetArea after loading. AtVirtual then maps virtual points through whichever area was
 * set last.
 */
#include "tests/support/screen_shot.h"

#include <algorithm>
#include <memory>

#include "plib/file.h"
#include "plib/image_data.h"
#include "plib/image_png.h"

namespace krag_test
{
namespace
{
// The tests' virtual display (see the Xvfb support).
const int DESKTOP_W = 1280, DESKTOP_H = 1024;
}

bool screen_shot_s::Load(const std::string &path)
{
    std::unique_ptr<plib::file_c> f(plib::FS_Open(path.c_str(), plib::FS_OPEN_READ));
    if (!f)
        return false;
    std::unique_ptr<plib::image_data_c> img(plib::PNG_Load(f.get(), 0));
    if (!img || img->bpp < 3)
        return false;
    w = img->used_w, h = img->used_h;
    rgb.resize((size_t)w * h * 3);
    // Blocks keep the bottom row first; rows here count from the top.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                rgb[((size_t)(h - 1 - y) * w + x) * 3 + c] =
                    img->pixels[((size_t)y * img->width + x) * img->bpp + c];
    SetArea(0);
    return true;
}

void screen_shot_s::SetArea(int split)
{
    // In a 640 x 480 shot the frame is about 600 wide, leaving about 20 pixels at each side.
    double pixel_aspect = 1.333 * DESKTOP_H / DESKTOP_W;
    area_h = (float)h;
    area_w = (float)((0.8333 / pixel_aspect) * (1.6 * h));
    if (area_w > w)
    {
        area_h = w / area_w * h;
        area_w = (float)w;
        area_x = 0;
    }
    else
        area_x = (w - area_w) * 0.5f;
    area_y = (area_h + h) * 0.5f;
    // The right half's offset needs the full width, so it is added before the width is halved.
    if (split == 2)
        area_x += area_w * 0.5f;
    if (split)
        area_w = area_w * 0.5f - 8;
}

const unsigned char *screen_shot_s::AtVirtual(float vx, float vy) const
{
    int x = (int)(area_x + (vx + 0.5f) * area_w / 320);
    int row = (int)(h - (area_y - (vy + 0.5f) * area_h / 200));
    return At(std::max(0, std::min(w - 1, x)), std::max(0, std::min(h - 1, row)));
}
}
