// Rendering a level's views in tests.
#include "tests/support/render_view.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plib/file.h"
#include "plib/image_data.h"
#include "plib/image_png.h"
#include "src/system/i_video.h"
#include "src/render/r_bsp.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "tests/support/args.h"
#include "tests/support/xvfb.h"

namespace krag_test
{
pixel_s view_frame_s::At(int x, int y) const
{
    // Pixels are packed, three bytes each, without row padding: at width 320, (2, 1) starts at
    // byte (320 + 2) * 3 = 966. Nothing checks the range, so x and y must lie inside the frame.
    const unsigned char *p = rgb.data() + ((size_t)y * w + x) * 3;
    return { p[0], p[1], p[2] };
}

int view_frame_s::Count(const pixel_s &colour) const
{
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] == colour.r && rgb[i + 1] == colour.g && rgb[i + 2] == colour.b)
            count++;
    return count;
}

bool view_frame_s::WritePng(const std::string &path) const
{
    plib::image_data_c img(w, h, 3);
    std::copy(rgb.begin(), rgb.end(), img.pixels);
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    const bool ok = plib::PNG_Save(fp, &img, 6);
    // fclose comes first so that the file is closed even after a failed save; its result counts
    // because buffered bytes may be written only then.
    return fclose(fp) == 0 && ok;
}

bool view_frame_s::ReadPng(const std::string &path)
{
    plib::file_c *f = plib::FS_Open(path.c_str(), plib::FS_OPEN_READ);
    if (!f)
        return false;
    plib::image_data_c *img = plib::PNG_Load(f, 0);
    delete f;
    // Grey pictures have too few channels to fill a pixel. The frame is still untouched here, so a
    // failed read leaves it as it was.
    if (!img || img->bpp < 3)
    {
        delete img;
        return false;
    }
    w = img->used_w;
    h = img->used_h;
    rgb.resize((size_t)w * h * 3);
    // The loaded image's rows are `width` pixels apart, though only `used_w` of them are picture,
    // so rows are repacked one by one. A fourth channel, if there is one, is dropped.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                rgb[((size_t)y * w + x) * 3 + c] = img->pixels[((size_t)y * img->width + x) * img->bpp + c];
    delete img;
    return true;
}

// `b` must be at least as large as `a`, whose size sets the loops. The box's upper edges are
// exclusive: a single change at (5, 7) gives 5, 7, 6, 8. With no change the box stays inside out,
// so look at the count first.
int ChangedPixels(const view_frame_s &a, const view_frame_s &b, pixel_box_s *bound)
{
    int n = 0;
    *bound = { 1e9f, 1e9f, -1e9f, -1e9f };
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++)
            if (a.At(x, y) != b.At(x, y))
            {
                n++;
                bound->x1 = std::min(bound->x1, float(x));
                bound->y1 = std::min(bound->y1, float(y));
                bound->x2 = std::max(bound->x2, float(x + 1));
                bound->y2 = std::max(bound->y2, float(y + 1));
            }
    return n;
}

void OpenRenderWindow(int width, int height)
{
    KRAG_REQUIRE_DISPLAY();
    // Two windows grabbing one display would wait for each other.
    SetArguments({ "krag2", "-nograb" });
    std::string why;
    // A failed ASSERT leaves only this function, so the calling test has to check for the failure
    // itself.
    ASSERT_TRUE(OpenViewWindow(width, height, "KRAG2 render test", &why)) << why;
}

void CloseRenderWindow()
{
    CloseViewWindow();
}

view_frame_s RenderView(view_camera_c &camera, const pixel_s &background)
{
    // Pixels that R_Render leaves alone keep this colour, so a background the level does not use
    // lets view_frame_s::Count find them.
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    R_Render(0, 0, SCREENWIDTH, SCREENHEIGHT, camera.mo);
    return ReadDrawnFrame();
}

view_frame_s ReadDrawnFrame()
{
    glFinish();
    view_frame_s frame;
    frame.w = SCREENWIDTH;
    frame.h = SCREENHEIGHT;
    frame.rgb.resize((size_t)frame.w * frame.h * 3);
    // The frame is read from the back buffer, so this must run before the buffers are swapped,
    // after which its contents are undefined. The first row read is the bottom one.
    glReadBuffer(GL_BACK);
    // The default alignment of 4 would pad rows: at width 322, 966 bytes would become 968 and
    // overrun the packed buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.w, frame.h, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
    return frame;
}

