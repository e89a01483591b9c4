// The 2D drawing layer of the front end: a virtual coordinate system (320
// by 200 unless a caller sets another, y downward) mapped onto a 4:3-looking
// area of the window, a small drawing state (font, scale, text colour,
// opacity, alignment), images, boxes, lines, text, the 3D view of a camera
// in a rectangle, and a stack of nested scissor boxes.
#ifndef KRAG_HU_DRAW_H
#define KRAG_HU_DRAW_H

class image_c;
class colourmap_c;
class font_c;
struct mobj_s;

class cvar_c;

// Configuration setting: the HUD layout chosen in the options.
extern int screen_hud;
// The monitor's shape, width over height.
extern cvar_c r_aspect;

// The shape of one window pixel (height over width, times the monitor's
// aspect); 1 until the first frame.
extern float pixel_aspect;

// The colour value that means "no colour".
constexpr unsigned HUD_NO_COLOUR = 0x01FEFE;

void HUD_SetCoordSys(int w, int h);
// Null selects the default font.
void HUD_SetFont(font_c *font = nullptr);
void HUD_SetScale(float scale = 1.0f);
void HUD_SetTextColor(unsigned rgb = HUD_NO_COLOUR);
void HUD_SetAlpha(float alpha = 1.0f);
void HUD_FadeAlpha(float alpha);
// -1 left/top, 0 centre, 1 right/bottom: the point of an image or a text
// that the coordinates name.
void HUD_SetAlignment(int xa = -1, int ya = -1);
// The drawing state back to its defaults; the drawing area stays.
void HUD_Reset();
// Start of a frame or of one split-screen half: the default state and the
// drawing area (0 the whole area, 1 the left half, 2 the right half).
void HUD_FrameSetup(int split);

// The drawing area in window pixels: left side, top side (measured upward
// from the window's bottom), width and height.
struct hud_area_s
{
    float x, y, w, h;
};
hud_area_s HUD_GetArea();
font_c *HUD_GetFont();
float HUD_GetAlpha();

// Scissor boxes: corners (x1, y1) top-left and (x2, y2) bottom-right in
// virtual units; each box is cut to the one below it. `expand` widens a
// box spanning the virtual width to the window's width.
void HUD_PushScissor(float x1, float y1, float x2, float y2, bool expand = false);
void HUD_PopScissor();
// Whether the rectangle overlaps the box in force (always, with none).
bool HUD_ScissorTest(float x1, float y1, float x2, float y2);

void HUD_StretchImage(float x, float y, float w, float h, const image_c *image);
void HUD_DrawImage(float x, float y, const image_c *image);
void HUD_TileImage(float x, float y, float w, float h, const image_c *image, float offset_x = 0,
                   float offset_y = 0);
void HUD_DrawChar(float x, float y, const image_c *image);
// An image in a rectangle of window pixels with its own texture
// coordinates, opacity, tint (HUD_NO_COLOUR: none, then `palremap`).
void HUD_RawImage(float x1, float y1, float x2, float y2, const image_c *image, float tx1,
                  float ty1, float tx2, float ty2, float alpha, unsigned text_col,
                  const colourmap_c *palremap);

void HUD_SolidBox(float x1, float y1, float x2, float y2, unsigned rgb);
// A filled box in window pixels (left, bottom, right, top) at the current
// opacity.
void HUD_RawBox(float left, float bottom, float right, float top, unsigned rgb);
void HUD_ThinBox(float x1, float y1, float x2, float y2, unsigned rgb);
// cols: top-left, bottom-left, top-right, bottom-right.
void HUD_GradientBox(float x1, float y1, float x2, float y2, const unsigned *cols);
void HUD_SolidLine(float x1, float y1, float x2, float y2, unsigned rgb, bool thick = false,
                   bool smooth = true, float dx = 0, float dy = 0);

float HUD_FontWidth();
float HUD_FontHeight();
float HUD_StringWidth(const char *s);
float HUD_StringHeight(const char *s);
void HUD_DrawText(float x, float y, const char *s);

// The 3D view seen by the camera in the virtual rectangle.
void HUD_RenderWorld(float x1, float y1, float x2, float y2, mobj_s *camera);
// Where the finale's cast member stands, and window pixels per virtual unit.
void HUD_GetCastPosition(float *x, float *y, float *scale_x, float *scale_y);

#endif
