// The sky: sky heights by clusters of sky sectors, the depth-only sky
// surfaces of the walk, the flat sky strip and the sky box, whose faces are
// the sky's own face images or are built from the flat sky image by a
// cylindrical projection.
#include "src/render/r_sky.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plib/image_data.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "src/system/i_system.h"
#include "src/play/p_level.h"
#include "src/render/r_effects.h"
#include "src/render/r_glsetup.h"
#include "src/render/r_main.h"
#include "src/render/r_mirror.h"
#include "src/render/r_modes.h"
#include "src/render/r_point.h"
#include "src/render/r_texgl.h"
#include "src/render/r_units.h"
#include "src/render/r_view.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_image_read.h"
#include "src/engine/w_wad.h"

// Gives connected sky sectors one height, marks sky surfaces in the depth buffer and then paints
// the sky over them. A view calls RGL_BeginSky, then RGL_DrawSkyPlane and RGL_DrawSkyWall for what
// the walk meets, then RGL_FinishSky; the two draw calls set need_to_draw_sky, without which the
// finish paints nothing. The finish picks the flat strip or the box, and the box asks
// RGL_UpdateSkyBoxTextures for its faces on every draw. Those faces stay in fake_box, keyed by sky
// image and effect colourmap, until the key changes or DeleteSkyTextures clears it.
bool custom_sky_box = false;

