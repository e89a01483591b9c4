// GL set-up under Xvfb: the driver checks against made-up driver strings
// (the workaround rows, old drivers without combine or edge clamping, the
// software renderer), the real context, the default state, and the 3D
// camera read back from GL and seen in pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/render/r_main.h"
#include "src/render/r_view.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

using krag_test::rgb_t;

namespace
{
// Edge clamping is not in this list, so the rows that use it expect r_dumbclamp to be 0 on the
// strength of their version, 1.3 or 1.5.0.
const char *const MODERN_EXTENSIONS = "GL_ARB_multitexture GL_EXT_texture_env_combine";

class rgl_setup : public krag_test::gl_window_test
{
protected:
    // The made-up strings are locals of the test bodies. Taking the fake driver away here also
    // covers a test that an ASSERT ended early, so the next test starts on the real driver
    // strings.
    void TearDown() override
    {
        RGL_SetFakeDriver(nullptr);
        gl_window_test::TearDown();
    }
};

TEST_F(rgl_setup, TheRealContextPassesWithoutWorkarounds)
{
    // The outcome of the driver checks is read from cvars, which outlive a test. Starting from the
    // defaults keeps a workaround chosen by an earlier test from showing up here.
    CON_ResetAllVars(true);
    krag_test::log_capture_c log;
    RGL_Init();

    std::string text = log.Text();
    EXPECT_NE(text.find("OpenGL: Initialising...\n"), std::string::npos);
    // This ties the test to Mesa's llvmpipe, so the limits checked below are those of that driver.
    // Texture size and units are held only to lower bounds, and the log search stops at "Tex: " to
    // leave the size open.
    EXPECT_NE(text.find("OpenGL: Renderer: llvmpipe"), std::string::npos) << text;
    EXPECT_NE(text.find("OpenGL: GLEW version: 2."), std::string::npos) << text;
    EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
    EXPECT_EQ(text.find("workarounds"), std::string::npos) << text;
    EXPECT_NE(text.find("OpenGL: Lights: 8  Clips: 8  Tex: "), std::string::npos) << text;

    EXPECT_GE(glmax_tex_size, 2048);
    EXPECT_GE(glmax_tex_units, 2);
    EXPECT_EQ(r_colorlighting.d, 1);
    EXPECT_EQ(r_colormaterial.d, 1);
    EXPECT_EQ(r_dumbclamp.d, 0);
    EXPECT_EQ(r_dumbcombine.d, 0);
}

// Each row feeds one set of driver strings through RGL_CheckExtensions and reads the result twice,
// from the cvars and from the log.
TEST_F(rgl_setup, DriverStringsChooseTheWorkarounds)
{
    struct
    {
        const char *version, *renderer, *extensions;
        // In the order of the checks below. For lighting and material the workaround is 0, since
        // the real driver gives 1; for the dumb ones it is 1.
        int lighting, material, dumbsky, dumbmulti, dumbcombine, dumbclamp;
        // Both are plain substring searches over the whole log of the row, so a text may span
        // several lines, and its full stop or newline counts.
        const char *log_has;
        const char *log_lacks;
    } rows[] = {
        { "1.5.0", "Mobility Radeon 9000", MODERN_EXTENSIONS, 0, 0, 0, 0, 0, 0,
          "OpenGL: Enabling workarounds for Radeon.\n", "RADEON." },
        // The substrings are compared as written: only the second row.
        { "1.5.0", "RADEON 7500 DDR x86/SSE2", MODERN_EXTENSIONS, 0, 0, 0, 0, 0, 0,
          "OpenGL: Enabling workarounds for RADEON.\n", "Radeon." },
        { "1.3", "RIVA TNT2/AGP", MODERN_EXTENSIONS, 1, 0, 0, 0, 0, 0,
          "OpenGL: Enabling workarounds for TNT2.\n", "WARNING" },
        { "1.3", "Velocity 100", MODERN_EXTENSIONS, 1, 0, 1, 0, 0, 0,
          "OpenGL: Enabling workarounds for Velocity.\n", "WARNING" },
        { "1.3", "3dfx/Voodoo3 (tm)/2 TMUs", MODERN_EXTENSIONS, 1, 1, 1, 1, 0, 0,
          "OpenGL: Enabling workarounds for Voodoo3.\n", "WARNING" },
        // OpenGL 1.1 with multitexturing only: no combine, no edge clamp.
        { "1.1.0", "Old Card", "GL_ARB_multitexture", 1, 1, 0, 0, 1, 1,
          "WARNING: OpenGL driver does not support COMBINE.\n"
          "WARNING: OpenGL driver does not support KRAG2-Clamp.\n",
          "workarounds" },
        // The extensions stand in for the versions.
        { "1.1.0", "Old Card",
          "GL_ARB_multitexture GL_ARB_texture_env_combine GL_SGIS_texture_edge_clamp", 1, 1, 0,
          0, 0, 0, "OpenGL: Version: 1.1.0\n", "WARNING" },
        // A 1.2 driver has edge clamping but still needs the combine extension.
        { "1.2", "Old Card", "GL_ARB_multitexture", 1, 1, 0, 0, 1, 0,
          "does not support COMBINE", "KRAG2-Clamp" },
        // Extension names are whole words of the list.
        { "1.1", "Old Card", "GL_ARB_multitexture GL_EXT_texture_env_combineX", 1, 1, 0, 0, 1, 1,
          "does not support COMBINE", "workarounds" },
    };
    for (const auto &row : rows)
    {
        // Without this a row would inherit the values of the one before: the TNT2 row expects
        // lighting 1 right after two Radeon rows that end with 0.
        CON_ResetAllVars(true);
        gl_driver_strings_t fake = { row.version, row.renderer, "Some Vendor", row.extensions };
        RGL_SetFakeDriver(&fake);
        // Made anew for each row, and before the call, so that log_lacks is searched only in what
        // this row printed.
        krag_test::log_capture_c log;
        RGL_CheckExtensions();

        std::string text = log.Text();
        EXPECT_EQ(r_colorlighting.d, row.lighting) << row.renderer;
        EXPECT_EQ(r_colormaterial.d, row.material) << row.renderer;
        EXPECT_EQ(r_dumbsky.d, row.dumbsky) << row.renderer;
        EXPECT_EQ(r_dumbmulti.d, row.dumbmulti) << row.renderer;
        EXPECT_EQ(r_dumbcombine.d, row.dumbcombine) << row.renderer;
        EXPECT_EQ(r_dumbclamp.d, row.dumbclamp) << row.renderer;
        EXPECT_NE(text.find(row.log_has), std::string::npos) << row.renderer << "\n" << text;
        EXPECT_EQ(text.find(row.log_lacks), std::string::npos) << row.renderer << "\n" << text;
        // The newline at the end makes sure the renderer's name is printed whole and not cut
        // short.
        EXPECT_NE(text.find(std::string("OpenGL: Renderer: ") + row.renderer + "\n"),
                  std::string::npos);
    }
}

// Passing also needs the check to get by without an extension list: version 2.1 alone has to count
// as having multitexturing, otherwise the call would end in the fatal error tested further down.
TEST_F(rgl_setup, AbsentStringsCountAsEmpty)
{
    gl_driver_strings_t fake = { "2.1", nullptr, nullptr, nullptr };
    RGL_SetFakeDriver(&fake);
    krag_test::log_capture_c log;
    RGL_CheckExtensions();
    // One search over both lines pins their order and shows that a null string prints as nothing
    // at all.
    EXPECT_NE(log.Text().find("OpenGL: Renderer: \nOpenGL: Vendor: \n"), std::string::npos);
}

TEST_F(rgl_setup, WindowsSoftwareRendererIsRefused)
{
    // The letter case differs from the usual spelling of this pair, so the match has to ignore
    // case. Multitexturing is listed so that its absence cannot be what stops the call.
    gl_driver_strings_t fake = { "1.1.0", "gdi generic", "MICROSOFT Corporation",
                                 "GL_ARB_multitexture" };
    RGL_SetFakeDriver(&fake);
    KRAG_EXPECT_FATAL(RGL_CheckExtensions(), "OpenGL: SOFTWARE Renderer!\n");
}

TEST_F(rgl_setup, OnlyTheExactSoftwarePairIsRefused)
{
    // Mesa's software renderers are real drivers; so is a name that only
    // contains the words.
    const char *renderers[] = { "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "GDI Generic 2" };
    for (const char *renderer : renderers)
    {
        // The vendor is the refused one each time, which leaves the renderer's name alone to spare
        // the driver. There is nothing to compare afterwards: the test passes if the call returns
        // without a fatal error.
        gl_driver_strings_t fake = { "4.5", renderer, "Microsoft Corporation", "" };
        RGL_SetFakeDriver(&fake);
        RGL_CheckExtensions();
    }
}

// Combine and edge clamping can be missing at the price of a warning and a cvar, but
// multitexturing has no such fallback. Version 1.1.0 does not imply it, and the list offers only
// combine.
TEST_F(rgl_setup, NoMultitexturingIsFatal)
{
    gl_driver_strings_t fake = { "1.1.0", "Ancient", "Old Vendor", "GL_EXT_texture_env_combine" };
    RGL_SetFakeDriver(&fake);
    KRAG_EXPECT_FATAL(RGL_CheckExtensions(), "OpenGL driver does not support Multitexturing.\n");
}

TEST_F(rgl_setup, DefaultStateIsSet)
{
    // These states are first put opposite to what is expected, so the checks see RGL_SoftInit
    // change them and not merely find them so.
    var_dither = true;
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_NORMALIZE);
    RGL_SoftInit();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    GLint value = 0;
    // The three values read here all differ from the ones a GL context starts with (GL_LESS,
    // GL_CCW and GL_ALWAYS), so an untouched context would fail.
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);

