// The start-up splash screen: the star texture made from the random table,
// the logo unpacked from its run-length pairs, the star field and its
// stencil drawn frame by frame in window pixels until 3.1 seconds passed.
#include "src/hud/hu_splash.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plib/image_data.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/engine/m_random.h"
#include "src/render/r_texgl.h"

// Made at build time by our generator (data/tools/gen_logos.cpp): the logo
// as pairs of (count, grey) from its top row on, ended by a count of 0, and
// the stencil's cell codes, top row first.
extern const unsigned char splash_logo_data[];
extern const char splash_stencil[7][18];

static constexpr int LOGO_W = 256;
static constexpr int LOGO_H = 32;
static constexpr int STAR_TEX = 128;

// Row heights from the bottom row up, column widths from the left, in
// virtual units (320 by 200).
static const int stencil_heights[7] = { 64, 24, 12, 12, 12, 24, 52 };
static const int stencil_widths[17] = { 11, 24, 28, 18, 6, 24, 28, 18, 6,
                                        24, 28, 18, 6,  24, 28, 18, 11 };

// The splash shows from 0.4 s to 3.1 s; a star fades out of sight once
// 611 x (age / 100 + 0.3) reaches 6930.
static constexpr int SPLASH_DELAY = 400;
static constexpr int SPLASH_LENGTH = 2700;

static std::deque<splash_star_t> star_field;
static GLuint star_tex = 0;
static GLuint logo_tex = 0;
static int color = 0;
// Counts dropped stars too: MakeStars compares it with the splash time, so it must not shrink when
// stars leave the field.
static int all_count = 0;

const std::deque<splash_star_t> &E_SplashStars()
{
    return star_field;
}

int E_SplashStarsMade()
{
    return all_count;
}

// Returns a new image that the caller must delete. Brightness falls with the distance from pixel
// (64, 64), and a value from rndtable picked by the angle makes it uneven.
plib::image_data_c *E_SplashStarImage()
{
    auto *img = new plib::image_data_c(STAR_TEX, STAR_TEX, 3);
    for (int i = 0; i < STAR_TEX; i++)
        for (int j = 0; j < STAR_TEX; j++)
        {
            int dx = j - 64, dy = i - 64;
            int M = std::max(std::abs(dx), std::abs(dy));
            int m = std::min(std::abs(dx), std::abs(dy));

            int bright = 250, core = 244;
            if (M > 0)
            {
                // Approximates the distance from the centre without a square root: at dx = dy = 40
                // it is 40 + 1600 / 92 = 57, near the true 56.6, and bright is 250 - 228 = 22.
                bright = 250 - 4 * (M + m * m / (M * 23 / 10));
                core = (bright * bright) >> 8;
            }

            // A rough angle around the centre picks the noise, which gives
            // the glow its rays.
            int base = 0, sign = 1, p = dy, q = dx;
            if (std::abs(dx) < std::abs(dy))
                base = 64, sign = -1, p = dx, q = dy;
            // A full turn is 256 steps: with dy = 0 the right side is 0 and the left 128; with dx
            // = 0, dy > 0 gives 64 and dy < 0 gives -64, which the & 255 below wraps to 192. Only
            // the centre has q == 0.
            int a = (q == 0) ? 0 : base + sign * (p * 32 / q + (q < 0 ? 128 : 0));
            int noise = rndtable[(a & 255) >> 2];

            int grey = std::clamp(bright * (noise + core + 16) / 384, 0, 255);
            unsigned char *pix = img->pixels + ((size_t)i * STAR_TEX + j) * 3;
            pix[0] = pix[1] = pix[2] = (unsigned char)grey;
        }
    return img;
}

plib::image_data_c *E_SplashLogoImage()
{
    auto *img = new plib::image_data_c(LOGO_W, LOGO_H, 3);
    memset(img->pixels, 0, (size_t)LOGO_W * LOGO_H * 3);
    int total = LOGO_W * LOGO_H;
    int pos = 0;
    for (const unsigned char *src = splash_logo_data; src[0] != 0; src += 2)
    {
        // Cut to the room left, so a run can't write past the image; the assertion after the loop
        // then demands that the runs fill all 256 x 32 = 8192 pixels.
        int count = std::min((int)src[0], total - pos);
        for (int k = 0; k < count; k++, pos++)
            img->pixels[pos * 3] = img->pixels[pos * 3 + 1] = img->pixels[pos * 3 + 2] = src[1];
    }
    SYS_ASSERT(pos == total);
    return img;
}

