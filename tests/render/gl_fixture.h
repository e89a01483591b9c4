// A GL window for the renderer's tests: Xvfb, SDL's video, a windowed mode
// and the renderer's GL set-up, with helpers to read pixels back.
#ifndef KRAG_TESTS_RENDER_GL_FIXTURE_H
#define KRAG_TESTS_RENDER_GL_FIXTURE_H

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <GL/glew.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "src/engine/con_var.h"
#include "src/system/i_video.h"
#include "tests/support/x_grab.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_modes.h"
#include "tests/support/args.h"
#include "tests/support/xvfb.h"

namespace krag_test
{
struct rgb_t
{
    int r, g, b;
};

inline std::ostream &operator<<(std::ostream &os, const rgb_t &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Whether each channel is within `tolerance` of the other's.
inline bool Near(const rgb_t &a, const rgb_t &b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// What the window showed when it was grabbed, read with GL's bottom-left
// origin.
struct shown_frame_s
{
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;

    rgb_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return { -1, -1, -1 };
        const unsigned char *p = rgb.data() + ((size_t)(h - 1 - y) * w + x) * 3;
        return { p[0], p[1], p[2] };
    }
};

class gl_window_test : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        CON_ResetAllVars(true);
        // Two windows grabbing one display (a death test's child beside its
        // parent) would wait for each other.
        SetArguments({ "krag2", "-nograb" });
        ASSERT_EQ(SDL_Init(0), 0);
        I_StartupGraphics();
        OpenWindow(640, 480);
    }
    void TearDown() override { I_ShutdownGraphics(); }

    // A windowed mode of that size, set up as the program sets its first.
    void OpenWindow(int width, int height)
    {
        scrmode_c mode(width, height, 32, false);
        ASSERT_TRUE(I_SetScreenSize(&mode));
        SCREENWIDTH = width;
        SCREENHEIGHT = height;
        SCREENBITS = 32;
        FULLSCREEN = false;
        I_PutTitle(WINDOW_TITLE);
        RGL_Init();
        R_SoftInitResolution();
    }

    static constexpr const char *WINDOW_TITLE = "KRAG2 render test";

    // What the window shows now.
    static shown_frame_s Shown()
    {
        shown_frame_s frame;
        std::string why;
        EXPECT_TRUE(GrabWindow(WINDOW_TITLE, &frame.rgb, &frame.w, &frame.h, &why)) << why;
        return frame;
    }

    // A pixel of the buffer being drawn, from the bottom left.
    static rgb_t Pixel(int x, int y, GLenum buffer = GL_BACK)
    {
        unsigned char p[3] = { 0, 0, 0 };
        glReadBuffer(buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return { p[0], p[1], p[2] };
    }
};
}

#endif
