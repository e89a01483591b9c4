// OpenGL set-up: GLEW, the driver's identity and the extensions the
// renderer needs, the workarounds for known faulty drivers, the driver's
// limits, the default GL state and the two matrix set-ups of every frame.
#include "src/render/r_glsetup.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "src/engine/con_var.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"

// Checks the GL driver once at start-up, then sets the view and overlay matrices as drawing needs
// them. RGL_Init runs RGL_CheckExtensions first, because GLEW must be started and the driver's
// shortcomings recorded in cvars before the rest. A missing essential stops the program; a lesser
// gap or a known driver bug only changes a cvar. RGL_SetupMatrices3D reads two of those cvars to
// choose its lighting state, and RGL_SetupMatrices2D turns that state off again, so the matching
// one must be called at each switch between world and overlays.
int glmax_tex_size = 256;
int glmax_lights = 0;
int glmax_clip_planes = 0;
int glmax_tex_units = 1;

static const gl_driver_strings_t *fake_driver = nullptr;

void RGL_SetFakeDriver(const gl_driver_strings_t *fake)
{
    // Only the pointer is kept, so the struct and its strings must outlive the checks. Passing
    // null returns to the real driver.
    fake_driver = fake;
}

// Features a driver workaround switches off or on.
enum
{
    PFT_LIGHTING = 1,   // vertex colours through GL lighting
    PFT_COLOR_MAT = 2,  // colour material
    PFT_SKY = 4,        // the depth-only sky
    PFT_MULTI_TEX = 8,  // multitexturing
};

// Drivers known to draw some feature wrongly, each row naming its renderer.
// Null strings match anything; the others must occur as they are written
// (case matters), and a later row overrides an earlier one.
static const struct
{
    const char *renderer;
    const char *vendor;
    const char *version;
    int disable;
    int enable;
} driver_bugs[] = {
    { "Radeon", nullptr, nullptr, PFT_LIGHTING | PFT_COLOR_MAT, 0 },
    { "RADEON", nullptr, nullptr, PFT_LIGHTING | PFT_COLOR_MAT, 0 },
    { "TNT2", nullptr, nullptr, PFT_COLOR_MAT, 0 },
    { "Velocity", nullptr, nullptr, PFT_COLOR_MAT | PFT_SKY, 0 },
    { "Voodoo3", nullptr, nullptr, PFT_SKY | PFT_MULTI_TEX, 0 },
};

// Each feature bit and the cvar value that switches the feature on.
static const struct
{
    int bit;
    cvar_c *var;
    // 0 for the r_dumb cvars, since setting those to 1 turns the feature off.
    int on_value;
} feature_cvars[] = {
    { PFT_LIGHTING, &r_colorlighting, 1 },
    { PFT_COLOR_MAT, &r_colormaterial, 1 },
    { PFT_SKY, &r_dumbsky, 0 },
    { PFT_MULTI_TEX, &r_dumbmulti, 0 },
};

static void SetFeatures(int bits, bool on)
{
    for (const auto &feature : feature_cvars)
    {
        // Off is the opposite of on_value: switching PFT_SKY off stores 1 in r_dumbsky, while
        // switching PFT_LIGHTING off stores 0 in r_colorlighting.
        if (bits & feature.bit)
            *feature.var = on ? feature.on_value : 1 - feature.on_value;
    }
}

static const char *GLString(GLenum name)
{
    const GLubyte *s = glGetString(name);
    // glGetString can return null, for instance without a current context; the string searches
    // need real text.
    return s ? reinterpret_cast<const char *>(s) : "";
}

static bool HasExtension(const char *list, const char *name)
{
    size_t len = strlen(name);
    for (const char *p = list; (p = strstr(p, name)) != nullptr; p += len)
    {
        // Only whole words count, because one extension's name may be the start of a longer one.
        bool starts = (p == list || p[-1] == ' ');
        bool ends = (p[len] == ' ' || p[len] == 0);
        if (starts && ends)
            return true;
    }
    return false;
}

// Whether the version text ("major.minor ...") says at least that version.
static bool VersionAtLeast(const char *version, int want_major, int want_minor)
{
    int major = 0, minor = 0;
    // Reads just the leading numbers, so "1.4.0 Vendor" is 1.4. Text that doesn't start with two
    // numbers counts as too old, which leaves the decision to the extension list.
    if (sscanf(version, "%d.%d", &major, &minor) < 2)
        return false;
    return major > want_major || (major == want_major && minor >= want_minor);
}

