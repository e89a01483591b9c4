// The video device over SDL 1.2 with OpenGL: driver choice, the modes the
// renderer may use, setting a mode, frames with the GLX swap interval, the
// window title, gamma and the pointer grab.
#include "src/system/i_video.h"

#include <SDL/SDL.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>

#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/render/r_modes.h"

// Grab the pointer while the window is active.
cvar_c in_grab;
// 0 no vertical sync, 1 sync, above 1 sync with the pipeline finished
// before and after every swap.
cvar_c r_vsync;

int SCREENWIDTH = 640;
int SCREENHEIGHT = 480;
int SCREENBITS = 32;
bool FULLSCREEN = true;

bool force_directx = false;

static SDL_Surface *my_vis = nullptr;
// Once video is shut down the pointer grab is never touched again.
static bool graphics_shutdown = false;
// Whether the pointer should be grabbed now: the window is active with a mode set.
static bool grab_state = false;
static int display_W = 0;
static int display_H = 0;

// The sizes probed at start-up, windowed and full screen.
static const struct
{
    int width, height;
} probe_sizes[] = {
    { 320, 200 },  { 320, 240 },  { 400, 300 },  { 512, 384 },   { 640, 400 },
    { 640, 480 },  { 800, 600 },  { 1024, 768 }, { 1280, 1024 }, { 1600, 1200 },
};

// The swap-control extensions of GLX, in order of preference.
enum swap_control_e
{
    SWAP_NONE,
    SWAP_EXT,
    SWAP_MESA,
    SWAP_SGI
};

static const struct
{
    const char *extension;
    const char *function;
    swap_control_e kind;
} swap_controls[] = {
    { "GLX_EXT_swap_control", "glXSwapIntervalEXT", SWAP_EXT },
    { "GLX_MESA_swap_control", "glXSwapIntervalMESA", SWAP_MESA },
    { "GLX_SGI_swap_control", "glXSwapIntervalSGI", SWAP_SGI },
};

static swap_control_e swap_kind = SWAP_NONE;
static void (*swap_function)() = nullptr;

static bool HasExtension(const char *list, const char *name)
{
    size_t len = strlen(name);
    for (const char *p = list; p && (p = strstr(p, name)) != nullptr; p += len)
    {
        bool starts = (p == list || p[-1] == ' ');
        bool ends = (p[len] == ' ' || p[len] == 0);
        if (starts && ends)
            return true;
    }
    return false;
}

// Looks for a swap-control extension of the current context; a new mode
// brings a new context, so this runs after every mode change.
static void FindSwapControl()
{
    swap_kind = SWAP_NONE;
    swap_function = nullptr;

    Display *display = glXGetCurrentDisplay();
    if (!display)
        return;
    // Swap control is a client-side extension of direct rendering: the
    // client's list names it even where the screen's list does not.
    const char *screen_list = glXQueryExtensionsString(display, DefaultScreen(display));
    const char *client_list = glXGetClientString(display, GLX_EXTENSIONS);
    for (const auto &control : swap_controls)
    {
        if (!HasExtension(screen_list, control.extension) &&
            !HasExtension(client_list, control.extension))
            continue;
        swap_function = glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(control.function));
        if (swap_function)
        {
            swap_kind = control.kind;
            return;
        }
    }
}

static void SetSwapInterval(int interval)
{
    switch (swap_kind)
    {
    case SWAP_EXT:
        reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(swap_function)(
            glXGetCurrentDisplay(), glXGetCurrentDrawable(), interval);
        break;
    case SWAP_MESA:
        reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(swap_function)(interval);
        break;
    case SWAP_SGI:
        reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(swap_function)(interval);
        break;
    case SWAP_NONE:
        break;
    }
}