// Takes ownership of the image and deletes it once the texture is made.
static GLuint Upload(plib::image_data_c *img)
{
    GLuint tex = R_UploadTexture(img, 1, 1 << 30);
    delete img;
    return tex;
}

// Must run before the first E_DrawSplash, which needs both textures. Count and field are reset
// together, so a second splash starts from no stars.
void E_SplashBegin(int scheme)
{
    color = scheme & 7;
    all_count = 0;
    star_field.clear();
    star_tex = Upload(E_SplashStarImage());
    logo_tex = Upload(E_SplashLogoImage());
}

void E_SplashEnd()
{
    glDeleteTextures(1, &star_tex);
    glDeleteTextures(1, &logo_tex);
    star_tex = logo_tex = 0;
}

static float StarAge(const splash_star_t &star, int t)
{
    return (float)t - star.birth;
}

// Depth grows by 1 every 100 ms from 0.3; with the limit in StarGone a star lasts about 1104 ms,
// as 11.04 + 0.3 = 11.34 and 6930 / 611 = 11.34.
static float StarDepth(float age)
{
    return 0.01f * age + 0.3f;
}

static bool StarGone(float d)
{
    return 611.0f * d >= 6930.0f;
}

static void DrawStars(int t, int W, int H)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, star_tex);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    for (const splash_star_t &star : star_field)
    {
        float age = StarAge(star, t);
        float d = StarDepth(age);
        if (StarGone(d))
            continue;
        // Stars move away from the centre (160, 100) in proportion to their distance from it: in
        // virtual units, a star made at x = 230 is at 233 for d = 0.3 and at 340, off the screen,
        // for d = 11.
        float x = (star.x + (star.x - 160.0f) * d / 7.0f) * (float)W / 320.0f;
        float y = (star.y + d * (star.y - 100.0f) / 12.0f) * (float)H / 200.0f;
        // Half the side of the star's square. The divisor shrinks from about 6817 to just over 70,
        // so the star swells with age; the StarGone test above stops it before the divisor can
        // reach 0.
        float s = (float)W / 640.0f * star.size / (7000.0f - 611.0f * d);

        glColor4f(star.r, star.g, star.b, 0.99f - age / 7000.0f);
        glTexCoord2f(0, 0);
        glVertex2f(x - s, y - s);
        glTexCoord2f(1, 0);
        glVertex2f(x + s, y - s);
        glTexCoord2f(1, 1);
        glVertex2f(x + s, y + s);
        glTexCoord2f(0, 1);
        glVertex2f(x - s, y + s);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

static void Vertex(int x, int y)
{
    glVertex2i(x, y);
}

// One cell of the stencil in window pixels; a digit cuts one corner.
static void DrawCell(char code, int x1, int y1, int x2, int y2)
{
    int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    int ix1 = x1 + (x2 - x1) / 7, ix2 = x2 - (x2 - x1) / 7;
    int iy1 = y1 + (y2 - y1) / 7, iy2 = y2 - (y2 - y1) / 7;

    switch (code)
    {
    case '#':
        // A hole: returning before any glBegin keeps the glEnd at the bottom paired.
        return;
    case '1':
        // Codes 1, 3, 7 and 9 leave a hollow shape, while GL_POLYGON needs a convex one. The fan
        // starts at the filled corner, from which the whole shape can be reached by straight
        // lines.
        glBegin(GL_TRIANGLE_FAN);
        Vertex(x2, y2), Vertex(x2, y1), Vertex(ix2, my), Vertex(mx, iy2), Vertex(x1, y2);
        break;
    case '2':
        glBegin(GL_POLYGON);
        Vertex(x1, y1), Vertex(x1, y2), Vertex(x2, y2), Vertex(ix2, my), Vertex(mx, iy1);
        break;
    case '3':
        glBegin(GL_TRIANGLE_FAN);
        Vertex(x1, y2), Vertex(x2, y2), Vertex(mx, iy2), Vertex(ix1, my), Vertex(x1, y1);
        break;
    case '7':
        glBegin(GL_TRIANGLE_FAN);
        Vertex(x2, y1), Vertex(x1, y1), Vertex(mx, iy1), Vertex(ix2, my), Vertex(x2, y2);
        break;
    case '8':
        glBegin(GL_POLYGON);
        Vertex(x2, y1), Vertex(x1, y1), Vertex(x1, y2), Vertex(mx, iy2), Vertex(ix2, my);
        break;
    case '9':
        glBegin(GL_TRIANGLE_FAN);
        Vertex(x1, y1), Vertex(x2, y1), Vertex(mx, iy1), Vertex(ix1, my), Vertex(x1, y2);
        break;
    default:
        glBegin(GL_QUADS);
        Vertex(x1, y1), Vertex(x2, y1), Vertex(x2, y2), Vertex(x1, y2);
        break;
    }
    glEnd();
}

static void DrawStencil(int W, int H)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 1);
    int bottom = 0;
    for (int row = 0; row < 7; row++)
    {
        int top = bottom + stencil_heights[row];
        // The table's rows run from the top of the screen down.
        const char *codes = splash_stencil[6 - row];
        int left = 0;
        for (int col = 0; col < 17; col++)
        {
            int right = left + stencil_widths[col];
            // Edges are scaled from running totals, so neighbouring cells meet on the same pixel
            // after rounding: at W = 800 the first cell ends and the second begins at 11 * 800 /
            // 320 = 27. The widths add up to 320 and the heights to 200, which covers the window.
            DrawCell(codes[col], left * W / 320, bottom * H / 200, right * W / 320,
                     top * H / 200);
            left = right;
        }
        bottom = top;
    }
}

