// Reading the automap's drawing back from the recording seam: every line
// it drew, turned back into map coordinates by the view the test set up
// (its own box of the level's vertices, the zoom, the centre), with its
// colour; and key presses for the responder.
#ifndef KRAG_TESTS_MENU_AM_HARNESS_H
#define KRAG_TESTS_MENU_AM_HARNESS_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/menu/am_map.h"
#include "src/engine/e_input.h"
#include "src/hud/hu_draw.h"
#include "src/play/p_level.h"
#include "tests/hud/hud_harness.h"

namespace am_test
{
// One drawn line in map units, its colour as 0xRRGGBB and how it was drawn.
struct piece_s
{
    float ax, ay, bx, by;
    unsigned rgb;
    float width;
    bool smooth;

    float Length() const { return std::hypot(bx - ax, by - ay); }
};

// The view the map was drawn with, worked out from the level itself.
struct view_s
{
    // The drawing's rectangle in virtual units.
    float x, y, w, h;
    // Virtual units per map unit, and the map point at the centre.
    float scale;
    float cx, cy;

    // Window pixels back to map units.
    void ToMap(float px, float py, float *mx, float *my) const
    {
        hud_area_s area = HUD_GetArea();
        float vx = (px - area.x) * coord_w / area.w;
        float vy = (area.y - py) * coord_h / area.h;
        *mx = cx + (vx - (x + w * 0.5f)) / scale;
        *my = cy - (vy - (y + h * 0.5f)) / scale;
    }
    float coord_w = 320, coord_h = 200;
};

struct level_box_s
{
    float min_x, min_y, max_x, max_y;
    float Size() const { return std::max(max_x - min_x, max_y - min_y); }
    float MidX() const { return (min_x + max_x) * 0.5f; }
    float MidY() const { return (min_y + max_y) * 0.5f; }
};

inline level_box_s LevelBox()
{
    level_box_s box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < numvertexes; i++)
    {
        box.min_x = std::min(box.min_x, vertexes[i].x);
        box.max_x = std::max(box.max_x, vertexes[i].x);
        box.min_y = std::min(box.min_y, vertexes[i].y);
        box.max_y = std::max(box.max_y, vertexes[i].y);
    }
    return box;
}

// The view of a drawing into (x, y, w, h) at the zoom AM_GetState gives,
// centred on (cx, cy).
inline view_s ViewOf(float x, float y, float w, float h, float cx, float cy,
                     float coord_w = 320, float coord_h = 200)
{
    int state;
    float zoom;
    AM_GetState(&state, &zoom);
    view_s v;
    v.x = x, v.y = y, v.w = w, v.h = h;
    v.scale = std::max(w, h) / LevelBox().Size() * 0.5f * zoom;
    v.cx = cx, v.cy = cy;
    v.coord_w = coord_w, v.coord_h = coord_h;
    return v;
}

inline unsigned Rgb(const hud_corner_s &c)
{
    auto byte = [](float f) { return (unsigned)std::lround(f * 255); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Every line recorded so far, in map units.
inline std::vector<piece_s> Pieces(const view_s &view)
{
    std::vector<piece_s> pieces;
    for (const hud_test::op_s &op : hud_test::Rec().Of(hud_test::OP_Line))
    {
        piece_s p;
        view.ToMap(op.corners[0].x, op.corners[0].y, &p.ax, &p.ay);
        view.ToMap(op.corners[1].x, op.corners[1].y, &p.bx, &p.by);
        p.rgb = Rgb(op.corners[0]);
        p.width = op.line_width;
        p.smooth = op.smooth;
        pieces.push_back(p);
    }
    return pieces;
}

inline std::vector<piece_s> OfColour(const std::vector<piece_s> &all, unsigned rgb)
{
    std::vector<piece_s> found;
    for (const piece_s &p : all)
        if (p.rgb == rgb)
            found.push_back(p);
    return found;
}

inline event_t Key(int key, int type = ev_keydown)
{
    event_t ev = {type, key, 0};
    return ev;
}

inline bool Press(int key)
{
    event_t ev = Key(key);
    return AM_Responder(&ev);
}

inline bool Release(int key)
{
    event_t ev = Key(key, ev_keyup);
    return AM_Responder(&ev);
}
}  // namespace am_test

#endif
