// Makes the built-in pictures of the start-up progress screen and of the
// splash screen: grey-scale lettering drawn from our own 5x7 glyphs,
// smoothed by supersampling, with a bevelled face and a drop shadow,
// written as a C++ source of run-length-packed luminance bytes (pairs of
// count and value, a zero count ending each picture; the progress screen's
// rows bottom first, as glDrawPixels reads them, the splash logo's top
// first, as its texture takes them). Also the splash screen's stencil: the
// program's name in four block letters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/tools/glyphs_5x7.h"

namespace
{
struct line_s
{
    std::string text;
    float cell;  // pixels per glyph cell
};

// A picture of w x h pixels holding lines of lettering, centred, top first,
// `gap` pixels apart.
struct picture_s
{
    const char *symbol;
    int w, h;
    float gap;
    std::vector<line_s> lines;
    bool top_first;
};

const picture_s pictures[] = {
    { "logo_data", 124, 30, 0, { { "KRAG2", 4.0f } }, false },
    { "init_data", 216, 27, 0, { { "Initialising", 2.9f } }, false },
    { "nodix_data", 100, 36, 4, { { "NODIX", 3.0f }, { "GL NODES", 1.2f } }, false },
    { "build_data", 264, 19, 0, { { "Building GL nodes", 2.2f } }, false },
    { "splash_logo_data", 256, 32, 0, { { "KRAG2 ENGINE", 3.4f } }, true },
};

// The splash stencil's letters, three cells wide and five high, top row
// first. '#' is a hole the stars shine through, '.' solid black; a digit
// is a black cell with one corner cut away toward the hole it names, as
// on a keypad (1 lower left, 3 lower right, 7 upper left, 9 upper right),
// and 2 and 8 cut deeper toward the lower and the upper right.
const char *const block_letters[4][5] = {
    { "#.3", "#8.", "##.", "#2.", "#.1" },  // K
    { "##1", "#.#", "##7", "#9.", "#.1" },  // R
    { "3#1", "#.#", "###", "#.#", "#.#" },  // A
    { "3##", "#..", "#3#", "#.#", "9##" },  // G
};

// Seven rows of 17 cells, top row first: a black band, the five letter
// rows, a deeper black band under them for the logo. Across: a margin,
// then each letter's three columns with a gap column between letters.
std::vector<std::string> Stencil()
{
    std::vector<std::string> rows(7, std::string(17, '.'));
    for (int letter = 0; letter < 4; letter++)
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 3; c++)
                rows[1 + r][1 + letter * 4 + c] = block_letters[letter][r][c];
    return rows;
}

// How much of the pixel square at (px, py), its samples moved by `shift`
// pixels, the line's glyph cells cover; the line starts at (ox, oy).
float Coverage(const line_s &line, float ox, float oy, int px, int py, float shift)
{
    const int samples = 4;
    int hits = 0;
    for (int sy = 0; sy < samples; sy++)
        for (int sx = 0; sx < samples; sx++)
        {
            float x = ((float)px + (sx + 0.5f) / samples - shift - ox) / line.cell;
            float y = ((float)py + (sy + 0.5f) / samples - shift - oy) / line.cell;
            if (x < 0 || y < 0)
                continue;
            int gx = (int)x, gy = (int)y;
            size_t ch = (size_t)(gx / 6);
            if (ch >= line.text.size())
                continue;
            if (krag_glyphs::GlyphBit((unsigned char)line.text[ch], gx % 6, gy))
                hits++;
        }
    return (float)hits / (float)(samples * samples);
}

// The picture's luminance bytes, bottom row first.
std::vector<unsigned char> Draw(const picture_s &pic)
{
    std::vector<float> lum((size_t)pic.w * pic.h, 0.0f);

    float total_h = pic.gap * (float)(pic.lines.size() - 1);
    for (const line_s &line : pic.lines)
        total_h += 7 * line.cell;
    float oy = ((float)pic.h - total_h) / 2.0f;

    for (const line_s &line : pic.lines)
    {
        float line_w = ((float)line.text.size() * 6 - 1) * line.cell;
        float ox = ((float)pic.w - line_w) / 2.0f;
        float top = oy, bottom = oy + 7 * line.cell;
        float drop = std::max(1.0f, line.cell * 0.3f);
        float light = std::max(0.75f, line.cell * 0.2f);
        for (int y = 0; y < pic.h; y++)
            for (int x = 0; x < pic.w; x++)
            {
                float face = Coverage(line, ox, oy, x, y, 0);
                float shadow = Coverage(line, ox, oy, x, y, drop);
                float lit = Coverage(line, ox, oy, x, y, -light);
                // A bright top fading to a darker bottom; the upper left
                // edges catch the light.
                float t = std::clamp(((float)y + 0.5f - top) / (bottom - top), 0.0f, 1.0f);
                float shade = 225.0f - 105.0f * t;
                float value = face * shade + face * (1.0f - lit) * 30.0f;
                value = std::max(value, shadow * (1.0f - face) * 64.0f);
                float &out = lum[(size_t)y * pic.w + x];
                out = std::max(out, value);
            }
        oy += 7 * line.cell + pic.gap;
    }

    std::vector<unsigned char> pixels;
    pixels.reserve(lum.size());
    for (int row = 0; row < pic.h; row++)
        for (int x = 0; x < pic.w; x++)
        {
            int y = pic.top_first ? row : pic.h - 1 - row;
            float v = std::clamp(lum[(size_t)y * pic.w + x], 0.0f, 255.0f);
            pixels.push_back((unsigned char)std::lround(v));
        }
    return pixels;
}

// Pairs of (count 1..255, value), then (0, 0).
std::vector<unsigned char> Pack(const std::vector<unsigned char> &pixels)
{
    std::vector<unsigned char> packed;
    for (size_t i = 0; i < pixels.size();)
    {
        size_t run = 1;
        while (i + run < pixels.size() && run < 255 && pixels[i + run] == pixels[i])
            run++;
        packed.push_back((unsigned char)run);
        packed.push_back(pixels[i]);
        i += run;
    }
    packed.push_back(0);
    packed.push_back(0);
    return packed;
}

bool Write(FILE *fp)
{
    fprintf(fp, "// The start-up and splash screens' built-in pictures, made by gen_logos.\n");
    for (const picture_s &pic : pictures)
    {
        std::vector<unsigned char> packed = Pack(Draw(pic));
        fprintf(fp, "\n// %d x %d\nextern const unsigned char %s[] = {", pic.w, pic.h, pic.symbol);
        for (size_t i = 0; i < packed.size(); i++)
            fprintf(fp, "%s%u,", (i % 16) ? " " : "\n    ", packed[i]);
        fprintf(fp, "\n};\n");
    }
    fprintf(fp, "\n// The splash stencil, top row first.\nextern const char splash_stencil[7][18] = {\n");
    for (const std::string &row : Stencil())
        fprintf(fp, "    \"%s\",\n", row.c_str());
    fprintf(fp, "};\n");
    return !ferror(fp);
}
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: gen_logos OUTPUT.cpp\n");
        return 1;
    }
    FILE *fp = fopen(argv[1], "w");
    if (!fp)
    {
        fprintf(stderr, "gen_logos: cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = Write(fp);
    if (fclose(fp) != 0 || !ok)
    {
        fprintf(stderr, "gen_logos: failed writing %s\n", argv[1]);
        return 1;
    }
    return 0;
}