namespace
{
bool need_to_draw_sky = false;

// The order must match face_letters, which is indexed by these values to form the face image
// names.
enum
{
    SK_N = 0,
    SK_E,
    SK_S,
    SK_W,
    SK_T,
    SK_B,
    SK_FACES
};
const char face_letters[] = "NESWTB";

// A sky image this much wider than high covers a full turn, else a half.
constexpr float WIDE_SKY_ASPECT = 2.28f;

// base_sky and fx_colmap are the key the faces were made for. A non-null face[i] also marks tex[i]
// as not owned here, which is what DeleteBuiltFaces goes by.
struct fake_skybox_t
{
    const image_c *base_sky = nullptr;
    const colourmap_c *fx_colmap = nullptr;
    int face_size = 0;
    GLuint tex[SK_FACES] = { 0, 0, 0, 0, 0, 0 };
    // The faces of a custom box; none for a built one.
    const image_c *face[SK_FACES] = { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
};
// Set 0 serves views without an effect colourmap and set 1 views with one, so switching an effect
// on and off leaves the plain faces in place.
fake_skybox_t fake_box[2];

// Uses the scaled size, so a 256x128 picture at equal scales gives 2.0 and counts as narrow, while
// 1024x128 gives 8.0 and counts as wide.
float SkyAspect(const image_c *sky)
{
    return (float(sky->actual_w) * sky->scale_x) / (float(sky->actual_h) * sky->scale_y);
}

// Deletes the faces this set built itself; a custom box's faces belong to
// the texture cache. Shared faces (S = N, W = E) go once.
void DeleteBuiltFaces(fake_skybox_t &box)
{
    for (int i = 0; i < SK_FACES; i++)
    {
        if (box.face[i] || box.tex[i] == 0)
            continue;
        const GLuint tex = box.tex[i];
        glDeleteTextures(1, &tex);
        // Clearing every slot with the same id, slot i included, keeps a shared texture from being
        // deleted again when the loop reaches its second slot.
        for (int j = i; j < SK_FACES; j++)
            if (!box.face[j] && box.tex[j] == tex)
                box.tex[j] = 0;
    }
    for (int i = 0; i < SK_FACES; i++)
    {
        box.tex[i] = 0;
        box.face[i] = nullptr;
    }
}

// The colour of a block pixel; black for depths without colour.
void BlockColour(const plib::image_data_c *block, const unsigned char *palette, int x, int y,
                 int *rgb)
{
    const unsigned char *p = block->pixels + (y * block->width + x) * block->bpp;
    if (block->bpp == 3 || block->bpp == 4)
    {
        rgb[0] = p[0];
        rgb[1] = p[1];
        rgb[2] = p[2];
    }
    else if (block->bpp == 1)
    {
        rgb[0] = palette[p[0] * 3];
        rgb[1] = palette[p[0] * 3 + 1];
        rgb[2] = palette[p[0] * 3 + 2];
    }
    else
        rgb[0] = rgb[1] = rgb[2] = 0;
}

// Blurs the centre of the top face, where the projection gathers the
// sky's top row into a point.
void BlurCentre(plib::image_data_c &img)
{
    SYS_ASSERT(img.bpp == 3);
    const int size = img.width;
    // The blur reads from a copy, since pixels already blurred would otherwise feed into their
    // neighbours.
    std::vector<unsigned char> copy(img.pixels, img.pixels + size * size * 3);

    for (int r = size / 4 + 1; r < 3 * size / 4; r++)
        for (int c = size / 4 + 1; c < 3 * size / 4; c++)
        {
            const int du = std::abs(c - size / 2) * 127 / size;
            const int dv = std::abs(r - size / 2) * 127 / size;
            // The window shrinks from the centre outwards. With size 256 the centre has k = 78, so
            // n = 4 and the outer ring weighs 78 % 16 = 14 against 16 inside. At the rim, 63
            // pixels out, k = 16 gives n = 1 and an outer weight of 0, so the pixel keeps its own
            // colour and the blur ends without a visible edge.
            const int k = 2 * (31 - std::max(du, dv)) + 16;
            const int n = k / 16;

            int total = 0, sum[3] = { 0, 0, 0 };
            for (int dy = -n; dy <= n; dy++)
                for (int dx = -n; dx <= n; dx++)
                {
                    const int wx = std::abs(dx) < n ? 16 : k % 16;
                    const int wy = std::abs(dy) < n ? 16 : k % 16;
                    const int weight = wx * wy;
                    const unsigned char *src = copy.data() + ((r + dy) * size + (c + dx)) * 3;
                    for (int ch = 0; ch < 3; ch++)
                        sum[ch] += weight * src[ch];
                    total += weight;
                }
            SYS_ASSERT(total > 0);
            unsigned char *dest = img.pixels + (r * size + c) * 3;
            for (int ch = 0; ch < 3; ch++)
                dest[ch] = (unsigned char)(sum[ch] / total);
        }
}

// The column of the sky picture, in sixteenths of a pixel, that a view
// direction across the horizon reads.
int SkyColumn(float dx, float dy, bool wide, int W)
{
    const angle_t yaw = R_PointToAngle(0, 0, dx, dy);
    // Both forms divide by 2^30. A wide sky runs from 0 to 1 over a full turn, a narrow one from 0
    // to 2, so it repeats after half a turn. At a yaw of 90 degrees and W = 256 that is pixel 64
    // for a wide sky and pixel 128 for a narrow one.
    const double tx = wide ? double(yaw >> 2) / 1073741824.0 : double(yaw >> 1) / 1073741824.0;
    return (64 * W + int(16.0 * W * tx)) % (16 * W);
}

// The row, in sixteenths of a pixel, that a view direction reads, by its
// distance from the vertical axis and its height.
int SkyRow(float across, float dz, int H)
{
    const angle_t elev = R_PointToAngle(0, 0, across, dz);
    // The subtraction relies on unsigned wrap: 45 degrees below the horizon, elev is 315 degrees
    // and zen comes out as 135.
    const angle_t zen = ANG90 - elev;
    // The factor makes base about 0.87 at the horizon, and it reaches 1 some 13.5 degrees below.
    // From there 2 - base runs back up the picture, so the lower part of the box mirrors the part
    // above instead of running out of rows.
    double base = double(zen) * 8.0984575e-10;
    if (base > 1)
        base = 2 - base;
    // The power spreads the rows unevenly. At the horizon w is about 0.735, so with H = 128 the
    // result is 542 sixteenths, a little under row 34; close to the zenith w nears 0 and the last
    // row is read.
    const double w = std::pow(base, 2.2);
    return (int((1.0 - w) * 16.0 * H) + 64 * H) % (16 * H);
}

GLuint BuildFace(const plib::image_data_c *block, int face, int size, bool wide,
                 const unsigned char *palette)
{
    plib::image_data_c img(size, size, 3);
    const int W = block->width, H = block->height;

    // A side's direction across depends on its column alone, so its column
    // of the picture is found once per column. Its rows repeat in its
    // mirrored columns, and a cap's in its mirrored and turned quarters,
    // wherever the distance from the vertical axis and the height repeat:
    // each is kept at its folded place with the pair it was worked out
    // for, and used again only for that same pair.
    const bool side = face != SK_T && face != SK_B;
    const int half = size / 2;
    const auto fold = [size, half](int i) { return i < half ? size - 1 - i : i; };
    struct row_s
    {
        uint64_t key;
        int value;
    };
    // The starting key is all ones, the bit pattern of a NaN pair, which no real direction
    // produces, so the first use of a place always works out its row.
    std::vector<row_s> rows(size_t(size - half) * (side ? size : size - half), { ~uint64_t(0), 0 });
    std::vector<int> side_columns;

    for (int r = 0; r < size; r++)
        for (int c = 0; c < size; c++)
        {
            // Samples at pixel centres. With size 256 the middle columns give u = -1/256 and
            // 1/256, never 0, so even on a cap no direction is exactly vertical and the yaw stays
            // defined.
            const float u = 2.0f * (float(c) + 0.5f) / float(size) - 1.0f;
            const float v = 2.0f * (float(r) + 0.5f) / float(size) - 1.0f;
            float dx, dy, dz;
            sky_detail::CalcSkyCoord(face, u, v, &dx, &dy, &dz);

            int X;
            // Row 0 fills side_columns in column order and later rows read it back, so r must stay
            // the outer loop.
            if (side && r > 0)
                X = side_columns[c];
            else
            {
                X = SkyColumn(dx, dy, wide, W);
                if (side)
                    side_columns.push_back(X);
            }

            const float across = std::sqrt(dx * dx + dy * dy);
            uint32_t across_bits, dz_bits;
            std::memcpy(&across_bits, &across, sizeof(across_bits));
            std::memcpy(&dz_bits, &dz, sizeof(dz_bits));
            const uint64_t key = (uint64_t(across_bits) << 32) | dz_bits;
            // Folding maps mirrored pixels to one index: with size 256, columns 0 and 255 both
            // give a = 127. On a cap, swapping a and b also joins the two halves of a quarter
            // across its diagonal.
            int a = fold(c) - half, b = side ? r : fold(r) - half;
            if (!side && a > b)
                std::swap(a, b);
            row_s &row = rows[size_t(a) * (side ? size : size - half) + b];
            if (row.key != key)
            {
                row.key = key;
                row.value = SkyRow(across, dz, H);
            }
            const int Y = row.value;

            const int px = X / 16, py = Y / 16, fx = X % 16, fy = Y % 16;
            // Columns wrap because the picture closes on itself around the horizon; rows stop at
            // the last one, as the two ends of the picture do not meet.
            const int px2 = (px + 1) % W;
            const int py2 = py == H - 1 ? py : py + 1;

            int c00[3], c10[3], c01[3], c11[3];
            BlockColour(block, palette, px, py, c00);
            BlockColour(block, palette, px2, py, c10);
            BlockColour(block, palette, px, py2, c01);
            BlockColour(block, palette, px2, py2, c11);

            unsigned char *dest = img.pixels + (r * size + c) * 3;
            for (int ch = 0; ch < 3; ch++)
                dest[ch] = (unsigned char)(((15 - fy) * ((15 - fx) * c00[ch] + fx * c10[ch]) +
                                            fy * ((15 - fx) * c01[ch] + fx * c11[ch])) /
                                           225);
        }

    if (face == SK_T)
        BlurCentre(img);
    // The clamp keeps filtering at a face's border from picking up the opposite border. The pixel
    // limit of 1 << 30 is far above a face's size, leaving the GL size limit as the one that
    // counts.
    return R_UploadTexture(&img, UPL_Smooth | UPL_Clamp, 1 << 30);
}

// The palette a built box is made with, 256 RGB triples; `lump_data` is
// set when a palette lump is held and must be released.
const unsigned char *SkyPalette(unsigned char *trans_pal, const void **lump_data)
{
    *lump_data = nullptr;
    if (ren_fx_colmap)
    {
        R_TranslatePalette(trans_pal, &playpal_data[0][0][0], ren_fx_colmap);
        return trans_pal;
    }
    // A palette lump too short to hold 256 colours is passed over.
    if (sky_image->source_palette >= 0 && W_LumpLength(sky_image->source_palette) >= 768)
    {
        *lump_data = W_CacheLumpNum2(sky_image->source_palette);
        return static_cast<const unsigned char *>(*lump_data);
    }
    return &playpal_data[0][0][0];
}

// The tangent of half the field of view: 90 degrees gives 1, and in split screen 60 degrees gives
// about 0.58. The limits of 5 and 175 keep the tangent positive and finite.
float FovSlope()
{
    float fov = std::min(175.0f, std::max(5.0f, r_fov.f));
    if (splitscreen_mode)
        fov = fov * 2.0f / 3.0f;
    return std::tan(fov * float(M_PI) / 360.0f);
}

// With GL lighting on and colour material off, glColor has no effect on lit surfaces, so the
// colour must go in as a material.
void SkyColour(float r, float g, float b)
{
    const GLfloat c[4] = { r, g, b, 1.0f };
    if (r_colormaterial.d != 0 || r_colorlighting.d == 0)
        glColor4fv(c);
    else
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

// Works in screen pixels with its own matrices, and restores both with the modelview left current.
void DrawSkyOriginal()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, SCREENWIDTH, 0, SCREENHEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    SkyColour(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, W_ImageCache(sky_image, false, ren_fx_colmap));

    const float k = FovSlope();
    const bool wide = SkyAspect(sky_image) >= WIDE_SKY_ASPECT;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 32; i++)
    {
        const int x = SCREENWIDTH * i / 32;
        // Equal steps across the screen are unequal steps in angle, so each of the 33 edges gets
        // its own arctangent; the left edge lies at a positive angle, the right at a negative one.
        const angle_t a = M_ATan(k * (1.0f - float(x) * 2.0f / float(SCREENWIDTH)));
        // Adding ANG180 keeps the unsigned angle from wrapping at the middle of the screen, which
        // would make the texture jump there. Together with 0x20000000 it comes to one whole turn,
        // 1024 steps after the shift, which is a whole number of pictures and vanishes when the
        // texture repeats.
        const angle_t u = ((viewangle >> 2) + ((a + ANG180) >> 2) + 0x20000000u) >> 20;
        const float s = wide ? float(u) / 1024.0f : float(u) / 256.0f;
        // The screen's height spans 1.5625 pictures: the upper 64 percent shows one whole picture
        // and the rest repeats its upper part, so the texture must be one that wraps.
        glTexCoord2f(s, -0.5625f);
        glVertex2i(x, 0);
        glTexCoord2f(s, 1.0f);
        glVertex2i(x, SCREENHEIGHT);
    }
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void DrawSkyBox()
{
    // At half the far clip distance the box corners lie at about 0.87 of it, so the far plane
    // never cuts them off.
    const float D = r_farclip.f / 2.0f;
    const int set = RGL_UpdateSkyBoxTextures();
    const fake_skybox_t &box = fake_box[set];

    const GLdouble n = r_nearclip.f, f = r_farclip.f;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-view_x_slope * n, view_x_slope * n, -view_y_slope * n, view_y_slope * n, n, f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // These two turns and no translation keep the box centred on the eye. At a view angle of 90
    // degrees and level pitch the second turn is zero and the north face lies straight ahead.
    glRotatef(270.0f - RGL_AngleToDegrees(viewvertangle), 1.0f, 0.0f, 0.0f);
    glRotatef(90.0f - RGL_AngleToDegrees(viewangle), 0.0f, 0.0f, 1.0f);

    float lo = 0, hi = 1;
    // GL_CLAMP mixes the border colour into the outermost half texel, so the coordinates are drawn
    // in by that much, 0.5/256 for a built face, to hide the seams.
    if (r_dumbclamp.d && box.face_size > 0)
    {
        lo = 0.5f / float(box.face_size);
        hi = 1.0f - lo;
    }
    SkyColour(ren_red_mul, ren_grn_mul, ren_blu_mul);

    struct face_quad_s
    {
        int face;
        float normal[3];
        float corner[4][3];
    };
    // Corners run bottom left, top left, top right, bottom right as seen from the eye, in step
    // with st. They must agree with CalcSkyCoord, where u = -1, v = -1 is the first corner, or
    // built faces would no longer meet at their edges.
    static const face_quad_s quads[SK_FACES] = {
        { SK_T, { 0, 0, -1 }, { { -1, 1, 1 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 } } },
        { SK_B, { 0, 0, 1 }, { { -1, -1, -1 }, { -1, 1, -1 }, { 1, 1, -1 }, { 1, -1, -1 } } },
        { SK_N, { 0, -1, 0 }, { { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } } },
        { SK_E, { -1, 0, 0 }, { { 1, 1, -1 }, { 1, 1, 1 }, { 1, -1, 1 }, { 1, -1, -1 } } },
        { SK_S, { 0, 1, 0 }, { { 1, -1, -1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } } },
        { SK_W, { 1, 0, 0 }, { { -1, -1, -1 }, { -1, -1, 1 }, { -1, 1, 1 }, { -1, 1, -1 } } },
    };
    const float st[4][2] = { { lo, lo }, { lo, hi }, { hi, hi }, { hi, lo } };
    for (const face_quad_s &q : quads)
    {
        glBindTexture(GL_TEXTURE_2D, box.tex[q.face]);
        glBegin(GL_QUADS);
        glNormal3fv(q.normal);
        for (int i = 0; i < 4; i++)
        {
            glTexCoord2fv(st[i]);
            glVertex3f(q.corner[i][0] * D, q.corner[i][1] * D, q.corner[i][2] * D);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
}  // namespace

// Gives the point on a cube of half-width 1, not a unit vector; u runs to the viewer's right and v
// upwards on the sides.
void sky_detail::CalcSkyCoord(int face, float u, float v, float *dx, float *dy, float *dz)
{
    switch (face)
    {
        case SK_N: *dx = u; *dy = 1; *dz = v; break;
        case SK_E: *dx = 1; *dy = -u; *dz = v; break;
        case SK_S: *dx = -u; *dy = -1; *dz = v; break;
        case SK_W: *dx = -1; *dy = u; *dz = v; break;
        case SK_T: *dx = u; *dy = -v; *dz = 1; break;
        case SK_B: *dx = u; *dy = v; *dz = -1; break;
        default: I_Error("CalcSkyCoord: INTERNAL ERROR (lost face)\n");
    }
}

void R_ComputeSkyHeights()
{
    // Each sky sector starts as a ring of one; joined rings share the
    // cluster number and height of the higher.
    std::vector<int> cluster(numsectors, 0), next(numsectors);
    std::vector<float> height(numsectors, 0);
    for (int i = 0; i < numsectors; i++)
    {
        sector_s *sec = &sectors[i];
        next[i] = i;
        if (sec->ceil.image != skyflatimage)
            continue;
        cluster[i] = i + 1;
        height[i] = sec->c_h;
        // A low sky is raised to 256 above its floor: floor 0 and ceiling 128 give 256. A ceiling
        // at or below its floor keeps its own height.
        if (sec->c_h < 30000 && sec->c_h > sec->f_h && sec->c_h < sec->f_h + 256)
            height[i] = sec->f_h + 256;
    }

    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        if (!ld->side[0] || !ld->side[1])
            continue;
        sector_s *sec1 = ld->backsector, *sec2 = ld->frontsector;
        SYS_ASSERT(sec1 && sec2);
        if (sec1 == sec2)
            continue;
        const int a = int(sec1 - sectors), b = int(sec2 - sectors);
        // Sectors already in one cluster must be skipped, because the swap of next below would
        // split their ring in two instead of joining two rings.
        if (!cluster[a] || !cluster[b] || cluster[a] == cluster[b])
            continue;

        // The front sector's cluster wins on equal heights.
        const int winner = height[a] > height[b] ? a : b;
        const int loser = winner == a ? b : a;
        const int new_cluster = cluster[winner];
        const float new_height = height[winner];
        int k = loser;
        do
        {
            cluster[k] = new_cluster;
            height[k] = new_height;
            k = next[k];
        } while (k != loser);
        // Swapping one link of each ring joins them into a single ring, so a later merge reaches
        // every member from whichever sector it starts at.
        std::swap(next[a], next[b]);
    }

    for (int i = 0; i < numsectors; i++)
        if (cluster[i])
            sectors[i].sky_h = height[i];
}

void RGL_BeginSky()
{
    // Cleared for each view, so a view that meets no sky surface skips the painting.
    need_to_draw_sky = false;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    SkyColour(1, 1, 1);
    glEdgeFlag(GL_TRUE);
}

void RGL_DrawSkyPlane(subsector_s *sub, float h)
{
    // Set before the r_dumbsky exit, since the sky still has to be painted when its surfaces are
    // not drawn.
    need_to_draw_sky = true;
    if (r_dumbsky.d)
        return;
    MIR_Height(h);
    glNormal3f(0, 0, h < viewz ? 1.0f : -1.0f);
    glBegin(GL_POLYGON);
    for (seg_s *seg = sub->segs; seg; seg = seg->sub_next)
    {
        float x = seg->v1->x, y = seg->v1->y;
        MIR_Coordinate(x, y);
        glVertex3f(x, y, h);
    }
    glEnd();
}

void RGL_DrawSkyWall(seg_s *seg, float h1, float h2)
{
    need_to_draw_sky = true;
    if (r_dumbsky.d)
        return;
    float x1 = seg->v1->x, y1 = seg->v1->y, x2 = seg->v2->x, y2 = seg->v2->y;
    MIR_Coordinate(x1, y1);
    MIR_Coordinate(x2, y2);
    MIR_Height(h1);
    MIR_Height(h2);
    // Taken from the coordinates after the mirrors, and lies to the right of the direction from v1
    // to v2.
    glNormal3f(y2 - y1, x1 - x2, 0);
    glBegin(GL_QUADS);
    glVertex3f(x1, y1, h1);
    glVertex3f(x1, y1, h2);
    glVertex3f(x2, y2, h2);
    glVertex3f(x2, y2, h1);
    glEnd();
}

void RGL_FinishSky()
{
    // Must come before the early return, or everything drawn after a view without sky would stay
    // invisible.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!need_to_draw_sky || !sky_image)
        return;

    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    if (level_flags.mlook || custom_sky_box)
    {
        // The box then shows just where something nearer is already in the depth buffer, which is
        // what the sky surfaces put there. With r_dumbsky there are no such surfaces, so the depth
        // test is left alone.
        if (!r_dumbsky.d)
            glDepthFunc(GL_GREATER);
        DrawSkyBox();
    }
    else
        DrawSkyOriginal();
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_TEXTURE_2D);
}

int RGL_UpdateSkyBoxTextures()
{
    const int set = ren_fx_colmap ? 1 : 0;
    fake_skybox_t &box = fake_box[set];
    if (!sky_image)
        return set;
    // An unchanged key costs no more than this comparison, which lets DrawSkyBox call here on each
    // draw.
    if (box.base_sky == sky_image && box.fx_colmap == ren_fx_colmap)
        return set;

    DeleteBuiltFaces(box);
    box.base_sky = sky_image;
    box.fx_colmap = ren_fx_colmap;

    char name[IMAGE_NAME_LIMIT + 8];
    std::snprintf(name, sizeof(name), "%s_%c", W_ImageGetName(sky_image), face_letters[0]);
    // The north face alone decides: ILF_Null lets its lookup come back empty, and then the box is
    // built from the flat picture.
    const image_c *north = W_ImageLookup(name, INS_Texture, ILF_Null);
    if (north)
    {
        custom_sky_box = true;
        box.face_size = north->total_w;
        box.face[SK_N] = north;
        for (int i = 1; i < SK_FACES; i++)
        {
            std::snprintf(name, sizeof(name), "%s_%c", W_ImageGetName(sky_image),
                          face_letters[i]);
            box.face[i] = W_ImageLookup(name, INS_Texture, 0);
        }
        for (int i = 0; i < SK_FACES; i++)
            box.tex[i] = W_ImageCache(box.face[i], false, ren_fx_colmap);
        return set;
    }

    box.face_size = 256;
    custom_sky_box = false;
    plib::image_data_c *block = ReadAsPlibBlock(sky_image);
    SYS_ASSERT(block);

    unsigned char trans_pal[256 * 3];
    const void *lump_data;
    const unsigned char *palette = SkyPalette(trans_pal, &lump_data);
    const bool wide = SkyAspect(sky_image) >= WIDE_SKY_ASPECT;

    for (int face : { SK_N, SK_E, SK_T, SK_B })
        box.tex[face] = BuildFace(block, face, box.face_size, wide, palette);
    if (wide)
    {
        box.tex[SK_S] = BuildFace(block, SK_S, box.face_size, wide, palette);
        box.tex[SK_W] = BuildFace(block, SK_W, box.face_size, wide, palette);
    }
    else
    {
        // A narrow picture repeats every half turn, so opposite sides are identical and two
        // textures serve four faces.
        box.tex[SK_S] = box.tex[SK_N];
        box.tex[SK_W] = box.tex[SK_E];
    }

    // The palette may point into this lump, so it can be released only after the last BuildFace.
    if (lump_data)
        W_DoneWithLump(lump_data);
    delete block;
    return set;
}

void DeleteSkyTextures()
{
    for (fake_skybox_t &box : fake_box)
    {
        DeleteBuiltFaces(box);
        // With the key cleared the next update cannot match, and it makes the faces again in the
        // new GL context.
        box.base_sky = nullptr;
        box.fx_colmap = nullptr;
    }
}

void RGL_PreCacheSky()
{
}
