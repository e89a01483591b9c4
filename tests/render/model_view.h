// What the model tests share about a view: the screen box of an upright
// box standing ahead of the camera, checks that changed pixels stay inside
// it, and the mean colour of the pixels a thing changed.
#ifndef KRAG_TESTS_RENDER_MODEL_VIEW_H
#define KRAG_TESTS_RENDER_MODEL_VIEW_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/engine/m_math.h"
#include "src/play/p_mobj.h"
#include "tests/support/render_view.h"

namespace model_test
{
typedef krag_test::pixel_box_s box_s;

// A camera at (cx, cy) facing yaw, its eye at `eye`, drawing a view of
// width x height with a 90 degree field of view.
struct view_geometry_s
{
    int width, height;
    float cx, cy, eye;
    angle_t yaw;

    float Depth(float x, float y) const { return (x - cx) * M_Cos(yaw) + (y - cy) * M_Sin(yaw); }
    float Side(float x, float y) const { return (x - cx) * M_Sin(yaw) - (y - cy) * M_Cos(yaw); }

    // The screen box of a box `across` wide and `deep` from front to back,
    // from height z1 to z2, centred at `ahead` and `side` of the camera.
    box_s PredictAt(float ahead, float side, float across, float deep, float z1, float z2) const
    {
        box_s b = { 1e9f, 1e9f, -1e9f, -1e9f };
        for (float dd : { ahead - deep / 2, ahead + deep / 2 })
            for (float ss : { side - across / 2, side + across / 2 })
                for (float z : { z1, z2 })
                {
                    const float px = width / 2.0f * (1 + ss / dd);
                    const float py = height / 2.0f * (1 + (z - eye) / (dd * 0.525f));
                    b.x1 = std::min(b.x1, px);
                    b.x2 = std::max(b.x2, px);
                    b.y1 = std::min(b.y1, py);
                    b.y2 = std::max(b.y2, py);
                }
        return b;
    }
    // The same for a box standing at an object, square to the view.
    box_s Predict(const mobj_s *mo, float across, float deep, float z1, float z2) const
    {
        return PredictAt(Depth(mo->x, mo->y), Side(mo->x, mo->y), across, deep, z1, z2);
    }
};

inline void ExpectInside(const box_s &got, const box_s &want)
{
    EXPECT_GE(got.x1, std::floor(want.x1) - 1);
    EXPECT_LE(got.x2, std::ceil(want.x2) + 1);
    EXPECT_GE(got.y1, std::floor(want.y1) - 1);
    EXPECT_LE(got.y2, std::ceil(want.y2) + 1);
}

// The mean colour of the pixels in which the frame differs from the
// reference.
inline krag_test::pixel_s MeanChanged(const krag_test::view_frame_s &frame,
                                      const krag_test::view_frame_s &reference)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++)
            if (frame.At(x, y) != reference.At(x, y))
            {
                const krag_test::pixel_s p = frame.At(x, y);
                r += p.r;
                g += p.g;
                b += p.b;
                n++;
            }
    if (n == 0)
        return { 0, 0, 0 };
    return { int(r / n), int(g / n), int(b / n) };
}
}  // namespace model_test

#endif
