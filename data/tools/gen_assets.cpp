// Makes every picture and sound of the resource WAD from code: the console
// font, the title and menu lettering, crosshairs, the light, fuzz and
// shadow maps, and the synthesised jetpack, crusher and dog sounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plib/image_data.h"
#include "plib/image_png.h"
#include "data/tools/glyphs_5x7.h"

namespace
{
using krag_glyphs::GlyphBit;

std::string out_dir;

// A small deterministic noise source, so every build makes the same bytes.
struct noise_c
{
    uint32_t state;
    explicit noise_c(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1).
    float Signed() { return (float)(Next() >> 8) / 8388608.0f - 1.0f; }
    float Unit() { return (float)(Next() >> 8) / 16777216.0f; }
};

struct rgba_s
{
    float r, g, b, a;
};

struct canvas_c
{
    int w, h;
    std::vector<rgba_s> px;
    canvas_c(int w, int h) : w(w), h(h), px((size_t)w * h, rgba_s{0, 0, 0, 0}) {}
    rgba_s &At(int x, int y) { return px[(size_t)y * w + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

bool SavePNG(const std::string &file, const canvas_c &c)
{
    // The block is bottom-up; the canvas is drawn from the top.
    plib::image_data_c img(c.w, c.h, 4);
    auto byte = [](float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    for (int y = 0; y < c.h; y++)
    {
        unsigned char *row = img.pixels + (size_t)(c.h - 1 - y) * c.w * 4;
        for (int x = 0; x < c.w; x++)
        {
            const rgba_s &p = c.px[(size_t)y * c.w + x];
            row[x * 4 + 0] = byte(p.r);
            row[x * 4 + 1] = byte(p.g);
            row[x * 4 + 2] = byte(p.b);
            row[x * 4 + 3] = byte(p.a);
        }
    }
    std::string path = out_dir + "/" + file;
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    // zlib's own default level, so the files stay as they were.
    bool ok = plib::PNG_Save(fp, &img, 6);
    return fclose(fp) == 0 && ok;
}

// The console font: a 16 x 16 grid of 16-pixel cells, white letters whose
// alpha is their shape, cell (c mod 16, c div 16) from the top left.
bool MakeConsoleFont()
{
    canvas_c c(256, 256);
    for (int ch = 32; ch < 127; ch++)
    {
        int cx = (ch % 16) * 16 + 3, cy = (ch / 16) * 16 + 1;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (GlyphBit(ch, col, row))
                    for (int dy = 0; dy < 2; dy++)
                        for (int dx = 0; dx < 2; dx++)
                            c.At(cx + col * 2 + dx, cy + row * 2 + dy) = {1, 1, 1, 1};
    }
    return SavePNG("CONFONT2.png", c);
}

// Lettering for titles: blocks of `scale` pixels shaded from a bright top to
// a dark bottom in the given hue, with a dark outline of `edge` pixels.
bool MakeTitle(const std::string &file, const std::string &text, int scale, int edge,
               rgba_s top, rgba_s bottom)
{
    int advance = 6 * scale;
    int w = (int)text.size() * advance - scale + 2 * edge, h = 7 * scale + 2 * edge;
    canvas_c c(w, h);
    auto filled = [&](int x, int y) {
        int gx = x - edge, gy = y - edge;
        if (gx < 0 || gy < 0)
            return false;
        size_t i = (size_t)(gx / advance);
        if (i >= text.size())
            return false;
        return GlyphBit((unsigned char)text[i], (gx % advance) / scale, gy / scale);
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            if (filled(x, y))
            {
                float t = (float)(y - edge) / (float)std::max(1, 7 * scale - 1);
                // A lighter rim on the upper left of each block gives depth.
                bool rim = !filled(x - 1, y) || !filled(x, y - 1);
                float lift = rim ? 0.25f : 0.0f;
                c.At(x, y) = {std::min(1.0f, top.r + (bottom.r - top.r) * t + lift),
                              std::min(1.0f, top.g + (bottom.g - top.g) * t + lift),
                              std::min(1.0f, top.b + (bottom.b - top.b) * t + lift), 1};
                continue;
            }
            bool near = false;
            for (int dy = -edge; dy <= edge && !near; dy++)
                for (int dx = -edge; dx <= edge && !near; dx++)
                    near = filled(x + dx, y + dy);
            if (near)
                c.At(x, y) = {0.08f, 0.02f, 0.02f, 1};
        }
    return SavePNG(file, c);
}

// A picture drawn by a coverage function over [-1, 1] squared, sampled 4 x 4
// per pixel for smooth edges; white with the coverage as alpha.
bool MakeShape(const std::string &file, int size, const std::function<bool(float, float)> &inside)
{
    canvas_c c(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
        {
            int hits = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                {
                    float u = ((float)x + (sx + 0.5f) / 4.0f) / (float)size * 2.0f - 1.0f;
                    float v = ((float)y + (sy + 0.5f) / 4.0f) / (float)size * 2.0f - 1.0f;
                    hits += inside(u, v) ? 1 : 0;
                }
            if (hits)
                c.At(x, y) = {1, 1, 1, (float)hits / 16.0f};
        }
    return SavePNG(file, c);
}

bool MakeCrosshairs()
{
    auto ring = [](float u, float v, float r, float t) {
        float d = std::sqrt(u * u + v * v);
        return std::fabs(d - r) < t;
    };
    auto bar = [](float a, float b, float from, float to, float t) {
        return std::fabs(b) < t && std::fabs(a) >= from && std::fabs(a) <= to;
    };
    const std::function<bool(float, float)> shapes[9] = {
        // 1: an open cross.
        [=](float u, float v) { return bar(u, v, 0.25f, 0.9f, 0.07f) || bar(v, u, 0.25f, 0.9f, 0.07f); },
        // 2: a dot.
        [](float u, float v) { return u * u + v * v < 0.04f; },
        // 3: a small closed cross.
        [=](float u, float v) { return bar(u, v, 0, 0.45f, 0.07f) || bar(v, u, 0, 0.45f, 0.07f); },
        // 4: a ring.
        [=](float u, float v) { return ring(u, v, 0.6f, 0.07f); },
        // 5: a ring round a dot.
        [=](float u, float v) { return ring(u, v, 0.7f, 0.07f) || u * u + v * v < 0.02f; },
        // 6: a diagonal cross.
        [=](float u, float v) {
            float a = (u + v) * 0.7071f, b = (u - v) * 0.7071f;
            return bar(a, b, 0.2f, 0.85f, 0.07f) || bar(b, a, 0.2f, 0.85f, 0.07f);
        },
        // 7: a chevron under a dot.
        [](float u, float v) {
            return (std::fabs(v - 0.15f - std::fabs(u) * 0.8f) < 0.08f && std::fabs(u) < 0.7f) ||
                   u * u + v * v < 0.012f;
        },
        // 8: four corner brackets.
        [](float u, float v) {
            float au = std::fabs(u), av = std::fabs(v);
            bool edge_x = au > 0.72f && au < 0.85f && av > 0.4f && av < 0.85f;
            bool edge_y = av > 0.72f && av < 0.85f && au > 0.4f && au < 0.85f;
            return edge_x || edge_y;
        },
        // 9: a cross through a ring.
        [=](float u, float v) {
            return ring(u, v, 0.5f, 0.06f) || bar(u, v, 0.3f, 0.95f, 0.06f) || bar(v, u, 0.3f, 0.95f, 0.06f);
        },
    };
    for (int i = 0; i < 9; i++)
        if (!MakeShape("CROSSHR" + std::to_string(i + 1) + ".png", 32, shapes[i]))
            return false;
    return true;
}

// The dynamic light's shape: white fading outwards as exp(-4 r^2), reaching
// zero at the edge so that no seam shows where the quad ends.
bool MakeLightMap()
{
    const int size = 128;
    canvas_c c(size, size);
    const float edge = std::exp(-4.0f);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
        {
            float u = ((float)x + 0.5f) / size * 2 - 1, v = ((float)y + 0.5f) / size * 2 - 1;
            float r2 = std::min(1.0f, u * u + v * v);
            float k = std::max(0.0f, (std::exp(-4.0f * r2) - edge) / (1 - edge));
            c.At(x, y) = {k, k, k, k};
        }
    return SavePNG("DLITEXPN.png", c);
}

// The fuzz texture: black speckles whose alpha is smoothed noise, tiling in
// both directions.
bool MakeFuzzMap()
{
    const int size = 256, cell = 4;
    noise_c rng(0xF022u);
    std::vector<float> grid((size / cell) * (size / cell));
    for (float &g : grid)
        g = rng.Unit();
    const int n = size / cell;
    canvas_c c(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
        {
            float fx = (float)x / cell, fy = (float)y / cell;
            int x0 = (int)fx % n, y0 = (int)fy % n, x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
            float tx = fx - std::floor(fx), ty = fy - std::floor(fy);
            float top = grid[y0 * n + x0] * (1 - tx) + grid[y0 * n + x1] * tx;
            float bot = grid[y1 * n + x0] * (1 - tx) + grid[y1 * n + x1] * tx;
            float a = top * (1 - ty) + bot * ty;
            a = 0.25f + 0.7f * a + 0.05f * rng.Signed();
            c.At(x, y) = {0, 0, 0, a};
        }
    return SavePNG("FUZZMAP8.png", c);
}

// The standard shadow under things: a dark ellipse, densest in the middle.
bool MakeShadow()
{
    const int w = 64, h = 32;
    canvas_c c(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            float u = ((float)x + 0.5f) / w * 2 - 1, v = ((float)y + 0.5f) / h * 2 - 1;
            float d = std::sqrt(u * u + v * v);
            float a = d >= 1 ? 0.0f : 0.7f * (1 - d * d);
            c.At(x, y) = {0, 0, 0, a};
        }
    return SavePNG("SHADOWST.png", c);
}

// The menu cursor: a red arrowhead, the second picture a brighter blink.
bool MakeCursors()
{
    for (int frame = 0; frame < 2; frame++)
    {
        const int size = 19;
        canvas_c c(size, size);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
            {
                float u = (float)x / (size - 1), v = std::fabs((float)y / (size - 1) * 2 - 1);
                if (u + v * 0.9f > 0.95f || u < 0.05f)
                    continue;
                bool rim = u + v * 0.9f > 0.8f || u < 0.15f;
                float k = frame ? 1.0f : 0.75f;
                c.At(x, y) = rim ? rgba_s{0.1f, 0.02f, 0.02f, 1} : rgba_s{k, k * 0.2f, k * 0.1f, 1};
            }
        if (!SavePNG(frame ? "M_SLCTR2.png" : "M_SLCTR1.png", c))
            return false;
    }
    return true;
}

// A lump made of the bytes as they are.
bool SaveBytes(const std::string &file, const std::vector<uint8_t> &bytes)
{
    std::string path = out_dir + "/" + file;
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return fclose(fp) == 0 && ok;
}

// ---- colour translation tables ----

// Palette translations for the colourmap definitions, 256 bytes each, over
// the base game's palette: its green range (112-127) recoloured for the
// player colours, its red range (176-191) for the text colours, and two
// flat fills for the power-up views. The order is the one colmap.qsl's
// START values count.
bool MakeTranslations()
{
    struct ramp_s
    {
        int from;    // first index of the 16 recoloured
        int to;      // first index they become
        int length;  // entries of the target range, stretched over 16
    };
    const ramp_s ramps[] = {
        {112, 112, 16},  // 0 identity
        {112, 96, 16},   // 1 player dark grey
        {112, 64, 16},   // 2 player brown
        {112, 32, 16},   // 3 player dull red
        {112, 80, 16},   // 4 player light grey
        {112, 176, 16},  // 5 player light red
        {112, 208, 16},  // 6 player orange
        {112, 16, 16},   // 7 player pink
        {176, 80, 16},   // 8 text white
        {176, 96, 16},   // 9 text grey
        {176, 112, 16},  // 10 text green
        {176, 64, 16},   // 11 text brown
        {176, 192, 16},  // 12 text blue
        {176, 160, 8},   // 13 text yellow
        {176, 208, 16},  // 14 text orange
        {176, 250, 4},   // 15 text purple
    };
    std::vector<uint8_t> out;
    for (const ramp_s &r : ramps)
        for (int i = 0; i < 256; i++)
        {
            int k = i - r.from;
            out.push_back((uint8_t)(k >= 0 && k < 16 ? r.to + k * r.length / 16 : i));
        }
    out.insert(out.end(), 256, 4);    // 16 all white
    out.insert(out.end(), 256, 112);  // 17 all green
    return SaveBytes("KRAGCOLM.lmp", out);
}

// ---- sounds ----

const int RATE = 11025;

// A base-game sound lump: format 3, the rate, the count, then unsigned
// 8-bit samples.
bool SaveSound(const std::string &file, const std::vector<float> &samples)
{
    std::vector<uint8_t> out = {3, 0, (uint8_t)(RATE & 0xFF), (uint8_t)(RATE >> 8)};
    uint32_t count = (uint32_t)samples.size();
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(count >> (8 * i)));
    for (float s : samples)
        out.push_back((uint8_t)std::lround(128.0f + std::clamp(s, -1.0f, 1.0f) * 127.0f));
    return SaveBytes(file, out);
}

// A one-pole low-pass filter whose cutoff may change every sample.
struct lowpass_c
{
    float y = 0;
    float Run(float x, float cutoff_hz)
    {
        float k = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff_hz / RATE);
        y += k * (x - y);
        return y;
    }
};

// Makes `seconds` of sound from a function of (time, fraction done).
std::vector<float> Render(float seconds, const std::function<float(float, float)> &fn)
{
    int n = (int)(seconds * RATE);
    std::vector<float> s(n);
    for (int i = 0; i < n; i++)
        s[i] = fn((float)i / RATE, (float)i / n);
    return s;
}

// Short fades at both ends keep a sound from clicking.
void Fade(std::vector<float> &s, float in_s, float out_s)
{
    int in = (int)(in_s * RATE), out = (int)(out_s * RATE);
    for (int i = 0; i < in && i < (int)s.size(); i++)
        s[i] *= (float)i / in;
    for (int i = 0; i < out && i < (int)s.size(); i++)
        s[s.size() - 1 - i] *= (float)i / out;
}

float Saw(float phase)
{
    return 2.0f * (phase - std::floor(phase)) - 1.0f;
}

bool MakeSounds()
{
    const float PI2 = 6.2831853f;

    // Idle hum: whole periods of 49 Hz and 98 Hz in 0.5 s, so it loops.
    noise_c n1(11);
    lowpass_c lp1;
    auto idle = Render(0.5f, [&](float t, float) {
        return 0.35f * std::sin(PI2 * 98 * t) + 0.25f * Saw(49 * t) + 0.15f * lp1.Run(n1.Signed(), 900);
    });

    noise_c n2(22);
    lowpass_c lp2;
    auto move = Render(0.5f, [&](float t, float) {
        return 0.25f * std::sin(PI2 * 98 * t) + 0.2f * Saw(49 * t) + 0.5f * lp2.Run(n2.Signed(), 1800);
    });

    // Thrust up: the roar brightens and the hum climbs an octave.
    noise_c n3(33);
    lowpass_c lp3;
    float ph3 = 0;
    auto rise = Render(0.6f, [&](float, float f) {
        ph3 += (70 + 70 * f) / RATE;
        return 0.3f * Saw(ph3) + 0.6f * lp3.Run(n3.Signed(), 600 + 2400 * f);
    });
    Fade(rise, 0.02f, 0.1f);

    noise_c n4(44);
    lowpass_c lp4;
    float ph4 = 0;
    auto down = Render(0.6f, [&](float, float f) {
        ph4 += (140 - 70 * f) / RATE;
        return 0.3f * Saw(ph4) + 0.5f * lp4.Run(n4.Signed(), 2400 - 1900 * f);
    });
    Fade(down, 0.02f, 0.1f);

    // Running dry: the jet coughs in uneven bursts.
    noise_c n5(55);
    lowpass_c lp5;
    float gate = 1;
    int left = 0;
    auto flow = Render(0.7f, [&](float t, float) {
        if (left-- <= 0)
        {
            gate = n5.Unit() < 0.55f ? 1.0f : 0.1f;
            left = 300 + (int)(n5.Unit() * 700);
        }
        return gate * (0.6f * lp5.Run(n5.Signed(), 1400) + 0.2f * Saw(60 * t));
    });
    Fade(flow, 0.01f, 0.05f);

    // Crusher: a grinding rumble with cracks that die away.
    noise_c n6(66);
    lowpass_c lp6, lp6b;
    auto crush = Render(0.8f, [&](float t, float f) {
        float env = std::exp(-3.0f * f);
        float crack = n6.Unit() < 0.004f ? 1.0f : 0.0f;
        return env * (0.5f * lp6.Run(n6.Signed(), 500) + 0.3f * Saw(38 * t)) +
               env * 0.8f * lp6b.Run(crack * 8.0f * n6.Signed(), 3000);
    });
    Fade(crush, 0.005f, 0.05f);

    if (!SaveSound("DSJPIDLE.lmp", idle) || !SaveSound("DSJPMOVE.lmp", move) ||
        !SaveSound("DSJPRISE.lmp", rise) || !SaveSound("DSJPDOWN.lmp", down) ||
        !SaveSound("DSJPFLOW.lmp", flow) || !SaveSound("DSCRUSH.lmp", crush))
        return false;

    // The dog: voiced barks and yelps from a pulse through a formant-like
    // low-pass, pitch sweeping as a bark does.
    auto voice = [&](uint32_t seed, float seconds, float f0, float f1, float cutoff, float breath) {
        noise_c n(seed);
        lowpass_c lp, lpn;
        float ph = 0;
        auto s = Render(seconds, [&](float, float f) {
            ph += (f0 + (f1 - f0) * f) / RATE;
            float pulse = (ph - std::floor(ph)) < 0.3f ? 1.0f : -0.4f;
            float env = std::sin(3.14159265f * std::min(1.0f, f * 1.2f));
            return env * (0.7f * lp.Run(pulse, cutoff) + breath * lpn.Run(n.Signed(), 2500));
        });
        Fade(s, 0.005f, 0.03f);
        return s;
    };
    auto join = [](std::vector<float> a, const std::vector<float> &b, float gap) {
        a.insert(a.end(), (size_t)(gap * RATE), 0.0f);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto growl = voice(71, 0.7f, 95, 80, 700, 0.4f);
    auto bark = join(voice(72, 0.14f, 420, 260, 1600, 0.3f), voice(73, 0.12f, 400, 250, 1500, 0.3f), 0.08f);
    auto pant = join(voice(74, 0.12f, 150, 140, 500, 0.8f), voice(75, 0.12f, 150, 140, 500, 0.8f), 0.1f);
    auto yelp = voice(76, 0.25f, 700, 900, 2200, 0.2f);
    auto die = voice(77, 0.7f, 750, 250, 1800, 0.3f);
    return SaveSound("DSDGSIT.lmp", growl) && SaveSound("DSDGATK.lmp", bark) &&
           SaveSound("DSDGACT.lmp", pant) && SaveSound("DSDGPAIN.lmp", yelp) &&
           SaveSound("DSDGDTH.lmp", die);
}
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    const rgba_s red_top = {1.0f, 0.35f, 0.2f, 1}, red_bottom = {0.45f, 0.0f, 0.0f, 1};
    bool ok = MakeConsoleFont() && MakeCrosshairs() && MakeLightMap() && MakeFuzzMap() &&
              MakeShadow() && MakeCursors() && MakeTranslations() &&
              // The main title is drawn at (94, 2): at this size it ends inside the
              // 320-wide screen and above the first entry at y 64.
              MakeTitle("M_VORN.png", "KRAG2", 7, 3, red_top, red_bottom) &&
              MakeTitle("M_MSETTL.png", "MOUSE", 3, 1, red_top, red_bottom) &&
              MakeTitle("M_SFXOPT.png", "SOUND", 3, 1, red_top, red_bottom) &&
              MakeTitle("M_GAMEPL.png", "GAMEPLAY", 3, 1, red_top, red_bottom) &&
              MakeTitle("M_CONTRL.png", "CONTROLS", 3, 1, red_top, red_bottom) && MakeSounds();
    if (!ok)
    {
        fprintf(stderr, "gen_assets: cannot write into %s\n", out_dir.c_str());
        return 1;
    }
    return 0;
}