    // GL starts with dithering enabled, so it is the switch to off that proves the cvar is
    // followed.
    var_dither = false;
    RGL_SoftInit();
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
}

// A full turn is 2^32 units, so 0x40000000 is a quarter, 90 degrees. A single unit is about 8.4e-8
// degrees, and the tight bound fails if it is lost to zero.
TEST_F(rgl_setup, AnglesBecomeDegreesWithoutLosingTheLowBits)
{
    EXPECT_FLOAT_EQ(RGL_AngleToDegrees(0), 0.0f);
    EXPECT_FLOAT_EQ(RGL_AngleToDegrees(0x40000000u), 90.0f);
    EXPECT_FLOAT_EQ(RGL_AngleToDegrees(0xC0000000u), 270.0f);
    EXPECT_NEAR(RGL_AngleToDegrees(1), 360.0 / 4294967296.0, 1e-12);
    // About 25.6 degrees. Dropping the low 16 bits would be off by some 0.0019, well past the
    // tolerance, while the rounding of a float stays far below it.
    unsigned int odd = 0x12345678u;
    EXPECT_NEAR(RGL_AngleToDegrees(odd), odd * (360.0 / 4294967296.0), 1e-4);
}

class rgl_camera : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        gl_window_test::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        viewwindow_x = 0;
        viewwindow_y = 0;
        viewwindow_w = SCREENWIDTH;
        viewwindow_h = SCREENHEIGHT;
        // The slopes are the half width and half height of the view at distance 1: at distance 100
        // it reaches 100 to either side and 75 up and down.
        view_x_slope = 1.0f;
        view_y_slope = 0.75f;
        viewx = viewy = viewz = 0;
        viewangle = viewvertangle = 0;
    }

    // Scales degrees to the 2^32 units of a turn, so 90 becomes 0x40000000. The step through a
    // signed 64-bit integer lets a full 360 wrap to 0.
    static angle_t Angle(double degrees)
    {
        return (angle_t)(long long)std::llround(degrees / 360.0 * 4294967296.0);
    }

    // A square facing the eye, its centre at (x, y, z) in map units.
    static void Square(float x, float y, float z, float size)
    {
        // RGL_SetupMatrices3D may have turned lighting on, which would shade the square; the pixel
        // tests need its plain white. The size is half the side, so 10 gives a square 20 across.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        // The square lies across whichever axis its centre is further along, so it is never seen
        // edge-on when the view looks down that axis.
        if (std::fabs(x) > std::fabs(y))
        {
            glVertex3f(x, y - size, z - size);
            glVertex3f(x, y + size, z - size);
            glVertex3f(x, y + size, z + size);
            glVertex3f(x, y - size, z + size);
        }
        else
        {
            glVertex3f(x - size, y, z - size);
            glVertex3f(x + size, y, z - size);
            glVertex3f(x + size, y, z + size);
            glVertex3f(x - size, y, z + size);
        }
        glEnd();
    }
};

