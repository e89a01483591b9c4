// The resolution page under Xvfb: composing a mode with New Size, Depth and
// Mode, switching a real window from 640x480 to 800x600 and back, and a mode
// the video layer refuses leaving the window as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/language.h"
#include "src/engine/e_keys.h"
#include "src/hud/hu_draw.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/menu/m_option.h"
#include "src/render/v_colour.h"
#include "tests/menu/opt_harness.h"
#include "tests/render/gl_fixture.h"

using namespace opt_test;

namespace
{
bool refuse_800 = false;

bool SetScreenSize(const scrmode_c *mode)
{
    if (refuse_800 && mode->width == 800)
        return false;
    return I_SetScreenSize(mode);
}

void NoSleep(int)
{
}

class OptResolution : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM1_WAD))
            GTEST_SKIP() << "freedoom1 is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM1_WAD, krag_test::SharedCacheDir()));
        gl_window_test::SetUp();
        V_InitColour();
        ASSERT_TRUE(language.Select("ENGLISH"));
        screen_modes.clear();
        for (int w : { 640, 800 })
        {
            scrmode_c mode(w, w * 3 / 4, 32, false);
            R_AddResolution(&mode);
        }
        refuse_800 = false;
        R_SetModePlatform({ SetScreenSize, NoSleep });
        M_Init();
        M_Options(0);
    }
    void TearDown() override
    {
        R_ResetModePlatform();
        option_menuon = 0;
        msg_mode = 0;
        gl_window_test::TearDown();
    }

    // Steps New Size with an arrow, then sets the mode composed.
    static void StepSizeAndSet(int key)
    {
        GoTo("New Size");
        Opt(key);
        GoTo("Set Resolution");
        Opt(KEYD_ENTER);
    }
    static void ExpectWindow(int w, int h)
    {
        EXPECT_EQ(SCREENWIDTH, w);
        EXPECT_EQ(SCREENHEIGHT, h);
        krag_test::shown_frame_s frame = Shown();
        EXPECT_EQ(frame.w, w);
        EXPECT_EQ(frame.h, h);
    }
};

TEST_F(OptResolution, SwitchesTheWindowAndBack)
{
    OpenPage("Set Resolution");
    StepSizeAndSet(KEYD_RIGHTARROW);
    ExpectWindow(800, 600);
    EXPECT_FALSE(FULLSCREEN);

    // The page composes from the mode in use each time it opens.
    Opt(KEYD_ESCAPE);
    OpenPage("Set Resolution");
    StepSizeAndSet(KEYD_LEFTARROW);
    ExpectWindow(640, 480);
}

TEST_F(OptResolution, NewModeTogglesTheWindowKindEitherWay)
{
    scrmode_c full(640, 480, 32, true);
    R_AddResolution(&full);
    OpenPage("Set Resolution");
    GoTo("New Mode");
    // Nothing is set until Set Resolution: only the composed mode changes.
    Opt(KEYD_LEFTARROW);
    EXPECT_FALSE(FULLSCREEN);
    Opt(KEYD_RIGHTARROW);
    Opt(KEYD_ENTER);
    EXPECT_FALSE(FULLSCREEN) << "Enter does not step the mode";
    GoTo("Set Resolution");
    Opt(KEYD_ENTER);
    ExpectWindow(640, 480);
    EXPECT_FALSE(FULLSCREEN) << "Left and Right toggled it twice";
}

TEST_F(OptResolution, ARefusedModeLeavesTheWindowAsItWas)
{
    refuse_800 = true;
    OpenPage("Set Resolution");
    StepSizeAndSet(KEYD_RIGHTARROW);
    ExpectWindow(640, 480);
    EXPECT_EQ(msg_mode, 1) << "the refusal is told in a key box";
    EXPECT_NE(msg_string.find("800x600 at 32 bits"), std::string::npos) << msg_string;
    msg_mode = 0;
}
}
