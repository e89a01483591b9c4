// The 2D drawing layer: the per-frame area, the drawing state, images,
// boxes, lines, text, the world view and the scissor stack.
#include "src/hud/hu_draw.h"

#include <algorithm>
#include <cmath>

#include "qsl/fonts.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_gl.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

// The monitor's shape, width over height.
cvar_c r_aspect;

int screen_hud = 0;

float pixel_aspect = 1.0f;

// Drawing state that later calls read; HUD_FrameSetup puts it back to these defaults through
// HUD_Reset.
static float cur_coord_W = 320, cur_coord_H = 200;
// Borrowed from hu_fonts, which owns it. It is null until the first HUD_FrameSetup, and text calls
// before that stop at their assertion unless a font was set.
static font_c *default_font = nullptr;
static font_c *cur_font = nullptr;
static float cur_scale = 1.0f;
static unsigned cur_color = HUD_NO_COLOUR;
static float cur_alpha = 1.0f;
static int cur_x_align = -1, cur_y_align = -1;

// The drawing area in window pixels. margin_Y is its top side counted upward from the window's
// bottom, so the bottom side lies at margin_Y - margin_H.
static float margin_X = 0, margin_Y = 0, margin_W = 320, margin_H = 200;

struct scissor_box_s
{
    int x1, y1, x2, y2;
};
static constexpr int MAX_SCISSOR_STACK = 10;
static scissor_box_s scissor_stack[MAX_SCISSOR_STACK];
// The number of boxes in force; the current one is at index sci_stack_top - 1.
static int sci_stack_top = 0;

static float PX(float vx)
{
    return margin_X + vx * margin_W / cur_coord_W;
}

// Virtual y runs down and window y runs up, hence the minus sign: with margin_Y and margin_H at
// 1080 and 200 virtual rows, y 50 lands at 1080 - 270 = 810.
static float PY(float vy)
{
    return margin_Y - vy * margin_H / cur_coord_H;
}

// Scripts may hand any number as a coordinate: positions far off the
// window (and NaN) are held where a conversion to int stays defined.
static float Held(float v)
{
    if (std::isnan(v))
        return 0.0f;
    // 1e9 fits a 32-bit int with room to add two held values, as HUD_SolidLine does.
    return std::min(1e9f, std::max(-1e9f, v));
}

// Left and bottom sides: the nearest pixel.
static int RoundNear(float v)
{
    v = Held(v);
    // The cast cuts toward zero, so the half is added away from zero: 10.5 gives 11 and -10.5
    // gives -11.
    return (int)(v >= 0 ? v + 0.5f : v - 0.5f);
}

// Right and top sides reach a pixel once three quarters of it are covered.
static int RoundFar(float v)
{
    v = Held(v);
    // 10.25 gives 11 and 10.2 gives 10, where RoundNear gives 10 for both. A thin box from 10 to
    // 10.3 therefore still covers one pixel.
    return (int)(v >= -0.25f ? v + 0.75f : v - 0.25f);
}

// Both sizes must be nonzero, since PX and PY divide by them. Boxes already on the scissor stack
// are kept in window pixels and do not change.
void HUD_SetCoordSys(int w, int h)
{
    cur_coord_W = (float)w;
    cur_coord_H = (float)h;
}

void HUD_SetFont(font_c *font)
{
    cur_font = font ? font : default_font;
}

void HUD_SetScale(float scale)
{
    cur_scale = scale;
}

void HUD_SetTextColor(unsigned rgb)
{
    cur_color = rgb;
}

void HUD_SetAlpha(float alpha)
{
    cur_alpha = alpha;
}

void HUD_FadeAlpha(float alpha)
{
    cur_alpha = alpha;
}

void HUD_SetAlignment(int xa, int ya)
{
    cur_x_align = xa;
    cur_y_align = ya;
}

// Leaves the scissor stack alone, so it may be called between a push and its pop.
void HUD_Reset()
{
    HUD_SetCoordSys(320, 200);
    cur_font = default_font;
    cur_scale = 1.0f;
    cur_color = HUD_NO_COLOUR;
    cur_alpha = 1.0f;
    cur_x_align = cur_y_align = -1;
}

hud_area_s HUD_GetArea()
{
    return {margin_X, margin_Y, margin_W, margin_H};
}

font_c *HUD_GetFont()
{
    return cur_font;
}

