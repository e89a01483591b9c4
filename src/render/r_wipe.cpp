// Screen wipes.
#include "src/render/r_wipe.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "plib/image_data.h"
#include "src/system/i_video.h"
#include "src/engine/m_random.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_texgl.h"
#include "src/render/w_image.h"

namespace
{
// Covers a change of screen by drawing a copy of the old picture over the new one and gradually
// removing it. RGL_InitWipe reads the old screen into a texture, so it must run while that picture
// is still in the frame buffer. RGL_DoWipe is then called after each new frame is drawn, until it
// returns true, and RGL_StopWipe frees the texture. The effect, texture, progress and melt offsets
// are file-level state, so one wipe can run at a time.
int cur_wipe_effect = WIPE_None;
// Kept with the wipe; no effect reads it.
int cur_wipe_reverse = 0;
// Zero means that no texture is held.
GLuint cur_wipe_tex = 0;
// The share of the texture that the screen fills: 640 columns in a texture 1024 wide give 0.625.
float cur_wipe_right = 0, cur_wipe_top = 0;
int cur_wipe_progress = 0;
// -1 marks a wipe that has not been drawn yet, so its first frame counts no tics.
int cur_wipe_lasttime = -1;
// Below zero, the tics a column still waits; above zero, how far it has fallen in 200ths of the
// screen height.
int melt_yoffs[MELT_COLUMNS];

constexpr int WIPE_TICS = 40;
// Limits one frame's advance: after a pause of 50 tics the wipe moves on by 6 instead of ending
// unseen.
constexpr int MAX_STEP_TICS = 6;

// Alphas of a block row that vanish pixel by pixel in an order of their
// own: a generator seeded with the row number.
void PixelfadeAlpha(unsigned char *row, int width, int row_number)
{
    uint32_t c = uint32_t(row_number);
    for (int j = 0; j < width; j++)
    {
        // Unsigned arithmetic wraps, as the generator needs. The alpha comes from bits 16 to 23
        // because the low bits of such a generator repeat after short periods.
        c = c * 1103515245u + 12345u;
        row[j * 4 + 3] = (unsigned char)((c >> 16) & 0xFF);
    }
}

// Alphas growing from the middle of circles of period 32, every other
// column of circles half a period higher.
void SpookyAlpha(unsigned char *row, int width, int i)
{
    for (int j = 0; j < width; j++)
    {
        const int c = (j % 32) - 15;
        const int d = ((i + 16 * ((j >> 5) & 1)) % 32) - 15;
        // Alpha is half the squared distance from the circle's middle, so holes open there first.
        // At 10 columns from the middle it is 50, about 0.196, which fails the test once how_far
        // reaches 0.2.
        row[j * 4 + 3] = (unsigned char)(((c * c + d * d) / 2) & 0xFF);
    }
}

void StartMelt()
{
    melt_yoffs[0] = -(M_Random() % 16);
    for (int i = 1; i < MELT_COLUMNS; i++)
    {
        // Each column differs from its left neighbour by at most one and stays within -15 to 0,
        // which gives a ragged but connected edge.
        const int v = std::min((M_Random() % 3) - 1 + melt_yoffs[i - 1], 0);
        melt_yoffs[i] = std::max(v, -15);
    }
}

// The old screen's texture over the rectangle.
void TexturedQuad(float x1, float y1, float x2, float y2)
{
    // glReadPixels delivers the bottom row first, so t = 0 belongs at the lower edge y1.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(0, cur_wipe_top);
    glVertex2f(x1, y2);
    glTexCoord2f(cur_wipe_right, cur_wipe_top);
    glVertex2f(x2, y2);
    glTexCoord2f(cur_wipe_right, 0);
    glVertex2f(x2, y1);
    glEnd();
}

void DrawMelt(int tics)
{
    const float W = float(SCREENWIDTH), H = float(SCREENHEIGHT);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < MELT_COLUMNS; i++)
    {
        const float x = i * W / 128.0f;
        const float s = i / 128.0f * cur_wipe_right;
        // Waiting columns have negative offsets and are held at the top. An offset of 50 on a
        // screen 400 high puts the column's top at 300. The strip joins neighbours, so the edge
        // slants between them.
        const float top = (200 - std::max(melt_yoffs[i], 0)) * H / 200.0f;
        glTexCoord2f(s, cur_wipe_top);
        glVertex2f(x, top);
        glTexCoord2f(s, 0);
        glVertex2f(x, top - H);
    }
    glEnd();
    // Advanced after drawing, so this step shows in the next frame.
    R_AdvanceMelt(melt_yoffs, MELT_COLUMNS, tics);
}

