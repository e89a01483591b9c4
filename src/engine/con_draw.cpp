// Drawing the console: the slide-down panel with its scroll-back and input
// line in the console's own 16 x 16 grid font, and the frame-rate box.
#include <cstdio>
#include <cstring>

#include "qsl/styles.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_gl.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/render/w_image.h"

// Draws the console panel and the statistics box as tinted character quads through hud_gl.
// CON_Drawer and CON_ShowFPS both call CON_SetupFont first, since DrawText needs the font and the
// panel needs its style. Vertical positions grow upwards: the panel hangs from the top edge at
// SCREENHEIGHT, its input line lies lowest and older lines are stacked above it. The box keeps its
// frame count between calls in static variables.
extern cvar_c debug_fps;
extern cvar_c debug_pos;

static const image_c *con_font = nullptr;
static style_c *console_style = nullptr;

static constexpr unsigned INPUT_COLOUR = 0xFF18FF;
static constexpr unsigned FPS_COLOUR = 0xB0B0B0;
static constexpr int MAX_SHOWN_LINES = 160;

// The image and style are looked up once and kept, while the metrics are set up on every call. A
// missing CONSOLE style falls back to default_style; a missing font is reported through I_Error.
void CON_SetupFont()
{
    if (!con_font)
    {
        con_font = W_ImageLookup("CON_FONT_2", INS_Graphic, ILF_Null | ILF_Exact);
        if (!con_font)
            I_Error("Cannot find essential image: CON_FONT_2\n");

        styledef_c *def = styledefs.Lookup("CONSOLE");
        if (!def)
            def = default_style;
        console_style = hu_styles.Lookup(def);
    }
    CON_SetupMetrics();
}

// One line of text in the grid font, tinted; the font's own alpha decides
// what shows.
static void DrawText(int x, int y, const char *text, unsigned rgb)
{
    unsigned tex = hud_gl->image_texture(con_font, nullptr);
    hud_gl->enable(HGL_Texture, true);
    hud_gl->bind_texture(tex);
    hud_gl->enable(HGL_Blend, true);
    hud_gl->enable(HGL_AlphaTest, true);
    hud_gl->alpha_func(0);

    float r = ((rgb >> 16) & 0xFF) / 255.0f;
    float g = ((rgb >> 8) & 0xFF) / 255.0f;
    float b = (rgb & 0xFF) / 255.0f;

    // Characters are read as unsigned so that codes above 127 give a valid grid cell. One lying
    // wholly left of the screen is not drawn but still advances x; the loop ends at the right
    // edge.
    for (const unsigned char *p = (const unsigned char *)text; *p && x < SCREENWIDTH; p++)
    {
        if (x + FNSZ >= 0)
        {
            // The code picks the cell, with row 0 at the top of the image, where t is largest. 'A'
            // is 65: column 1, row 4, so s runs from 1/16 to 2/16 and t from 11/16 to 12/16.
            int col = *p % 16, row = *p / 16;
            float s1 = col / 16.0f, s2 = (col + 1) / 16.0f;
            float t1 = (15 - row) / 16.0f, t2 = (16 - row) / 16.0f;
            float x1 = (float)x, y1 = (float)y;
            float x2 = (float)(x + FNSZ), y2 = (float)(y + FNSZ);
            hud_corner_s corners[4] = {
                {x1, y1, s1, t1, r, g, b, 1.0f},
                {x2, y1, s2, t1, r, g, b, 1.0f},
                {x2, y2, s2, t2, r, g, b, 1.0f},
                {x1, y2, s1, t2, r, g, b, 1.0f},
            };
            hud_gl->quad(corners);
        }
        x += XMUL;
    }

    hud_gl->enable(HGL_Texture, false);
    hud_gl->enable(HGL_AlphaTest, false);
    hud_gl->enable(HGL_Blend, false);
}