float HUD_GetAlpha()
{
    return cur_alpha;
}

// Works out the drawing area afresh from the window size at each call, so the right half of a
// split screen does not build on the margins of the left one.
void HUD_FrameSetup(int split)
{
    // Must come before HUD_Reset, which copies default_font into cur_font.
    if (!default_font)
    {
        fontdef_c *DEF = fontdefs.Lookup("VORN");
        SYS_ASSERT(DEF);
        default_font = hu_fonts.Lookup(DEF);
        SYS_ASSERT(default_font);
    }

    HUD_Reset();

    // The clamp keeps pixel_aspect above zero; the margin width below is divided by it.
    float aspect = std::min(5.0f, std::max(0.2f, r_aspect.f));

    int width = SCREENWIDTH, height = SCREENHEIGHT;
    // r_aspect describes the whole monitor, so in a window the pixel shape comes from the desktop
    // size: 2560x1440 with an aspect of 1.7778 gives square pixels whatever the window measures.
    if (!FULLSCREEN)
    {
        int dw = 0, dh = 0;
        I_GetDesktopSize(&dw, &dh);
        // Without a known desktop the window itself is the reference.
        if (dw > 0 && dh > 0)
            width = dw, height = dh;
    }
    pixel_aspect = aspect * height / std::max(1, width);

    margin_H = (float)SCREENHEIGHT;
    // 0.8333 * 1.6 is about 1.333, the 4:3 shape, corrected for pixels that are not square. A
    // 1920x1080 window with square pixels gets a width of about 1440, and 240 pixels of border on
    // either side.
    margin_W = (float)((0.8333 / pixel_aspect) * (1.6 * SCREENHEIGHT));

    if (margin_W > SCREENWIDTH)
    {
        // Too wide for the window, so the height shrinks by the same factor: a 1000x1000 window
        // with square pixels wants 1333 across and gets 1000 by 750. This line needs the unreduced
        // margin_W and must precede the next.
        margin_H = SCREENWIDTH / margin_W * SCREENHEIGHT;
        margin_W = (float)SCREENWIDTH;
        margin_X = 0;
    }
    else
        margin_X = (SCREENWIDTH - margin_W) * 0.5f;

    // Centres the area vertically: a height of 750 in a window of 1000 puts the top at 875 and the
    // bottom at 125.
    margin_Y = (margin_H + SCREENHEIGHT) * 0.5f;

    // Each half gives up 8 pixels at its right side. An area 1440 wide at 240 becomes 712 wide, at
    // 240 for the left half and at 960 for the right one.
    if (split == 1)
        margin_W = margin_W * 0.5f - 8;
    else if (split == 2)
    {
        // The shift needs the full width, so it comes before the halving.
        margin_X += margin_W * 0.5f;
        margin_W = margin_W * 0.5f - 8;
    }
}

//----------------------------------------------------------------------------
// Scissor boxes

static void ApplyScissor(const scissor_box_s &box)
{
    hud_gl->scissor(box.x1, box.y1, std::max(0, box.x2 - box.x1), std::max(0, box.y2 - box.y1));
}

// Turns the virtual corners into window pixels, cuts them to the box below and stores the result,
// so HUD_PopScissor can restore an outer box without working it out again. Every push needs its
// pop, and at most MAX_SCISSOR_STACK boxes may be open.
void HUD_PushScissor(float x1, float y1, float x2, float y2, bool expand)
{
    SYS_ASSERT(sci_stack_top < MAX_SCISSOR_STACK);

    scissor_box_s box;
    if (expand && x1 < 1 && x2 > cur_coord_W - 1)
    {
        box.x1 = 0;
        box.x2 = SCREENWIDTH;
    }
    else
    {
        box.x1 = RoundNear(PX(x1));
        box.x2 = RoundNear(PX(x2));
    }
    // The flip of y makes the virtual bottom y2 the lower window side.
    box.y1 = RoundNear(PY(y2));
    box.y2 = RoundNear(PY(y1));

    scissor_box_s limit = {0, 0, SCREENWIDTH, SCREENHEIGHT};
    if (sci_stack_top == 0)
        hud_gl->enable(HGL_Scissor, true);
    else
        limit = scissor_stack[sci_stack_top - 1];

    // Over a box from 100 to 300, a new one from 250 to 400 becomes 250 to 300, and one from 400
    // to 500 ends as 400 to 400, which is empty.
    box.x1 = std::max(box.x1, limit.x1);
    box.y1 = std::max(box.y1, limit.y1);
    box.x2 = std::min(box.x2, limit.x2);
    box.y2 = std::min(box.y2, limit.y2);
    // A box that misses the one below it is empty, not turned inside out.
    box.x2 = std::max(box.x2, box.x1);
    box.y2 = std::max(box.y2, box.y1);

    ApplyScissor(box);
    scissor_stack[sci_stack_top++] = box;
}