// Two doors hinged at the screen's sides, each in five bands narrowing
// towards the hinge and shrinking vertically at the free side.
void DrawDoors(float how_far)
{
    // At how_far 0 the doors meet in the middle at full height. At 1 the angle is 90 degrees: the
    // width is zero and the free edge has lost a third of the height at each end. Past 1 the
    // cosine is negative and both doors lie off screen.
    const float a = how_far * float(M_PI) / 2;
    const float dx = std::cos(a) * float(SCREENWIDTH / 2);
    const float dy = std::sin(a) * float(SCREENHEIGHT / 3);
    const float W = float(SCREENWIDTH), H = float(SCREENHEIGHT);

    for (int side = 0; side < 2; side++)
        for (int j = 0; j < 5; j++)
        {
            const float x_out = 0.2f * j * dx, x_in = 0.2f * (j + 1) * dx;
            const float k_out = 0.2f * j * dy, k_in = 0.2f * (j + 1) * dy;
            float s_out = 0.1f * j, s_in = 0.1f * (j + 1);
            float X_out = x_out, X_in = x_in;
            // The right door mirrors the left in both texture and screen coordinates.
            if (side == 1)
            {
                s_out = 1 - s_out;
                s_in = 1 - s_in;
                X_out = W - x_out;
                X_in = W - x_in;
            }
            glBegin(GL_QUAD_STRIP);
            // Cutting each band into five pieces of height reduces the texture skew that a single
            // tapering quad would show.
            for (int i = 0; i <= 5; i++)
            {
                const float t = 0.2f * i * cur_wipe_top;
                glTexCoord2f(s_out * cur_wipe_right, t);
                glVertex2f(X_out, k_out + (H - 2 * k_out) * 0.2f * i);
                glTexCoord2f(s_in * cur_wipe_right, t);
                glVertex2f(X_in, k_in + (H - 2 * k_in) * 0.2f * i);
            }
            glEnd();
        }
}
}  // namespace

void R_AdvanceMelt(int *offsets, int count, int tics)
{
    // Each tic first uses up the wait, then roughly doubles the fall, then adds a steady 8. From
    // -2 the offsets go -1, 0, 1, 3, 7, 15, 31, 39. Zero tics change nothing.
    for (int t = 0; t < tics; t++)
        for (int i = 0; i < count; i++)
        {
            int &v = offsets[i];
            if (v < 0)
                v++;
            else if (v < 16)
                v += v + 1;
            else
                v += 8;
        }
}

const int *R_MeltOffsets()
{
    // This is the live array, so its contents change as the melt starts and advances.
    return melt_yoffs;
}

