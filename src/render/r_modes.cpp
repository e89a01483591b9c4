// Screen modes: the list of modes the video layer offers, the start-up
// choice with its fallback in closeness order, run-time switching with its
// way back, stepping through the list, and the renderer's re-initialisation
// after a mode is set.
#include "src/render/r_modes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/r_draw2d.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/v_colour.h"

std::vector<std::unique_ptr<scrmode_c>> screen_modes;

static const mode_platform_t default_mode_platform = { I_SetScreenSize, I_Sleep };
static mode_platform_t mode_platform = default_mode_platform;

void R_SetModePlatform(const mode_platform_t &platform)
{
    mode_platform = platform;
}

void R_ResetModePlatform()
{
    mode_platform = default_mode_platform;
}

bool R_DepthIsEquivalent(int depth1, int depth2)
{
    if (depth1 == depth2)
        return true;
    if ((depth1 == 15 && depth2 == 16) || (depth1 == 16 && depth2 == 15))
        return true;
    return (depth1 == 24 && depth2 == 32) || (depth1 == 32 && depth2 == 24);
}

// Depths fall in two classes, 16 and 32, by the bits they give each pixel.
static int DepthClass(int depth)
{
    return depth < 20 ? 16 : 32;
}

void R_AddResolution(const scrmode_c *mode)
{
    scrmode_c *known = R_FindResolution(mode->width, mode->height, mode->depth, mode->full);
    if (known)
    {
        if (known->depth != mode->depth && (mode->depth == 16 || mode->depth == 32))
            known->depth = mode->depth;
        return;
    }
    screen_modes.push_back(std::make_unique<scrmode_c>(*mode));
}

scrmode_c *R_FindResolution(int width, int height, int depth, bool full)
{
    for (const std::unique_ptr<scrmode_c> &known : screen_modes)
    {
        if (known->width == width && known->height == height && known->full == full &&
            R_DepthIsEquivalent(known->depth, depth))
            return known.get();
    }
    return nullptr;
}

void R_DumpResList()
{
    I_Printf("Available Resolutions:\n");

    // A line at a time: the whole list may be longer than one message.
    std::string line;
    for (size_t i = 0; i < screen_modes.size(); i++)
    {
        const scrmode_c *mode = screen_modes[i].get();
        char text[64];
        snprintf(text, sizeof(text), "  %4dx%4d @ %02d %s", mode->width, mode->height,
                 mode->depth, mode->full ? "FS " : "win");
        line += text;
        if (i % 3 == 2)
        {
            I_Printf("%s\n", line.c_str());
            line.clear();
        }
    }
    I_Printf("%s\n", line.c_str());
}

bool R_IncrementResolution(scrmode_c *mode, int what, int dir)
{
    SYS_ASSERT(dir == 1 || dir == -1);

    int depth = mode->depth;
    if (what == RESINC_Depth)
        depth = (mode->depth < 20) ? 32 : 16;
    bool full = mode->full;
    if (what == RESINC_Full)
        full = !full;

    long long base_key = (long long)mode->width * 10000 + mode->height;
    const scrmode_c *best = nullptr;
    long long best_step = 0;

    for (const std::unique_ptr<scrmode_c> &cand : screen_modes)
    {
        if (!R_DepthIsEquivalent(cand->depth, depth) || cand->full != full)
            continue;

        long long step = (long long)cand->width * 10000 + cand->height - base_key;
        if (what == RESINC_Size && (step == 0 || (step > 0) != (dir > 0)))
            continue;

        if (step == 0)
        {
            best = cand.get();
            break;
        }
        if (!best || std::llabs(step) < std::llabs(best_step))
        {
            best = cand.get();
            best_step = step;
        }
    }

    if (!best)
        return false;
    *mode = *best;
    return true;
}

// The step every way of setting a mode shares: nothing of the old context
// (wipe picture, image textures) may outlive it.
static bool ApplyMode(const scrmode_c *mode)
{
    RGL_StopWipe();
    W_DeleteAllImages();

    if (!mode_platform.set_screen_size(mode))
        return false;

    SCREENWIDTH = mode->width;
    SCREENHEIGHT = mode->height;
    SCREENBITS = mode->depth;
    FULLSCREEN = mode->full;

    // A full-screen mode may switch the monitor, which is given time to
    // settle; a window changes nothing of the display, and a pause there
    // would only keep the first frame waiting.
    if (mode->full)
    {
        mode_platform.sleep(250);
        mode_platform.sleep(250);
    }
    return true;
}

// How far a mode is from the configured one, smaller first: the window
// kind, then the depth class, then the width, then the height.
static std::tuple<bool, bool, int, int> Closeness(const scrmode_c *mode, const scrmode_c &want)
{
    bool other_kind = (mode->full != want.full);
    int want_class = (want.depth == 15 || want.depth == 16) ? 16 : 32;
    bool other_class = (DepthClass(mode->depth) != want_class);
    return { other_kind, other_class, std::abs(mode->width - want.width),
             std::abs(mode->height - want.height) };
}

void R_InitialResolution()
{
    I_Debugf("R_InitialResolution...\n");

    scrmode_c configured(SCREENWIDTH, SCREENHEIGHT, SCREENBITS, FULLSCREEN);
    if (ApplyMode(&configured))
    {
        R_AddResolution(&configured);
        return;
    }

    I_Debugf("- Looking for another mode to try...\n");

    std::stable_sort(screen_modes.begin(), screen_modes.end(),
                     [&](const std::unique_ptr<scrmode_c> &a, const std::unique_ptr<scrmode_c> &b) {
        return Closeness(a.get(), configured) < Closeness(b.get(), configured);
    });

    for (const std::unique_ptr<scrmode_c> &mode : screen_modes)
    {
        if (ApplyMode(mode.get()))
            return;
    }

    I_Error("Unable to set any resolutions!");
}

bool R_ChangeResolution(const scrmode_c *mode)
{
    I_Debugf("R_ChangeResolution...\n");

    scrmode_c old_mode(SCREENWIDTH, SCREENHEIGHT, SCREENBITS, FULLSCREEN);
    // The caller's mode may be one of the list's; copy it before anything moves.
    scrmode_c wanted = *mode;
    if (ApplyMode(&wanted))
        return true;

    I_Debugf("- Failed : switching back...\n");
    if (!ApplyMode(&old_mode))
        I_Error("Switch back to old resolution failed!\n");
    return false;
}

void R_SoftInitResolution()
{
    I_Debugf("R_SoftInitResolution...\n");

    RGL_NewScreenSize(SCREENWIDTH, SCREENHEIGHT, SCREENBITS);

    // The new mode starts with no palette effect and the gamma given again.
    V_SetPalette(0, 0);
    V_ColourNewFrame();

    RGL_SoftInit();
    RGL_SoftInitUnits();

    I_Debugf("-  returning true.\n");
}