void HUD_PopScissor()
{
    SYS_ASSERT(sci_stack_top > 0);
    sci_stack_top--;
    if (sci_stack_top > 0)
        ApplyScissor(scissor_stack[sci_stack_top - 1]);
    else
        hud_gl->enable(HGL_Scissor, false);
}

static bool ScissorIsEmpty()
{
    if (sci_stack_top == 0)
        return false;
    const scissor_box_s &box = scissor_stack[sci_stack_top - 1];
    return box.x1 >= box.x2 || box.y1 >= box.y2;
}

// Compares unrounded positions with the rounded box and counts touching edges as overlap, so it
// leans toward true near the border.
bool HUD_ScissorTest(float x1, float y1, float x2, float y2)
{
    if (sci_stack_top == 0)
        return true;
    if (ScissorIsEmpty())
        return false;
    // The corners may come in either order; after the swaps y1 is the upper one, with the larger
    // window value.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const scissor_box_s &box = scissor_stack[sci_stack_top - 1];
    return PX(x2) >= box.x1 && PX(x1) <= box.x2 && PY(y1) >= box.y1 && PY(y2) <= box.y2;
}

//----------------------------------------------------------------------------
// Textured quads

struct pixel_box_s
{
    int x1, y1, x2, y2;  // left, bottom, right, top
};

// Rounds a rectangle of window pixels; false when nothing of it would show.
static bool RoundBox(float left, float bottom, float right, float top, pixel_box_s *box)
{
    box->x1 = RoundNear(left);
    box->y1 = RoundNear(bottom);
    box->x2 = RoundFar(right);
    box->y2 = RoundFar(top);
    // Refuses rectangles that round to nothing and those whose sides are reversed.
    if (box->x1 >= box->x2 || box->y1 >= box->y2)
        return false;
    return !(box->x2 < 0 || box->x1 > SCREENWIDTH || box->y2 < 0 || box->y1 > SCREENHEIGHT);
}

// The virtual rectangle (x, y top-left) as rounded window pixels.
static bool MapBox(float x, float y, float w, float h, pixel_box_s *box)
{
    return RoundBox(PX(x), PY(y + h), PX(x + w), PY(y), box);
}

// Writes three floats from 0 to 1: 0xFF8000 gives 1.0, 0.502 and 0.
static void Channels(unsigned rgb, float *c)
{
    c[0] = ((rgb >> 16) & 0xFF) / 255.0f;
    c[1] = ((rgb >> 8) & 0xFF) / 255.0f;
    c[2] = (rgb & 0xFF) / 255.0f;
}

// Draws the image over the box with its texture coordinates at the
// bottom-left (tx1, ty1) and top-right (tx2, ty2) corners; a tint other
// than HUD_NO_COLOUR colours a whitened texture.
static void DrawTextured(const image_c *image, const pixel_box_s &box, float tx1, float ty1,
                         float tx2, float ty2, float alpha, unsigned tint,
                         const colourmap_c *palremap)
{
    const colourmap_c *colmap = palremap;
    float c[3] = {1.0f, 1.0f, 1.0f};
    if (tint != HUD_NO_COLOUR)
    {
        // A tint takes the place of palremap; the colour then comes from the corners.
        colmap = font_whiten_map;
        Channels(tint, c);
    }

    unsigned tex = hud_gl->image_texture(image, colmap);
    // The picture drawn is the animation's current one.
    int opacity = image->anim.cur ? image->anim.cur->opacity : image->opacity;

    hud_gl->enable(HGL_Texture, true);
    hud_gl->bind_texture(tex);

    if (alpha >= 0.99f && opacity == OPAC_Solid)
        hud_gl->enable(HGL_AlphaTest, false);
    else
    {
        hud_gl->enable(HGL_AlphaTest, true);
        // The threshold follows the opacity: at alpha 0.5 it is 0.33, so a fragment of alpha 0.5
        // still passes where a fixed 0.66 would drop it. Complex or very faint images keep the 0
        // set at the end of the previous draw.
        if (alpha >= 0.11f && opacity != OPAC_Complex)
            hud_gl->alpha_func(alpha * 0.66f);
    }
    if (alpha < 0.99f || opacity == OPAC_Complex)
        hud_gl->enable(HGL_Blend, true);

    hud_corner_s corners[4] = {
        {(float)box.x1, (float)box.y1, tx1, ty1, c[0], c[1], c[2], alpha},
        {(float)box.x2, (float)box.y1, tx2, ty1, c[0], c[1], c[2], alpha},
        {(float)box.x2, (float)box.y2, tx2, ty2, c[0], c[1], c[2], alpha},
        {(float)box.x1, (float)box.y2, tx1, ty2, c[0], c[1], c[2], alpha},
    };
    hud_gl->quad(corners);

    // Back to the state the other primitives count on: boxes and lines do not switch texturing off
    // themselves.
    hud_gl->enable(HGL_Texture, false);
    hud_gl->enable(HGL_AlphaTest, false);
    hud_gl->enable(HGL_Blend, false);
    hud_gl->alpha_func(0);
}