void RGL_InitWipe(int reverse, int effect)
{
    // Progress and clock are reset even for WIPE_None, which returns before any capture.
    cur_wipe_progress = 0;
    cur_wipe_lasttime = -1;
    cur_wipe_reverse = reverse;
    cur_wipe_effect = effect;
    if (effect == WIPE_None)
        return;

    const int tw = W_MakeValidSize(SCREENWIDTH), th = W_MakeValidSize(SCREENHEIGHT);
    plib::image_data_c block(tw, th, 4);
    // Clears the padding beyond the screen's width and height, which the reads below don't fill.
    block.Clear(0);
    cur_wipe_right = float(SCREENWIDTH) / tw;
    cur_wipe_top = float(SCREENHEIGHT) / th;

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int y = 0; y < SCREENHEIGHT; y++)
    {
        unsigned char *row = block.pixels + size_t(y) * tw * 4;
        // Read row by row because rows in the block are tw pixels apart, while only SCREENWIDTH
        // pixels are read.
        glReadPixels(0, y, SCREENWIDTH, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        // The patterns must come after the read, which writes the alpha bytes too.
        if (effect == WIPE_Pixelfade)
            PixelfadeAlpha(row, tw, y);
        else if (effect == WIPE_Spooky)
            SpookyAlpha(row, tw, y);
    }

    // The old texture has to go before its name is overwritten, or it could no longer be freed.
    if (cur_wipe_tex)
        glDeleteTextures(1, &cur_wipe_tex);
    cur_wipe_tex = R_UploadTexture(&block, 0, 0x40000000);

    if (effect == WIPE_Melt)
        StartMelt();
}

bool RGL_DoWipe()
{
    if (cur_wipe_effect == WIPE_None || !cur_wipe_tex)
        return true;

    const int now = R_GetTime();
    int tics = 0;
    if (cur_wipe_lasttime >= 0)
        tics = std::clamp(now - cur_wipe_lasttime, 0, MAX_STEP_TICS);
    cur_wipe_lasttime = now;
    cur_wipe_progress += tics;
    // Progress 40 is still drawn. Returning true leaves the texture in place for RGL_StopWipe to
    // free.
    if (cur_wipe_progress > WIPE_TICS)
        return true;

    // Reaches 0.5 after 10 tics, 1 after 20 and 2 after 40. The melt goes by its own offsets
    // instead.
    const float how_far = cur_wipe_progress * 0.05f;
    const float W = float(SCREENWIDTH), H = float(SCREENHEIGHT);

    RGL_SetupMatrices2D();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cur_wipe_tex);
    glColor4f(1, 1, 1, 1);

    switch (cur_wipe_effect)
    {
    case WIPE_Melt:
        glEnable(GL_BLEND);
        DrawMelt(tics);
        break;

    case WIPE_Pixelfade:
    case WIPE_Spooky:
        // With blending off, alpha only decides whether a pixel is drawn. At how_far 0 all pass;
        // at 0.5 an alpha of 127 fails and 128 passes.
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, how_far);
        TexturedQuad(0, 0, W, H);
        glDisable(GL_ALPHA_TEST);
        // The alpha function outlasts this call, so it is set back for later drawing.
        glAlphaFunc(GL_GREATER, 0);
        break;

    case WIPE_Top:
    case WIPE_Bottom:
    case WIPE_Left:
    case WIPE_Right:
    {
        glEnable(GL_BLEND);
        // The y axis points up, so WIPE_Top slides the picture upwards: at 0.25 on a screen 480
        // high it has moved 120 pixels.
        float dx = 0, dy = 0;
        if (cur_wipe_effect == WIPE_Top)
            dy = how_far * H;
        else if (cur_wipe_effect == WIPE_Bottom)
            dy = -how_far * H;
        else if (cur_wipe_effect == WIPE_Left)
            dx = -how_far * W;
        else
            dx = how_far * W;
        TexturedQuad(dx, dy, W + dx, H + dy);
        break;
    }

    case WIPE_Doors:
        glEnable(GL_BLEND);
        DrawDoors(how_far);
        break;

    default:
        glEnable(GL_BLEND);
        // A plain fade: 5 tics leave the old picture at 0.75. GL clamps the negative values after
        // 20 tics to zero.
        glColor4f(1, 1, 1, 1 - how_far);
        TexturedQuad(0, 0, W, H);
        break;
    }

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    return false;
}

void RGL_StopWipe()
{
    // Clearing both effect and name makes a second call harmless and lets RGL_DoWipe report
    // completion at once.
    cur_wipe_effect = WIPE_None;
    if (cur_wipe_tex)
    {
        glDeleteTextures(1, &cur_wipe_tex);
        cur_wipe_tex = 0;
    }
}
