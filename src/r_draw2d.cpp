// 2D drawing in screen pixels: reading the frame buffer back and clearing
// after a change of screen size.
#include "src/r_draw2d.h"

#include <GL/glew.h>

#include <cstddef>

#include "src/r_glsetup.h"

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