// -1 leaves a coordinate alone, 0 moves it back by half the size and 1 by the full size: an image
// 100 wide centred at 160 starts at 110.
static void Align(float *x, float *y, float w, float h)
{
    if (cur_x_align >= 0)
        *x -= cur_x_align == 0 ? w / 2 : w;
    if (cur_y_align >= 0)
        *y -= cur_y_align == 0 ? h / 2 : h;
}

static void DrawWhole(float x, float y, float w, float h, const image_c *image, unsigned tint)
{
    pixel_box_s box;
    if (!MapBox(x, y, w, h, &box))
        return;
    // The picture may fill only part of its texture, so the far corner is a ratio of sizes: 100
    // pixels in a texture of 128 end at 0.78125.
    DrawTextured(image, box, 0, 0, (float)image->actual_w / image->total_w,
                 (float)image->actual_h / image->total_h, cur_alpha, tint, nullptr);
}

void HUD_StretchImage(float x, float y, float w, float h, const image_c *image)
{
    if (!image)
        return;
    Align(&x, &y, w, h);
    x -= image->offset_x * image->scale_x;
    y -= image->offset_y * image->scale_y;
    DrawWhole(x, y, w, h, image, HUD_NO_COLOUR);
}

void HUD_DrawImage(float x, float y, const image_c *image)
{
    if (!image)
        return;
    float w = image->actual_w * image->scale_x * cur_scale;
    float h = image->actual_h * image->scale_y * cur_scale;
    // Alignment and image offsets are applied in there, so x and y go through unchanged.
    HUD_StretchImage(x, y, w, h, image);
}

void HUD_TileImage(float x, float y, float w, float h, const image_c *image, float offset_x,
                   float offset_y)
{
    if (!image)
        return;
    Align(&x, &y, w, h);
    pixel_box_s box;
    if (!MapBox(x, y, w, h, &box))
        return;

    float tile_w = image->total_w * image->scale_x * cur_scale;
    float tile_h = image->total_h * image->scale_y * cur_scale;

    // A width of 320 over tiles of 64 with offset_x 16 runs from 0.25 to 5.25. The pattern is
    // anchored at the bottom-left; a positive offset_x moves it left and a positive offset_y moves
    // it up.
    DrawTextured(image, box, offset_x / tile_w, -offset_y / tile_h, (offset_x + w) / tile_w,
                 (h - offset_y) / tile_h, cur_alpha, HUD_NO_COLOUR, nullptr);
}

// Skips Align because HUD_DrawText has already placed the pen, and takes the text colour as its
// tint.
void HUD_DrawChar(float x, float y, const image_c *image)
{
    if (!image)
        return;
    x -= image->offset_x * image->scale_x * cur_scale;
    y -= image->offset_y * image->scale_y * cur_scale;
    float w = image->actual_w * image->scale_x * cur_scale;
    float h = image->actual_h * image->scale_y * cur_scale;
    DrawWhole(x, y, w, h, image, cur_color);
}