void RGL_CheckExtensions()
{
    // Needs a current GL context, even when fake driver strings are set.
    GLenum err = glewInit();
    if (err != GLEW_OK)
        I_Error("Unable to initialise GLEW: %s\n",
                reinterpret_cast<const char *>(glewGetErrorString(err)));

    const char *version = GLString(GL_VERSION);
    const char *renderer = GLString(GL_RENDERER);
    const char *vendor = GLString(GL_VENDOR);
    const char *extensions = GLString(GL_EXTENSIONS);
    // Replaces all four strings at once, so the checks below never mix real and made-up answers.
    if (fake_driver)
    {
        version = fake_driver->version ? fake_driver->version : "";
        renderer = fake_driver->renderer ? fake_driver->renderer : "";
        vendor = fake_driver->vendor ? fake_driver->vendor : "";
        extensions = fake_driver->extensions ? fake_driver->extensions : "";
    }

    I_Printf("OpenGL: Version: %s\n", version);
    I_Printf("OpenGL: Renderer: %s\n", renderer);
    I_Printf("OpenGL: Vendor: %s\n", vendor);
    I_Printf("OpenGL: GLEW version: %s\n",
             reinterpret_cast<const char *>(glewGetString(GLEW_VERSION)));

    // Windows' own renderer, without any hardware behind it.
    if (strcasecmp(vendor, "Microsoft Corporation") == 0 && strcasecmp(renderer, "GDI Generic") == 0)
        I_Error("OpenGL: SOFTWARE Renderer!\n");

    // Multitexture and combine are core features from OpenGL 1.3, so the extension list matters
    // only for older drivers. Without multitexture the program stops; without combine,
    // r_dumbcombine makes do.
    if (!VersionAtLeast(version, 1, 3))
    {
        if (!HasExtension(extensions, "GL_ARB_multitexture"))
            I_Error("OpenGL driver does not support Multitexturing.\n");

        if (!HasExtension(extensions, "GL_ARB_texture_env_combine") &&
            !HasExtension(extensions, "GL_EXT_texture_env_combine"))
        {
            I_Warning("OpenGL driver does not support COMBINE.\n");
            r_dumbcombine = 1;
        }
    }

    // Edge clamping is core from OpenGL 1.2; before that, either of the two extensions is enough.
    if (!VersionAtLeast(version, 1, 2) && !HasExtension(extensions, "GL_EXT_texture_edge_clamp") &&
        !HasExtension(extensions, "GL_SGIS_texture_edge_clamp"))
    {
        I_Warning("OpenGL driver does not support KRAG2-Clamp.\n");
        r_dumbclamp = 1;
    }

    // Every row is tried, with no stop at the first match, so the workarounds of several rows can
    // add up. A renderer named "RIVA TNT2" matches one row and gets colour material switched off.
    for (const auto &bug : driver_bugs)
    {
        if (bug.renderer && !strstr(renderer, bug.renderer))
            continue;
        if (bug.vendor && !strstr(vendor, bug.vendor))
            continue;
        if (bug.version && !strstr(version, bug.version))
            continue;

        I_Printf("OpenGL: Enabling workarounds for %s.\n", bug.renderer);
        // Disabling comes first, so a bit given in both masks ends up on.
        SetFeatures(bug.disable, false);
        SetFeatures(bug.enable, true);
    }
}

void RGL_SoftInit()
{
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);

    if (var_dither)
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);

    // Normals are brought back to unit length after the modelview transform, which lighting relies
    // on.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    // Less-or-equal lets a later pass over the same polygon draw at the same depth.
    glDepthFunc(GL_LEQUAL);
    // With the alpha test on, this drops only fully transparent pixels. RGL_DrawImage puts back
    // the same setting after its own.
    glAlphaFunc(GL_GREATER, 0);
    // Clockwise polygons face the viewer; this has an effect only once culling is enabled.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void RGL_Init()
{
    I_Printf("OpenGL: Initialising...\n");

    RGL_CheckExtensions();

    glGetIntegerv(GL_MAX_LIGHTS, &glmax_lights);
    glGetIntegerv(GL_MAX_CLIP_PLANES, &glmax_clip_planes);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glmax_tex_size);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &glmax_tex_units);
    I_Printf("OpenGL: Lights: %d  Clips: %d  Tex: %d  Units: %d\n", glmax_lights,
             glmax_clip_planes, glmax_tex_size, glmax_tex_units);

    RGL_SoftInit();
    RGL_InitUnits();

    RGL_SetupMatrices2D();
}

void RGL_SetupMatrices2D()
{
    glViewport(0, 0, SCREENWIDTH, SCREENHEIGHT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left and y upward.
    glOrtho(0.0, (GLdouble)SCREENWIDTH, 0.0, (GLdouble)SCREENHEIGHT, -1.0, 1.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Undoes what the 3D set-up may have enabled, so that 2D drawing shows glColor values as
    // given.
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);

    // Ordinary alpha blending is the resting state; 2D code enables GL_BLEND without choosing a
    // function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

float RGL_AngleToDegrees(unsigned int angle)
{
    // For 0x40000000 the high half is 16384, which gives 90 degrees, and the low half adds
    // nothing.
    return (float)(angle >> 16) * (360.0f / 65536.0f) +
           (float)(angle & 0xFFFF) * (360.0f / 4294967296.0f);
}

void RGL_SetupMatrices3D()
{
    glViewport(viewwindow_x, viewwindow_y, viewwindow_w, viewwindow_h);

    GLdouble n = r_nearclip.f;
    GLdouble f = r_farclip.f;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The slopes are half the view's width and height at distance 1, so they are scaled to the
    // near plane: slope 1 gives a 90 degree field of view whatever the near distance.
    glFrustum(-view_x_slope * n, view_x_slope * n, -view_y_slope * n, view_y_slope * n, n, f);

    // Map +x ahead, +z up: with no pitch and no turn the eye looks along +x.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A point goes through these calls in reverse: moved so that the eye is the origin, then
    // turned, then pitched. Changing the order would swing the world around the map origin instead
    // of the eye. At a viewangle of 90 degrees the turn is 0 and the eye looks along +y.
    glRotatef(270.0f - RGL_AngleToDegrees(viewvertangle), 1.0f, 0.0f, 0.0f);
    glRotatef(90.0f - RGL_AngleToDegrees(viewangle), 0.0f, 0.0f, 1.0f);
    glTranslatef(-viewx, -viewy, -viewz);

    if (r_colorlighting.d)
    {
        // With no light switched on, this ambient lights each vertex by
        // exactly its material colour.
        static const GLfloat ambient[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        glEnable(GL_LIGHTING);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }
    else
        glDisable(GL_LIGHTING);

    // Makes glColor set the material, so vertex colours still count while GL lighting is on.
    if (r_colormaterial.d)
    {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    else
        glDisable(GL_COLOR_MATERIAL);

    // Comes last, when the projection and the view transform are both complete.
    RGL_CaptureCameraMatrix();
}
