// The few OpenGL operations the 2D layer draws with, behind a table of
// functions: the game uses the real GL, tests put a recorder in its place
// to see what each primitive asks for without a window.
#ifndef KRAG_HU_GL_H
#define KRAG_HU_GL_H

class image_c;
class colourmap_c;
struct mobj_s;

enum hud_capability_e
{
    HGL_Texture = 0,
    HGL_AlphaTest,
    HGL_Blend,
    HGL_Scissor,
    HGL_LineSmooth
};

// One corner of a quad in window pixels (y upward), its texture
// coordinates and its colour (each channel 0 to 1).
struct hud_corner_s
{
    float x, y;
    float s, t;
    float r, g, b, a;
};

struct hud_gl_s
{
    // The GL texture of an image's current animation frame made for a
    // colourmap (none for its own colours).
    unsigned (*image_texture)(const image_c *image, const colourmap_c *colmap);
    void (*enable)(hud_capability_e cap, bool on);
    // The alpha test passes fragments whose alpha is greater than `ref`.
    void (*alpha_func)(float ref);
    void (*bind_texture)(unsigned tex);
    // Corners counter-clockwise from the bottom left.
    void (*quad)(const hud_corner_s *corners);
    void (*line)(const hud_corner_s &from, const hud_corner_s &to);
    void (*line_width)(float width);
    void (*scissor)(int x, int y, int w, int h);
    // The 3D view of the camera in a rectangle of window pixels.
    void (*render_world)(int x, int y, int w, int h, mobj_s *camera, bool full_height,
                         float expand_w);
};

// The table in use; the real GL unless a test replaced it.
extern const hud_gl_s *hud_gl;
extern const hud_gl_s hud_real_gl;

#endif