// Opacity and tint come from the arguments, so the current scale, alignment, alpha and text colour
// have no effect here.
void HUD_RawImage(float x1, float y1, float x2, float y2, const image_c *image, float tx1,
                  float ty1, float tx2, float ty2, float alpha, unsigned text_col,
                  const colourmap_c *palremap)
{
    if (!image)
        return;
    pixel_box_s box;
    if (!RoundBox(x1, y1, x2, y2, &box))
        return;
    DrawTextured(image, box, tx1, ty1, tx2, ty2, alpha, text_col,
                 text_col == HUD_NO_COLOUR ? palremap : nullptr);
}

//----------------------------------------------------------------------------
// Boxes and lines

static void FillQuad(float left, float bottom, float right, float top, const unsigned *cols)
{
    // cols: bottom-left, bottom-right, top-right, top-left
    hud_corner_s corners[4] = {
        {left, bottom, 0, 0, 0, 0, 0, cur_alpha},
        {right, bottom, 0, 0, 0, 0, 0, cur_alpha},
        {right, top, 0, 0, 0, 0, 0, cur_alpha},
        {left, top, 0, 0, 0, 0, 0, cur_alpha},
    };
    // Channels writes r, g and b through the address of r, so these must stay adjacent floats in
    // hud_corner_s.
    for (int i = 0; i < 4; i++)
        Channels(cols[i], &corners[i].r);
    hud_gl->quad(corners);
}

// Pairs with EndUntextured. Both test cur_alpha, so it must not change between them.
static void BeginUntextured()
{
    if (cur_alpha < 0.99f)
        hud_gl->enable(HGL_Blend, true);
}

static void EndUntextured()
{
    if (cur_alpha < 0.99f)
        hud_gl->enable(HGL_Blend, false);
}

void HUD_SolidBox(float x1, float y1, float x2, float y2, unsigned rgb)
{
    float left, right, top, bottom;
    // A box over the whole virtual area also paints the borders around it.
    if (x1 < 1 && x2 > cur_coord_W - 1 && y1 < 1 && y2 > cur_coord_H - 1)
    {
        left = 0, bottom = 0;
        right = (float)SCREENWIDTH, top = (float)SCREENHEIGHT;
    }
    else
    {
        left = PX(x1), right = PX(x2);
        top = PY(y1), bottom = PY(y2);
    }
    HUD_RawBox(left, bottom, right, top, rgb);
}

void HUD_RawBox(float left, float bottom, float right, float top, unsigned rgb)
{
    const unsigned cols[4] = {rgb, rgb, rgb, rgb};
    BeginUntextured();
    FillQuad(left, bottom, right, top, cols);
    EndUntextured();
}

void HUD_ThinBox(float x1, float y1, float x2, float y2, unsigned rgb)
{
    float left = PX(x1), right = PX(x2);
    float top = PY(y1), bottom = PY(y2);
    const unsigned cols[4] = {rgb, rgb, rgb, rgb};
    BeginUntextured();
    // The border is 2 window pixels thick at any scale. The horizontal strips stop 2 pixels short
    // of the sides, so no corner is painted twice and a translucent border keeps an even tone.
    FillQuad(left, bottom, left + 2, top, cols);
    FillQuad(right - 2, bottom, right, top, cols);
    FillQuad(left + 2, bottom, right - 2, bottom + 2, cols);
    FillQuad(left + 2, top - 2, right - 2, top, cols);
    EndUntextured();
}

void HUD_GradientBox(float x1, float y1, float x2, float y2, const unsigned *cols)
{
    float left = PX(x1), right = PX(x2);
    float top = PY(y1), bottom = PY(y2);
    // Reorders the caller's colours into the corner order of FillQuad.
    const unsigned corner_cols[4] = {cols[1], cols[3], cols[2], cols[0]};
    BeginUntextured();
    FillQuad(left, bottom, right, top, corner_cols);
    EndUntextured();
}

