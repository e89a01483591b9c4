// 2D drawing in screen pixels: an image as a screen quad with its alpha
// and tint rules, reading the frame buffer back and clearing after a
// change of screen size.
#include "src/render/r_draw2d.h"

#include <GL/glew.h>

#include <cstddef>

#include "qsl/colmaps.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_texgl.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

// The pixel a corner lands on: halves round away from zero.
static int RoundCorner(float v)
{
    return (int)(v < 0 ? v - 0.5f : v + 0.5f);
}

// The far corner reaches a pixel once three quarters of it are covered.
static int FarCorner(float v)
{
    return (int)(v >= -0.25f ? v + 0.75f : v - 0.25f);
}

void RGL_DrawImage(float x, float y, float w, float h, const image_c *image, float tx1, float ty1,
                   float tx2, float ty2, const colourmap_c *textcol, float alpha,
                   const colourmap_c *palremap)
{
    int x1 = RoundCorner(x);
    int y1 = RoundCorner(y);
    int x2 = FarCorner(x + w);
    int y2 = FarCorner(y + h);
    if (x1 == x2 || y1 == y2)
        return;

    // Whitened text is tinted from grey, so every colour of the font shows.
    const colourmap_c *colourmap = palremap;
    if (textcol && (textcol->special & COLSP_WHITEN))
        colourmap = font_whiten_map;

    GLuint tex = W_ImageCache(image, true, colourmap);
    // The picture drawn is the animation's current one.
    int opacity = image->anim.cur->opacity;

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);

    if (alpha >= 0.99f && opacity == OPAC_Solid)
        glDisable(GL_ALPHA_TEST);
    else
    {
        glEnable(GL_ALPHA_TEST);
        if (alpha >= 0.11f && opacity != OPAC_Complex)
            glAlphaFunc(GL_GREATER, alpha * 0.66f);
    }

    if (alpha < 0.99f || opacity == OPAC_Complex)
        glEnable(GL_BLEND);

    float r = 1.0f, g = 1.0f, b = 1.0f;
    if (textcol)
    {
        int rgb = V_GetFontColor(textcol);
        r = (float)((rgb >> 16) & 0xFF) / 255.0f;
        g = (float)((rgb >> 8) & 0xFF) / 255.0f;
        b = (float)(rgb & 0xFF) / 255.0f;
    }
    glColor4f(r, g, b, alpha);

    glBegin(GL_QUADS);
    glTexCoord2f(tx1, ty1);
    glVertex2i(x1, y1);
    glTexCoord2f(tx2, ty1);
    glVertex2i(x2, y1);
    glTexCoord2f(tx2, ty2);
    glVertex2i(x2, y2);
    glTexCoord2f(tx1, ty2);
    glVertex2i(x1, y2);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0);
}

void RGL_ReadScreen(int x, int y, int w, int h, unsigned char *rgb)
{
    glFlush();
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL gives the bottom row first; the caller wants the top first.
    for (int row = 0; row < h; row++)
        glReadPixels(x, y + h - 1 - row, w, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb + (size_t)row * w * 3);
}

void RGL_NewScreenSize(int, int, int)
{
    RGL_SetupMatrices2D();

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}
