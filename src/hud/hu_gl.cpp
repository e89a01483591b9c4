// The 2D layer's GL operations on the real OpenGL.
#include "src/hud/hu_gl.h"

#include <GL/glew.h>

#include "src/render/r_bsp.h"
#include "src/render/r_texgl.h"

// Forwards the operations of the 2D layer's function table to immediate-mode OpenGL, or to the
// image cache and the world renderer. Callers go through the hud_gl pointer, which starts at the
// real table. The functions keep no state of their own, so a binding or an enabled capability
// stays in the GL context until the next change.
static unsigned RealImageTexture(const image_c *image, const colourmap_c *colmap)
{
    return W_ImageCache(image, true, colmap);
}

static void RealEnable(hud_capability_e cap, bool on)
{
    // Indexed by hud_capability_e, so the order must match the enum: HGL_Scissor is 3 and picks
    // GL_SCISSOR_TEST.
    static const GLenum caps[] = {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND, GL_SCISSOR_TEST,
                                  GL_LINE_SMOOTH};
    if (on)
        glEnable(caps[cap]);
    else
        glDisable(caps[cap]);
}

static void RealAlphaFunc(float ref)
{
    glAlphaFunc(GL_GREATER, ref);
}

static void RealBindTexture(unsigned tex)
{
    glBindTexture(GL_TEXTURE_2D, tex);
}

static void Corner(const hud_corner_s &c)
{
    // Colour and texture coordinates come before the position, because glVertex2f emits the vertex
    // with whatever is current then.
    glColor4f(c.r, c.g, c.b, c.a);
    glTexCoord2f(c.s, c.t);
    glVertex2f(c.x, c.y);
}

static void RealQuad(const hud_corner_s *corners)
{
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++)
        Corner(corners[i]);
    glEnd();
}

static void RealLine(const hud_corner_s &from, const hud_corner_s &to)
{
    glBegin(GL_LINES);
    Corner(from);
    Corner(to);
    glEnd();
}

static void RealLineWidth(float width)
{
    glLineWidth(width);
}

static void RealScissor(int x, int y, int w, int h)
{
    glScissor(x, y, w, h);
}

static void RealRenderWorld(int x, int y, int w, int h, mobj_s *camera, bool full_height,
                            float expand_w)
{
    R_Render(x, y, w, h, camera, full_height, expand_w);
}

const hud_gl_s hud_real_gl = {RealImageTexture, RealEnable,  RealAlphaFunc, RealBindTexture,
                              RealQuad,         RealLine,    RealLineWidth, RealScissor,
                              RealRenderWorld};

const hud_gl_s *hud_gl = &hud_real_gl;
