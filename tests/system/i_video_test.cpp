// The video device under Xvfb: driver choice, the mode list, a windowed GL
// mode with its buffers, frames, the title and the pointer grab.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/r_modes.h"
#include "tests/support/args.h"
#include "tests/support/log_capture.h"
#include "tests/support/xvfb.h"

// Drives the video layer through its public calls and judges it from outside, by what SDL and GL
// report back and by the text in the captured log. A test calls Start with a command line to bring
// graphics up, then, where it needs a window or a GL context, sets a mode before it looks at
// anything. The console variables, force_directx and the mode list outlive a single test, so the
// fixture resets them before each one and shuts graphics down after it.
extern cvar_c in_grab;
extern cvar_c r_vsync;

namespace
{
class VideoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        // Undoes what an earlier test wrote, such as in_grab = 0; the grab test counts on the
        // default letting the pointer be grabbed.
        CON_ResetAllVars(true);
        force_directx = false;
        screen_modes.clear();
    }
    void TearDown() override
    {
        // The grab test has already shut graphics down by itself, so this call must also work a
        // second time.
        I_ShutdownGraphics();
    }

    void Start(std::initializer_list<const char *> args)
    {
        // The arguments must be in place before I_StartupGraphics, which acts on options such as
        // -nograb and -videodriver. SDL_Init(0) starts no subsystem, so video is left for the
        // engine to open.
        krag_test::SetArguments(args);
        ASSERT_EQ(SDL_Init(0), 0);
        I_StartupGraphics();
    }
    std::string Log() const { return log.Text(); }

    krag_test::log_capture_c log;
};

TEST_F(VideoTest, ModeListIsSaneAndHoldsTheDesktop)
{
    Start({ "krag2" });

    int width = 0, height = 0;
    I_GetDesktopSize(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    EXPECT_NE(Log().find("Desktop resolution: 1280x1024\n"), std::string::npos);

    ASSERT_FALSE(screen_modes.empty());
    bool has_640 = false;
    for (size_t i = 0; i < screen_modes.size(); i++)
    {
        const scrmode_c *a = screen_modes[i].get();
        EXPECT_GT(a->width, 0);
        EXPECT_GT(a->height, 0);
        EXPECT_TRUE(a->depth == 15 || a->depth == 16 || a->depth == 24 || a->depth == 32)
            << a->depth;
        if (a->width == 640 && a->height == 480 && !a->full)
            has_640 = true;
        // Starting at i + 1 compares each pair once: three modes give 0-1, 0-2 and 1-2. A windowed
        // and a full-screen mode of one size may both be listed, but not two depths that
        // R_DepthIsEquivalent treats as the same.
        for (size_t k = i + 1; k < screen_modes.size(); k++)
        {
            const scrmode_c *b = screen_modes[k].get();
            EXPECT_FALSE(a->width == b->width && a->height == b->height && a->full == b->full &&
                         R_DepthIsEquivalent(a->depth, b->depth))
                << "duplicate " << a->width << "x" << a->height;
        }
    }
    EXPECT_TRUE(has_640);
    EXPECT_NE(Log().find("I_StartupGraphics: initialisation OK\n"), std::string::npos);
}

TEST_F(VideoTest, WindowedModeOpensWithItsBuffersAndClearsToBlack)
{
    Start({ "krag2" });
    in_grab = 0;

    scrmode_c mode(640, 480, 32, false);
    ASSERT_TRUE(I_SetScreenSize(&mode));
    SDL_Surface *surface = SDL_GetVideoSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 640);
    EXPECT_EQ(surface->h, 480);
    EXPECT_TRUE(surface->flags & SDL_OPENGL);

    GLint depth_bits = 0, stencil_bits = 0;
    GLboolean double_buffered = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    // GL may grant more bits than were asked for, so these are lower bounds.
    EXPECT_GE(depth_bits, 24);
    EXPECT_GE(stencil_bits, 8);
    EXPECT_TRUE(double_buffered);

    // Every vsync setting gets through a frame, the finishing one included.
    for (int vsync : { 0, 1, 2 })
    {
        r_vsync = vsync;
        // A colour other than black shows that I_StartFrame sets its own clear colour and clears.
        glClearColor(1, 0.5f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        I_StartFrame();
        // Filled with 9 so that a read which stores nothing cannot pass for black.
        unsigned char pixel[4] = { 9, 9, 9, 9 };
        // Read before I_FinishFrame, since the back buffer's contents are undefined after a swap.
        glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        I_FinishFrame();
    }

    // Mesa's direct rendering offers swap control, and the mode set says so.
    std::string log = Log();
    EXPECT_NE(log.find("I_SetScreenSize: trying 640x480 32bpp (windowed)\n"), std::string::npos);
    size_t mode_now = log.find("I_SetScreenSize: mode now 640x480 ");
    ASSERT_NE(mode_now, std::string::npos);
    // Searching from mode_now also checks the order: the swap control line must follow the mode
    // line.
    EXPECT_NE(log.find("I_SetScreenSize: swap control available\n", mode_now), std::string::npos);
}

TEST_F(VideoTest, GrabFollowsFocusAndTheConsoleSettingAtTheNextFrame)
{
    Start({ "krag2" });

    // Before a mode is set there is nothing to grab.
    I_GrabCursor(true);
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);

    scrmode_c mode(640, 480, 32, false);
    ASSERT_TRUE(I_SetScreenSize(&mode));
    // No I_GrabCursor call comes in between: setting the mode brings the grab on.
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_ON);

    I_GrabCursor(false);
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
    I_GrabCursor(true);
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_ON);

    in_grab = 0;
    // Writing the variable changes nothing yet; I_FinishFrame applies it.
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_ON);
    I_FinishFrame();
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);

    in_grab = 1;
    I_FinishFrame();
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_ON);

    // After the shut-down grabbing is never touched again.
    I_ShutdownGraphics();
    I_GrabCursor(true);
}