TEST_F(rgl_camera, NoTurnAndNoPitchLookAlongX)
{
    struct
    {
        float x, y, z;
        double angle;
        bool seen;
    } rows[] = {
        { 100, 0, 0, 0, true },     { -100, 0, 0, 0, false }, { 0, 100, 0, 0, false },
        { 0, 100, 0, 90, true },    { -100, 0, 0, 180, true }, { 0, -100, 0, 270, true },
        { 100, 0, 0, 90, false },
    };
    for (const auto &row : rows)
    {
        // The angle has to be set before RGL_SetupMatrices3D, which builds the matrices from the
        // view variables, and the clear removes the square of the row before.
        viewangle = Angle(row.angle);
        glClear(GL_COLOR_BUFFER_BIT);
        RGL_SetupMatrices3D();
        Square(row.x, row.y, row.z, 10);
        rgb_t centre = Pixel(SCREENWIDTH / 2, SCREENHEIGHT / 2);
        EXPECT_EQ(centre.r == 255, row.seen)
            << "square at " << row.x << "," << row.y << " angle " << row.angle << ": " << centre;
    }
}

TEST_F(rgl_camera, MapUpIsScreenUpAndTheLeftIsLeft)
{
    RGL_SetupMatrices3D();
    glClear(GL_COLOR_BUFFER_BIT);
    // Higher in the map shows above the centre; +y (to the left) left of it.
    Square(100, 0, 40, 5);
    Square(100, 40, 0, 5);
    // At 640 by 480 an offset of 40 at distance 100 is 40/100 of the half width 320, and 40/75 of
    // the half height 240: 128 pixels both ways. The mirrored pixels must stay black, which
    // catches a flipped axis.
    EXPECT_EQ(Pixel(SCREENWIDTH / 2, SCREENHEIGHT / 2 + 128).r, 255);
    EXPECT_EQ(Pixel(SCREENWIDTH / 2, SCREENHEIGHT / 2 - 128).r, 0);
    EXPECT_EQ(Pixel(SCREENWIDTH / 2 - 128, SCREENHEIGHT / 2).r, 255);
    EXPECT_EQ(Pixel(SCREENWIDTH / 2 + 128, SCREENHEIGHT / 2).r, 0);
}