// The distance from the point to the line segment.
static float DistanceToLine(const line_s *ld, float x, float y)
{
    const float dx = ld->v2->x - ld->v1->x, dy = ld->v2->y - ld->v1->y;
    const float len2 = dx * dx + dy * dy;
    // `t` is the place of the nearest point along the line, clamped to its ends. For a line from
    // (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1 and the distance is 5. A line without
    // length counts as its first vertex.
    float t = len2 > 0 ? ((x - ld->v1->x) * dx + (y - ld->v1->y) * dy) / len2 : 0;
    t = std::min(1.0f, std::max(0.0f, t));
    const float px = ld->v1->x + t * dx - x, py = ld->v1->y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// Whether an eye at that height in the sector would look into a gap that
// the level leaves untextured on purpose: a neighbour's floor above the
// eye behind a line without a lower texture, or its ceiling below the eye
// without an upper one (the tricks that fake deep water and the like are
// meant to be seen from outside only).
static bool SeesUntexturedGap(const sector_s *sec, float eye)
{
    for (int i = 0; i < sec->linecount; i++)
    {
        const line_s *ld = sec->lines[i];
        if (!ld->side[0] || !ld->side[1])
            continue;
        // The textures that matter are those on this sector's own side of the line. A line with
        // the sector on both sides never counts, as neither height differs.
        const int side = ld->frontsector == sec ? 0 : 1;
        const sector_s *other = side == 0 ? ld->backsector : ld->frontsector;
        // With this floor at 0 and the eye at 50, a neighbour's floor at 64 counts, but one at 40
        // does not, since the eye looks over it.
        if (other->f_h > eye && other->f_h > sec->f_h && !ld->side[side]->bottom.image)
            return true;
        if (other->c_h < eye && other->c_h < sec->c_h && !ld->side[side]->top.image)
            return true;
    }
    return false;
}

std::vector<view_spot_s> FindViewSpots(int count, float clearance)
{
    // Candidates stand `clearance` units in front of the middle of lines
    // spread evenly over the level; each must keep that distance from every
    // line and have room for the eye.
    std::vector<view_spot_s> spots;
    if (numlines == 0)
        return spots;
    const int step = std::max(1, numlines / (count * 2));
    for (int pass = 0; pass < step && (int)spots.size() < count; pass++)
        for (int i = pass; i < numlines && (int)spots.size() < count; i += step)
        {
            const line_s *ld = &lines[i];
            // Half the line must exceed the clearance, or the line's own ends and the walls
            // meeting there would be too near.
            if (ld->length < 2 * clearance + 1)
                continue;
            const float mx = (ld->v1->x + ld->v2->x) / 2, my = (ld->v1->y + ld->v2->y) / 2;
            // The front side is on the right of the line's direction.
            const float nx = ld->dy / ld->length, ny = -ld->dx / ld->length;
            // The extra half unit keeps rounding from failing the spot against its own line in the
            // distance test below.
            const float x = mx + nx * (clearance + 0.5f), y = my + ny * (clearance + 0.5f);
            const sector_s *sec = R_PointInSubsector(x, y)->sector;
            // In a sector narrower than the clearance the point lands beyond it, in some other
            // sector.
            if (sec != ld->frontsector)
                continue;
            if (sec->c_h - sec->f_h < view_camera_c::EYE_HEIGHT + 8)
                continue;
            if (SeesUntexturedGap(sec, sec->f_h + view_camera_c::EYE_HEIGHT))
                continue;
            bool clear = true;
            for (int k = 0; k < numlines && clear; k++)
                clear = DistanceToLine(&lines[k], x, y) >= clearance;
            bool near_taken = false;
            // Spots closer than 64 units on both axes would show nearly the same view; 64 or more
            // on one axis is enough.
            for (const view_spot_s &s : spots)
                near_taken |= std::fabs(s.x - x) < 64 && std::fabs(s.y - y) < 64;
            if (clear && !near_taken)
                spots.push_back({ x, y });
        }
    return spots;
}

bool MatchesReference(const view_frame_s &frame, const std::string &reference,
                      int channel_tolerance, double pixel_fraction, std::string *why)
{
    // The last four characters are cut as the extension, so `reference` must end in one such as
    // ".png".
    const std::string stem = reference.substr(0, reference.size() - 4);
    view_frame_s ref;
    if (!ref.ReadPng(reference) || ref.w != frame.w || ref.h != frame.h)
    {
        frame.WritePng(stem + ".new.png");
        *why = "no reference picture of that size: " + reference + " (new one written)";
        return false;
    }

    view_frame_s diff = frame;
    int differing = 0;
    for (size_t i = 0; i < frame.rgb.size(); i += 3)
    {
        bool off = false;
        // A pixel counts once, however many channels are off. With a tolerance of 8, 100 against
        // 108 passes and 100 against 109 does not.
        for (int c = 0; c < 3; c++)
            off |= std::abs(int(frame.rgb[i + c]) - int(ref.rgb[i + c])) > channel_tolerance;
        differing += off;
        // In the difference picture, pixels that are off turn pure red and the others are darkened
        // to a quarter, so that the red stands out.
        diff.rgb[i] = off ? 255 : frame.rgb[i] / 4;
        diff.rgb[i + 1] = off ? 0 : frame.rgb[i + 1] / 4;
        diff.rgb[i + 2] = off ? 0 : frame.rgb[i + 2] / 4;
    }
    const double fraction = double(differing) / double(frame.w * frame.h);
    // At 320 x 240, a fraction of 0.001 allows 76 of the 76800 pixels; 77 fail. On success `why`
    // is left alone and no picture is written.
    if (fraction <= pixel_fraction)
        return true;
    frame.WritePng(stem + ".new.png");
    diff.WritePng(stem + ".diff.png");
    char text[256];
    std::snprintf(text, sizeof(text), "%.4f of the pixels differ (allowed %.4f); see %s.new.png",
                  fraction, pixel_fraction, stem.c_str());
    *why = text;
    return false;
}
}  // namespace krag_test
