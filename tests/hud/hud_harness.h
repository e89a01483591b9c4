// Fixtures of the HUD tests: a recorder put in place of the 2D layer's GL,
// which keeps every request with the GL state it was made in, and the
// freedoom2 world (pictures, fonts, styles) loaded once per process.
#ifndef KRAG_TESTS_HUD_HARNESS_H
#define KRAG_TESTS_HUD_HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/engine/con_var.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_gl.h"
#include "src/system/i_video.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "tests/support/play_world.h"

namespace hud_test
{
enum op_kind_e
{
    OP_Texture,
    OP_Quad,
    OP_Line,
    OP_Scissor,
    OP_World
};

// One request, with the state in force when it was made.
struct op_s
{
    op_kind_e kind;
    const image_c *image = nullptr;
    const colourmap_c *colmap = nullptr;
    hud_corner_s corners[4] = {};
    int box[4] = {};
    bool texture = false, alpha_test = false, blend = false, scissor = false, smooth = false;
    float alpha_ref = 0;
    float line_width = 1;
    unsigned bound = 0;
    // The world view: its camera, whether it is nearly full height, and
    // how much it was widened.
    mobj_s *camera = nullptr;
    bool full_height = false;
    float expand = 1;
};

struct recording_s
{
    std::vector<op_s> ops;
    bool caps[5] = {};
    float alpha_ref = 0;
    float line_width = 1;
    unsigned bound = 0;
    unsigned next_tex = 1;

    std::vector<op_s> Of(op_kind_e kind) const
    {
        std::vector<op_s> found;
        for (const op_s &op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    bool AnyCapOn() const
    {
        for (bool on : caps)
            if (on)
                return true;
        return false;
    }
};

inline recording_s &Rec()
{
    static recording_s rec;
    return rec;
}

inline op_s Snapshot(op_kind_e kind)
{
    recording_s &r = Rec();
    op_s op;
    op.kind = kind;
    op.texture = r.caps[HGL_Texture];
    op.alpha_test = r.caps[HGL_AlphaTest];
    op.blend = r.caps[HGL_Blend];
    op.scissor = r.caps[HGL_Scissor];
    op.smooth = r.caps[HGL_LineSmooth];
    op.alpha_ref = r.alpha_ref;
    op.line_width = r.line_width;
    op.bound = r.bound;
    return op;
}

inline const hud_gl_s recorder_gl = {
    [](const image_c *image, const colourmap_c *colmap) -> unsigned {
        op_s op = Snapshot(OP_Texture);
        op.image = image;
        op.colmap = colmap;
        Rec().ops.push_back(op);
        return Rec().next_tex++;
    },
    [](hud_capability_e cap, bool on) { Rec().caps[cap] = on; },
    [](float ref) { Rec().alpha_ref = ref; },
    [](unsigned tex) { Rec().bound = tex; },
    [](const hud_corner_s *corners) {
        op_s op = Snapshot(OP_Quad);
        for (int i = 0; i < 4; i++)
            op.corners[i] = corners[i];
        Rec().ops.push_back(op);
    },
    [](const hud_corner_s &from, const hud_corner_s &to) {
        op_s op = Snapshot(OP_Line);
        op.corners[0] = from;
        op.corners[1] = to;
        Rec().ops.push_back(op);
    },
    [](float width) { Rec().line_width = width; },
    [](int x, int y, int w, int h) {
        op_s op = Snapshot(OP_Scissor);
        op.box[0] = x, op.box[1] = y, op.box[2] = w, op.box[3] = h;
        Rec().ops.push_back(op);
    },
    [](int x, int y, int w, int h, mobj_s *camera, bool full_height, float expand) {
        op_s op = Snapshot(OP_World);
        op.box[0] = x, op.box[1] = y, op.box[2] = w, op.box[3] = h;
        op.camera = camera;
        op.full_height = full_height;
        op.expand = expand;
        Rec().ops.push_back(op);
    },
};

// A screen of that size without a window; the desktop is unknown, so the
// window's own size gives the pixel shape.
inline void SetScreen(int w, int h, bool fullscreen = true, const char *aspect = "1.333")
{
    SCREENWIDTH = w;
    SCREENHEIGHT = h;
    FULLSCREEN = fullscreen;
    r_aspect = aspect;
}

// The freedoom2 world with the text colourmaps, and the recorder in place.
class recorded_test : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        V_InitColour();
        hud_gl = &recorder_gl;
        Rec() = recording_s();
        SetScreen(640, 480);
        HUD_FrameSetup(0);
    }
    void TearDown() override { hud_gl = &hud_real_gl; }
};

// A picture record made by hand: its sizes, offsets and opacity.
struct test_image_s : image_c
{
    test_image_s(int w, int h, int tw, int th, int opac = OPAC_Solid, int ox = 0, int oy = 0)
    {
        actual_w = (uint16_t)w, actual_h = (uint16_t)h;
        total_w = (uint16_t)tw, total_h = (uint16_t)th;
        offset_x = (int16_t)ox, offset_y = (int16_t)oy;
        opacity = opac;
    }
};
}

#endif