TEST_F(rgl_camera, TheModelViewTurnsTheViewDirectionIntoTheScreen)
{
    const double angles[] = { 0, 30, 90, 135.5, 200, 359 };
    const double pitches[] = { 0, 20, -45, 60 };
    for (double yaw : angles)
        for (double pitch : pitches)
        {
            viewangle = Angle(yaw);
            // A downward pitch is passed as the same angle counted upwards, so -45 becomes 315.
            // The eye is then moved off the origin so that the translation is tested along with
            // the turns.
            viewvertangle = Angle(pitch < 0 ? pitch + 360 : pitch);
            viewx = 10;
            viewy = -20;
            viewz = 41;
            RGL_SetupMatrices3D();
            GLfloat m[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, m);

            // Column-major: eye = M * (p, 1).
            auto eye = [&](double px, double py, double pz, int row) {
                return m[row] * px + m[4 + row] * py + m[8 + row] * pz + m[12 + row];
            };
            // The point 100 units along the view direction must land on (0, 0, -100), since GL's
            // eye looks down -z. With yaw 90 and pitch 0 that point is (10, 80, 41).
            double yr = yaw * M_PI / 180, pr = pitch * M_PI / 180;
            double fx = viewx + 100 * std::cos(yr) * std::cos(pr);
            double fy = viewy + 100 * std::sin(yr) * std::cos(pr);
            double fz = viewz + 100 * std::sin(pr);
            EXPECT_NEAR(eye(fx, fy, fz, 0), 0, 1e-3) << yaw << " " << pitch;
            EXPECT_NEAR(eye(fx, fy, fz, 1), 0, 1e-3) << yaw << " " << pitch;
            EXPECT_NEAR(eye(fx, fy, fz, 2), -100, 1e-3) << yaw << " " << pitch;
            // The eye itself is the origin.
            EXPECT_NEAR(eye(viewx, viewy, viewz, 2), 0, 1e-3);
            // A point to the left of the view (turned 90 degrees) is at -x.
            double lx = viewx + 50 * std::cos(yr + M_PI / 2);
            double ly = viewy + 50 * std::sin(yr + M_PI / 2);
            // Pitch is left out of this point because tilting the view turns it about its own
            // left-right axis, which leaves eye x unchanged.
            EXPECT_NEAR(eye(lx, ly, viewz, 0), -50, 1e-3) << yaw << " " << pitch;
        }
}

TEST_F(rgl_camera, LightingAndColourMaterialFollowTheCvars)
{
    // This half needs both cvars to be nonzero, as they are by default. The second call shows that
    // they are read again each time and that what was enabled gets disabled.
    RGL_SetupMatrices3D();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint value = 0;
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
    EXPECT_EQ(value, GL_AMBIENT_AND_DIFFUSE);

    r_colorlighting = 0;
    r_colormaterial = 0;
    RGL_SetupMatrices3D();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    RGL_SetupMatrices2D();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], SCREENWIDTH);
    EXPECT_EQ(viewport[3], SCREENHEIGHT);
}
}