void CON_Drawer()
{
    CON_SetupFont();
    const int H = SCREENHEIGHT, W = SCREENWIDTH, L = YMUL;

    // About three fifths of the screen, cut to whole lines. With H 480 and L 16, for example, 288
    // / 16 gives 18, less one is 17 lines or 272, plus 12 less 2 makes 282.
    int depth = L * ((H * 3 / 5) / L - 1) + L * 3 / 4 - 2;

    bool sliding = false;
    int wipe_pos = CON_GetWipePos(&sliding);
    int y0;
    // Position 12 is the fully open panel; at 6 half the depth shows.
    if (sliding)
        y0 = H - (depth * wipe_pos) / 12;
    else if (CON_IsVisible())
        y0 = H - depth;
    else
        return;

    console_style->DrawBackground(0, y0, W, H - y0, 1);

    int y = y0 + L / 4;
    int bottomrow = CON_GetBottomRow();
    // The input line shows only at -1; any other row means the view is scrolled back, and the text
    // takes its place.
    if (bottomrow == -1)
    {
        DrawText(0, y, ">", INPUT_COLOUR);
        DrawText(XMUL, y, CON_GetInputLine(), INPUT_COLOUR);
        // The extra cell makes room for the prompt in column 0.
        if (CON_CursorShown())
            DrawText((CON_GetInputPos() + 1) * XMUL, y - 2, "_", INPUT_COLOUR);
        y += L;
    }

    int first = bottomrow > 0 ? bottomrow : 0;
    if (first >= MAX_SHOWN_LINES)
        return;

    y += L / 2;
    for (int i = first; i < MAX_SHOWN_LINES && y < H; i++)
    {
        unsigned colour = 0;
        const char *text = CON_GetLine(i, &colour);
        if (!text)
            break;

        // A line starting with eight dashes is drawn as a thin rule across the screen. The alpha
        // is raised for it and then put back for later drawing.
        if (strncmp(text, "--------", 8) == 0)
        {
            float saved = HUD_GetAlpha();
            HUD_SetAlpha(1.0f);
            HUD_RawBox(0, (float)(y + L / 2), (float)(W - 1), (float)(y + L / 2 + 1), colour);
            HUD_SetAlpha(saved);
        }
        else
            DrawText(0, y, text, colour);
        y += L;
    }
}

void CON_ShowFPS()
{
    CON_SetupFont();
    if (debug_fps.d <= 0 && debug_pos.d <= 0)
        return;

    static int numframes = 0;
    static int lasttime = 0;
    static float fps = 0, mspf = 0;

    numframes++;
    int now = I_GetTime();
    // Averages over more than 70 tics, at 35 a second, to keep the figures steady. 142 frames in
    // 71 tics give 70 frames a second and 14.3 ms each.
    if (now - lasttime > 70)
    {
        fps = numframes * 35.0f / (now - lasttime);
        mspf = (now - lasttime) * 1000.0f / (numframes * 35.0f);
        lasttime = now;
        numframes = 0;
    }

    const int W = SCREENWIDTH, H = SCREENHEIGHT, L = YMUL;
    int rows;
    // Counts the text lines plus one for the half-line margins at top and bottom. With both
    // displays full, that is two timing lines, a gap, six position lines and the margin: 10.
    if (debug_pos.d)
        rows = debug_fps.d >= 2 ? 10 : 9;
    else
        rows = debug_fps.d >= 2 ? 3 : 2;

    float saved = HUD_GetAlpha();
    HUD_SetAlpha(0.5f);
    HUD_RawBox((float)(W - 16 * XMUL), (float)(H - rows * YMUL), (float)W, (float)H, 0x000000);
    HUD_SetAlpha(saved);

    int x = W - 16 * XMUL + XMUL;
    int y = H - L - L / 2;
    char line[64];

    snprintf(line, sizeof(line), "  fps: %1.1f", fps);
    DrawText(x, y, line, FPS_COLOUR);
    y -= L;
    if (debug_fps.d > 1)
    {
        snprintf(line, sizeof(line), " ms/f: %1.1f", mspf);
        DrawText(x, y, line, FPS_COLOUR);
        y -= L;
    }

    if (!debug_pos.d)
        return;

    const player_s *p = displayplayer >= 0 ? players[displayplayer] : nullptr;
    SYS_ASSERT(p);
    // After one empty line.
    y -= L;
    const mobj_s *mo = p->mo;
    // The order must match `formats` below. The angle's full turn is 2^32, so 0x40000000 shows as
    // 90. Sector and subsector are shown as array indices, or -1 when the object has no subsector.
    const int values[] = {
        (int)mo->x,
        (int)mo->y,
        (int)mo->z,
        (int)(mo->angle * (360.0 / 4294967296.0)),
        mo->subsector ? (int)(mo->subsector->sector - sectors) : -1,
        mo->subsector ? (int)(mo->subsector - subsectors) : -1,
    };
    static const char *const formats[] = {"    x: %d", "    y: %d", "    z: %d",
                                          "angle: %d", "  sec: %d", "  sub: %d"};
    for (int i = 0; i < 6; i++)
    {
        snprintf(line, sizeof(line), formats[i], values[i]);
        DrawText(x, y, line, FPS_COLOUR);
        y -= L;
    }
}