static void DrawLogo(int t, int W, int H)
{
    float e = (float)t / 1800.0f;
    // Fades in over 1800 ms and out over the last 900: t = 900 gives 0.5, 1800 gives 1, 2250 gives
    // 0.5 and 2700 gives 0.
    float alpha = (e <= 1.0f) ? e : 3.0f - 2.0f * e;

    int x1 = W / 6, x2 = W * 5 / 6;
    int h = (x2 - x1 + 7) / 8;
    int y1 = H / 6 - h / 2;

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, logo_tex);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2i(x1, y1);
    glTexCoord2f(1, 1);
    glVertex2i(x2, y1);
    glTexCoord2f(1, 0);
    glVertex2i(x2, y1 + h);
    glTexCoord2f(0, 0);
    glVertex2i(x1, y1 + h);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

static float StarComponent(int bit)
{
    // The power of 0.3 pushes values towards 1: a random 51 of 255 is 0.2 and becomes about 0.62.
    // A `bit` of 0 never matches, so the grey scheme gets half brightness.
    float v = std::pow((float)(rand() & 255) / 255.0f, 0.3f);
    return (color & bit) ? v : v * 0.5f;
}

// One star for every millisecond of splash time not yet given one, so a
// slow machine that draws few frames still gets them all.
static void MakeStars(int t)
{
    while (all_count < t)
    {
        splash_star_t star;
        // 4096 steps of 0.078125 cover 0 up to 320, and 0.048828125 does the same for 200; the
        // size lies between 16000 and 32000.
        star.x = (float)(rand() & 0xFFF) * 0.078125f;
        star.y = (float)(rand() & 0xFFF) * 0.048828125f;
        star.size = ((float)(rand() & 0xFFF) / 4096.0f + 1.0f) * 16000.0f;
        // Stars made in one frame share its time as their birth, which keeps the deque sorted by
        // age.
        star.birth = (float)t;
        if (color != 0)
        {
            star.r = StarComponent(4);
            star.g = StarComponent(2);
            star.b = StarComponent(1);
        }
        else
            star.r = star.g = star.b = StarComponent(0);
        star_field.push_back(star);
        all_count++;
    }
}

bool E_DrawSplash(int millies)
{
    int t = millies - SPLASH_DELAY;
    int W = SCREENWIDTH, H = SCREENHEIGHT;

    I_StartFrame();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);

    if (millies > SPLASH_DELAY && millies < SPLASH_DELAY + SPLASH_LENGTH)
    {
        // Births never fall from front to back, so the first star still in sight ends the search.
        while (!star_field.empty() && StarGone(StarDepth(StarAge(star_field.front(), t))))
            star_field.pop_front();

        // The order makes the picture: the black stencil covers the stars except in its holes, and
        // the logo must come after it or be painted over.
        DrawStars(t, W, H);
        DrawStencil(W, H);
        DrawLogo(t, W, H);

        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        MakeStars(t);
    }

    glDisable(GL_BLEND);
    I_FinishFrame();
    return t > SPLASH_LENGTH - 1;
}

void E_SplashScreen()
{
    srand((unsigned)I_PureRandom());
    E_SplashBegin(rand() & 7);

    // The clock starts after the textures are made, so their cost does not shorten the splash.
    int start = I_GetMillies();
    while (!E_DrawSplash(I_GetMillies() - start))
        I_CheckQuitSignal();

    E_SplashEnd();
}