void HUD_SolidLine(float x1, float y1, float x2, float y2, unsigned rgb, bool thick, bool smooth,
                   float dx, float dy)
{
    hud_gl->line_width(thick ? 1.5f : 1.0f);
    if (smooth)
        hud_gl->enable(HGL_LineSmooth, true);
    // Smoothed edges are partly transparent and need blending even at full opacity.
    bool blend = smooth || cur_alpha < 0.99f;
    if (blend)
        hud_gl->enable(HGL_Blend, true);

    // The shift is cut to whole pixels once and added to both ends, so the line keeps its length
    // and slope as it moves. It is added in window direction: a positive dy moves the line up.
    int shift_x = (int)Held(dx * margin_W / cur_coord_W);
    int shift_y = (int)Held(dy * margin_H / cur_coord_H);

    float c[3];
    Channels(rgb, c);
    hud_corner_s from = {(float)((int)Held(PX(x1)) + shift_x), (float)((int)Held(PY(y1)) + shift_y),
                         0, 0, c[0], c[1], c[2], cur_alpha};
    hud_corner_s to = {(float)((int)Held(PX(x2)) + shift_x), (float)((int)Held(PY(y2)) + shift_y),
                       0, 0, c[0], c[1], c[2], cur_alpha};
    hud_gl->line(from, to);

    if (blend)
        hud_gl->enable(HGL_Blend, false);
    if (smooth)
        hud_gl->enable(HGL_LineSmooth, false);
    hud_gl->line_width(1.0f);
}

//----------------------------------------------------------------------------
// Text

float HUD_FontWidth()
{
    SYS_ASSERT(cur_font);
    return cur_font->NominalWidth() * cur_scale;
}

float HUD_FontHeight()
{
    SYS_ASSERT(cur_font);
    return cur_font->NominalHeight() * cur_scale;
}

float HUD_StringWidth(const char *s)
{
    SYS_ASSERT(cur_font);
    return cur_font->StringWidth(s) * cur_scale;
}

float HUD_StringHeight(const char *s)
{
    SYS_ASSERT(cur_font);
    int lines = cur_font->StringLines(s);
    // The 2 units between lines do not scale and match the step in HUD_DrawText: three lines of
    // height 8 at scale 1 give 24 + 4 = 28.
    return lines * cur_font->NominalHeight() * cur_scale + 2 * (lines - 1);
}

void HUD_DrawText(float x, float y, const char *s)
{
    SYS_ASSERT(cur_font);

    // Vertical alignment moves the whole block once; horizontal alignment is worked out for each
    // line below.
    if (cur_y_align >= 0)
    {
        float total = HUD_StringHeight(s);
        y -= cur_y_align == 0 ? total / 2 : total;
    }

    while (true)
    {
        const char *end = s;
        while (*end && *end != '\n')
            end++;

        if (end > s)
        {
            float width = 0;
            for (const char *p = s; p < end; p++)
                width += cur_font->CharWidth(*p) * cur_scale;

            float pen = x;
            if (cur_x_align >= 0)
                pen -= cur_x_align == 0 ? width / 2 : width;

            for (const char *p = s; p < end; p++)
            {
                // A character without an image, such as a plain space, draws nothing but still
                // moves the pen.
                HUD_DrawChar(pen, y, cur_font->CharImage(*p));
                pen += cur_font->CharWidth(*p) * cur_scale;
            }
        }

        if (!*end)
            break;
        // Reached for empty lines too, so they keep their height.
        y += cur_font->NominalHeight() * cur_scale + 2;
        s = end + 1;
    }
}

//----------------------------------------------------------------------------
// World view and cast

void HUD_RenderWorld(float x1, float y1, float x2, float y2, mobj_s *camera)
{
    // The renderer divides by the view's width: an empty view draws nothing.
    if (!camera || !(x2 > x1) || !(y2 > y1))
        return;

    // A single view may widen to the window's sides; in split screen that would spill into the
    // other half.
    HUD_PushScissor(x1, y1, x2, y2, !splitscreen_mode);
    const scissor_box_s &box = scissor_stack[sci_stack_top - 1];
    int w = box.x2 - box.x1, h = box.y2 - box.y1;
    if (w > 0 && h > 0)
    {
        // The width before cutting or widening. The ratio passed on is about 0.5 when half the
        // view is cut off, and about 1.333 when a view of 1440 pixels is widened to 1920.
        float view_w = (x2 - x1) * margin_W / cur_coord_W;
        hud_gl->render_world(box.x1, box.y1, w, h, camera, y2 - y1 > 0.95f * cur_coord_H,
                             w / view_w);
    }
    HUD_PopScissor();
}

// scale_x comes from scale_y and the pixel shape, not from margin_W, so the figure keeps its
// proportions even where a split screen narrows the area.
void HUD_GetCastPosition(float *x, float *y, float *scale_x, float *scale_y)
{
    *x = PX(160);
    *y = PY(170);
    *scale_y = margin_H / cur_coord_H;
    *scale_x = *scale_y / pixel_aspect;
}
