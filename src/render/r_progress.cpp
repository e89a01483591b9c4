// The start-up progress screen and its built-in pictures, which are
// compiled into the program packed, so the screen can be drawn before any
// WAD is read.
#include "src/render/r_progress.h"

#include <GL/glew.h>

#include <vector>

#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/r_main.h"

// Made at build time by our generator: pairs of (count, value) standing
// for `count` pixels of luminance `value`, ended by a count of 0.
extern const unsigned char logo_data[];
extern const unsigned char init_data[];
extern const unsigned char nodix_data[];
extern const unsigned char build_data[];

struct builtin_image_s
{
    const unsigned char *packed;
    int w, h;
    std::vector<unsigned char> pixels;
};

static builtin_image_s logo_image = { logo_data, 124, 30, {} };
static builtin_image_s init_image = { init_data, 216, 27, {} };
static builtin_image_s nodix_image = { nodix_data, 100, 36, {} };
static builtin_image_s build_image = { build_data, 264, 19, {} };

static const unsigned char *Unpack(builtin_image_s &image, int *w_out, int *h_out)
{
    int w = image.w, h = image.h;
    if (image.pixels.empty())
    {
        image.pixels.resize((size_t)w * h);
        unsigned char *buffer = image.pixels.data();
        unsigned char *dest = buffer;
        for (const unsigned char *src = image.packed; src[0] != 0; src += 2)
        {
            // Never past the buffer, even for data that is longer than it.
            if (dest - buffer + src[0] > w * h)
                break;
            for (int i = 0; i < src[0]; i++)
                *dest++ = src[1];
        }
        SYS_ASSERT((dest - buffer) == (w * h));
    }
    *w_out = w;
    *h_out = h;
    return image.pixels.data();
}

const unsigned char *RGL_LogoImage(int *w, int *h)
{
    return Unpack(logo_image, w, h);
}

const unsigned char *RGL_InitImage(int *w, int *h)
{
    return Unpack(init_image, w, h);
}

const unsigned char *RGL_NodixImage(int *w, int *h)
{
    return Unpack(nodix_image, w, h);
}

const unsigned char *RGL_BuildImage(int *w, int *h)
{
    return Unpack(build_image, w, h);
}

// When the node-building bar last had a real percentage (0 = never).
static int nodix_last_prog_time = 0;

static void DrawPicture(int x, int y, const unsigned char *pixels, int w, int h)
{
    glRasterPos2i(x, y);
    glDrawPixels(w, h, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
}

static void DrawRect(int x1, int y1, int x2, int y2)
{
    glBegin(GL_POLYGON);
    glVertex2i(x1, y1);
    glVertex2i(x1, y2);
    glVertex2i(x2, y2);
    glVertex2i(x2, y1);
    glEnd();
}

// One section at the running height y: picture, caption, then the bar
// with its frame; y moves down past them.
static void DrawSection(int *y, const unsigned char *(*picture)(int *, int *),
                        const unsigned char *(*caption)(int *, int *), float r, float g, float b,
                        int perc, float alpha)
{
    int w, h;
    const unsigned char *pixels = picture(&w, &h);
    *y -= h;
    DrawPicture(20, *y, pixels, w, h);

    pixels = caption(&w, &h);
    *y -= h + 20;
    DrawPicture(20, *y, pixels, w, h);

    int right = SCREENWIDTH - 60;
    int fill_x = 24 + perc * (SCREENWIDTH - 88) / 100;

    if (alpha < 1.0f)
        glEnable(GL_BLEND);
    glColor4f(0.6f, 0.6f, 0.6f, alpha);
    DrawRect(20, *y - 50, right, *y - 20);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    DrawRect(22, *y - 48, right - 2, *y - 22);
    glColor4f(r, g, b, alpha);
    DrawRect(24, *y - 46, fill_x, *y - 24);
    glDisable(GL_BLEND);

    *y -= 50;
}

void RGL_DrawProgress(int main_perc, int nodes_perc)
{
    // A trace for the debug file; the terminal shows only what the console
    // shows.
    I_Debugf("Drawing progress %i %i\n", main_perc, nodes_perc);

    // Progress comes from work that also runs without a window (nodes
    // built by a tool or a test); there is then nothing to draw on.
    if (!I_ScreenIsSet())
        return;

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    // The pictures go in as they are, untextured, one byte a row step.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelZoom(1.0f, 1.0f);

    int y = SCREENHEIGHT - 20;

    DrawSection(&y, RGL_LogoImage, RGL_InitImage, 0.4f, 0.6f, 1.0f, main_perc, 1.0f);
    y -= 40;

    int now = R_GetTime();
    if (nodes_perc >= 0)
    {
        nodix_last_prog_time = now;
        DrawSection(&y, RGL_NodixImage, RGL_BuildImage, 1.0f, 0.2f, 0.1f, nodes_perc, 1.0f);
    }
    else if (nodix_last_prog_time > 0)
    {
        // Building has finished: the full bar fades out over 52 tics.
        float alpha = 1.0f - (float)(now - nodix_last_prog_time) * 0.01923077f;
        if (alpha < 0)
        {
            alpha = 0;
            nodix_last_prog_time = 0;
        }
        DrawSection(&y, RGL_NodixImage, RGL_BuildImage, 1.0f, 0.2f, 0.1f, 100, alpha);
    }

    glDisable(GL_BLEND);

    I_FinishFrame();
    I_StartFrame();
}