static void GrabPointer(bool grab)
{
    SDL_ShowCursor(grab ? SDL_DISABLE : SDL_ENABLE);
    SDL_WM_GrabInput(grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

static bool UsableDepth(int depth)
{
    return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// SDL lists full-screen modes as an array ended by null, or answers "any
// size" ((SDL_Rect **)-1) or nothing at all; only a real list adds modes
// here, the probe below covers the other two.
static void AddListedModes(const SDL_PixelFormat *format)
{
    SDL_Rect **modes = SDL_ListModes(const_cast<SDL_PixelFormat *>(format),
                                     SDL_OPENGL | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (!modes || modes == reinterpret_cast<SDL_Rect **>(-1))
        return;

    int depth = format->BitsPerPixel;
    for (int i = 0; modes[i]; i++)
    {
        if (modes[i]->w % 16 != 0 || !UsableDepth(depth))
            continue;
        scrmode_c mode(modes[i]->w, modes[i]->h, depth, true);
        R_AddResolution(&mode);
    }
}

static void ProbeModes()
{
    for (bool full : { false, true })
    {
        for (int depth : { 16, 32 })
        {
            for (const auto &size : probe_sizes)
            {
                Uint32 flags = SDL_OPENGL | SDL_DOUBLEBUF | (full ? SDL_FULLSCREEN : 0);
                int got = SDL_VideoModeOK(size.width, size.height, depth, flags);
                if (!R_DepthIsEquivalent(got, depth))
                    continue;
                scrmode_c mode(size.width, size.height, depth, full);
                R_AddResolution(&mode);
            }
        }
    }
}

void I_StartupGraphics()
{
    graphics_shutdown = false;

    if (M_CheckParm("-directx"))
        force_directx = true;
    if (M_CheckParm("-gdi") || M_CheckParm("-nodirectx"))
        force_directx = false;

    I_SelectSDLDriver("SDL_VIDEODRIVER", "-videodriver", force_directx ? "directx" : nullptr,
                      "SDL_Video_Driver");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        I_Error("Couldn't init SDL VIDEO!\n%s\n", SDL_GetError());

    if (M_CheckParm("-nograb"))
        in_grab = 0;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);

    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    display_W = info->current_w;
    display_H = info->current_h;
    I_Printf("Desktop resolution: %dx%d\n", display_W, display_H);

    AddListedModes(info->vfmt);
    ProbeModes();

    I_Printf("I_StartupGraphics: initialisation OK\n");
}

bool I_SetScreenSize(const scrmode_c *mode)
{
    if (my_vis && !graphics_shutdown)
    {
        grab_state = false;
        GrabPointer(false);
    }

    I_Printf("I_SetScreenSize: trying %dx%d %dbpp (%s)\n", mode->width, mode->height,
             mode->depth, mode->full ? "fullscreen" : "windowed");

    Uint32 flags = SDL_OPENGL | SDL_DOUBLEBUF | (mode->full ? SDL_FULLSCREEN : 0);
    my_vis = SDL_SetVideoMode(mode->width, mode->height, mode->depth, flags);
    if (!my_vis)
    {
        I_Printf("I_SetScreenSize: (mode not possible)\n");
        return false;
    }
    if (my_vis->format->BytesPerPixel <= 1)
    {
        I_Printf("I_SetScreenSize: 8-bit mode set (not suitable)\n");
        return false;
    }

    I_Printf("I_SetScreenSize: mode now %dx%d %dbpp flags:0x%x\n", my_vis->w, my_vis->h,
             my_vis->format->BitsPerPixel, my_vis->flags);

    if (!graphics_shutdown)
    {
        grab_state = true;
        GrabPointer(in_grab.d != 0);
    }

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    FindSwapControl();
    I_Printf("I_SetScreenSize: swap control %s\n",
             swap_kind != SWAP_NONE ? "available" : "not available");
    if (swap_kind != SWAP_NONE)
        SetSwapInterval(r_vsync.d != 0 ? 1 : 0);

    SDL_GL_SwapBuffers();
    return true;
}

bool I_ScreenIsSet()
{
    return my_vis != nullptr && !graphics_shutdown;
}

void I_StartFrame()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void I_FinishFrame()
{
    if (swap_kind != SWAP_NONE)
    {
        if (r_vsync.d > 1)
            glFinish();
        SetSwapInterval(r_vsync.d != 0 ? 1 : 0);
    }

    SDL_GL_SwapBuffers();

    if (r_vsync.d > 1)
        glFinish();

    // A grab setting changed at the console takes effect here.
    if (in_grab.modified)
    {
        in_grab.modified = 0;
        if (my_vis && !graphics_shutdown)
            GrabPointer(grab_state && in_grab.d != 0);
    }
}

void I_PutTitle(const char *title)
{
    SDL_WM_SetCaption(title, title);
}

void I_SetGamma(float gamma)
{
    if (SDL_SetGamma(gamma, gamma, gamma) < 0)
        I_Printf("Failed to change gamma.\n");
}

void I_GrabCursor(bool enable)
{
    if (!my_vis || graphics_shutdown)
        return;
    grab_state = enable;
    GrabPointer(enable && in_grab.d != 0);
}

void I_GetDesktopSize(int *width, int *height)
{
    *width = display_W;
    *height = display_H;
}

void I_ShutdownGraphics()
{
    if (graphics_shutdown)
        return;
    graphics_shutdown = true;

    if (SDL_WasInit(SDL_INIT_EVERYTHING))
    {
        if (SDL_SetGamma(1.0f, 1.0f, 1.0f) < 0)
            I_Printf("Failed to change gamma.\n");
        SDL_Quit();
    }
    my_vis = nullptr;
    swap_kind = SWAP_NONE;
}