TEST_F(VideoTest, NograbSwitchesTheGrabOff)
{
    Start({ "krag2", "-nograb" });
    // The option works by clearing the console variable itself, so the mode set below finds the
    // grab switched off.
    EXPECT_EQ(in_grab.d, 0);
    scrmode_c mode(640, 480, 16, false);
    ASSERT_TRUE(I_SetScreenSize(&mode));
    EXPECT_EQ(SDL_WM_GrabInput(SDL_GRAB_QUERY), SDL_GRAB_OFF);
}

TEST_F(VideoTest, TitleSetsBothCaptions)
{
    Start({ "krag2" });
    I_PutTitle("KRAG2 test window");
    // SDL hands out pointers to its own strings, so they are not freed here.
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "KRAG2 test window");
    EXPECT_STREQ(icon, "KRAG2 test window");
}

TEST_F(VideoTest, DriverOptionWinsAndWindowsNamesSelectTheDefault)
{
    Start({ "krag2", "-videodriver", "directx" });
    // The log keeps the name that was asked for, while the variable is removed so that SDL picks a
    // driver itself, here x11.
    EXPECT_EQ(getenv("SDL_VIDEODRIVER"), nullptr);
    EXPECT_NE(Log().find("SDL_Video_Driver: directx\n"), std::string::npos);
    char name[32] = "";
    ASSERT_NE(SDL_VideoDriverName(name, sizeof(name)), nullptr);
    EXPECT_STREQ(name, "x11");
}

TEST_F(VideoTest, EnvironmentChoosesTheDriverWhenNoOptionDoes)
{
    Start({ "krag2", "-directx" });
    // The option raises its flag but does not displace x11 as the driver.
    EXPECT_TRUE(force_directx);
    EXPECT_NE(Log().find("SDL_Video_Driver: x11\n"), std::string::npos);
    EXPECT_STREQ(getenv("SDL_VIDEODRIVER"), "x11");
}
}
