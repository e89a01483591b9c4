// The hq2x scaler: per pixel, the pattern of which neighbours differ from
// it picks one of 256 rules, and each rule mixes the pixel with chosen
// neighbours into the four output pixels that replace it.
#include "plib/image_hq2x.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace plib
{
namespace Hq2x
{
// Doubles a palette-index picture in both directions and smooths it where different colours meet.
// Setup must run first, because it fills two shared tables, the colours to mix and the values to
// compare, which the later steps read by palette index. Convert hands each source row to
// ConvertLine, which uses Diff to build an 8-bit pattern per pixel, looks up four rules for it and
// lets ApplyMix write one output pixel per rule. Running Setup again with another palette changes
// the later conversions. Opaque output passes through a row buffer, since mixing writes four bytes
// a pixel.
uint32_t PixelRGB[256];
// Both tables start zeroed, so until Setup has run no two indices differ and every output byte
// comes out 0.
uint32_t PixelYUV[256];

// Thresholds of the comparison; V is looser by one than the published
// algorithm's 6, which suits the base game's palette.
static const int THRESHOLD_Y = 48;
// A difference equal to the threshold still counts as the same colour. U and V are held at half
// scale (see Setup), so 7 here is a larger step in real colour than 7 at full scale would be.
static const int THRESHOLD_U = 7;
static const int THRESHOLD_V = 7;

// Reads 768 bytes of palette and overwrites all 256 entries of both tables, so nothing of an
// earlier palette remains.
void Setup(const unsigned char *palette, int trans_pixel)
{
    for (int i = 0; i < 256; i++)
    {
        int r = palette[i * 3 + 0];
        int g = palette[i * 3 + 1];
        int b = palette[i * 3 + 2];

        if (i == trans_pixel)
        {
            // Transparent black, and a comparison value whose alpha sets
            // it apart from every opaque colour.
            PixelRGB[i] = 0;
            // Opaque black also gets Y 0, U 128 and V 128, so the zero top byte is all that keeps
            // the transparent index from matching it in Diff.
            PixelYUV[i] = 0x00008080;
            continue;
        }

        // The weights add up to 256, so white gives exactly 255 and Y fits its byte. Pure red
        // gives 77 * 255 >> 8 = 76.
        int y = (77 * r + 150 * g + 29 * b) >> 8;
        // The sum can be negative, and the shift then rounds down: pure red gives -9690 >> 9 =
        // -19, so U is 109. Shifting by 9 rather than 8 halves the chroma. U stays within 72 ..
        // 183 and V within 49 .. 206, so neither can spill into the next byte when packed.
        int u = ((111 * b - 38 * r - 74 * g) >> 9) + 128;
        int v = ((157 * r - 132 * g - 26 * b) >> 9) + 128;

        // LerpColor's byte_shift table depends on this layout, and Diff on the one below; change
        // them together. Pure red packs to 0xFFFF0000 here and to 0xFF4C6DCE in the comparison
        // table.
        PixelRGB[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        PixelYUV[i] = 0xFF000000u | (y << 16) | (u << 8) | v;
    }
}

// Compares by closeness, not identity, so the relation is symmetric but does not chain: p may
// match q and q match r while p and r differ. Both arguments index 256-entry tables and must be
// below 256.
bool Diff(unsigned int p, unsigned int q)
{
    uint32_t a = PixelYUV[p];
    uint32_t b = PixelYUV[q];

    // Alpha is either 0 or 255, so a transparent and an opaque pixel differ whatever their colours
    // are.
    if ((a >> 24) != (b >> 24))
        return true;
    // The casts to int come before the subtraction because an unsigned difference would wrap
    // instead of going negative. Y values 100 and 148 match; 100 and 149 do not.
    if (abs((int)((a >> 16) & 0xFF) - (int)((b >> 16) & 0xFF)) > THRESHOLD_Y)
        return true;
    if (abs((int)((a >> 8) & 0xFF) - (int)((b >> 8) & 0xFF)) > THRESHOLD_U)
        return true;
    // Reached only when alpha, Y and U have all matched, so V alone decides here.
    return abs((int)(a & 0xFF) - (int)(b & 0xFF)) > THRESHOLD_V;
}

// Writes R G B A of (w1 c1 + w2 c2 + w3 c3) >> shift, byte by byte.
static void LerpColor(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3,
                      int w1, int w2, int w3, int shift)
{
    // Takes red, green, blue and alpha out of the packed colour in that order. Going through
    // shifts makes the output byte order the same on any machine, which copying the 32-bit word
    // would not.
    static const int byte_shift[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; i++)
    {
        int s = byte_shift[i];
        // The weights must add up to 1 << shift; then three equal inputs come back unchanged and
        // the result fits a byte. The largest sum is 16 * 255 = 4080, and the shift drops the
        // fraction. Alpha is mixed like a colour, so edges beside transparent pixels become partly
        // transparent.
        out[i] = (w1 * ((c1 >> s) & 0xFF) + w2 * ((c2 >> s) & 0xFF) +
                  w3 * ((c3 >> s) & 0xFF)) >> shift;
    }
}

// Copies the colour unmixed, but still through LerpColor so that the bytes are reordered. The zero
// colours have weight 0 and add nothing.
static void Interp0(unsigned char *out, uint32_t c1)
{
    LerpColor(out, c1, 0, 0, 1, 0, 0, 0);
}

// Three parts to one: 200 with 100 gives 700 >> 2 = 175. An opaque pixel mixed with a transparent
// one gets alpha 765 >> 2 = 191, and its colour drops by a quarter as well, because transparent is
// stored as black.
static void Interp1(unsigned char *out, uint32_t c1, uint32_t c2)
{
    LerpColor(out, c1, c2, 0, 3, 1, 0, 2);
}

// Half the first colour and a quarter of each other: 200 with two neighbours of 40 gives 480 >> 2
// = 120.
static void Interp2(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3)
{
    LerpColor(out, c1, c2, c3, 2, 1, 1, 2);
}

// Parts of 5, 2 and 1, so swapping the last two colours changes the result. M60 and M61 differ
// only in that order.
static void Interp6(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3)
{
    LerpColor(out, c1, c2, c3, 5, 2, 1, 3);
}

// Parts of 6, 1 and 1, a lighter touch than Interp2: 200 with two neighbours of 40 gives 1280 >> 3
// = 160.
static void Interp7(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3)
{
    LerpColor(out, c1, c2, c3, 6, 1, 1, 3);
}

// Parts of 2, 3 and 3, the one mix where the neighbours outweigh the pixel: 200 with two
// neighbours of 40 gives 640 >> 3 = 80. The table uses it only where the compared pair match, to
// cut a corner off the pixel.
static void Interp9(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3)
{
    LerpColor(out, c1, c2, c3, 2, 3, 3, 3);
}

// Parts of 14, 1 and 1, the faintest blend: 200 with two neighbours of 40 gives 2880 >> 4 = 180.
static void Interp10(unsigned char *out, uint32_t c1, uint32_t c2, uint32_t c3)
{
    LerpColor(out, c1, c2, c3, 14, 1, 1, 4);
}

// The mixes an output pixel can take, named as in the published table.
// Each is read in its quadrant's own frame (see quadrant_frames): "corner"
// is the diagonal neighbour the output pixel touches, "a" and "b" the two
// edge neighbours beside it, in the order clockwise rotation keeps.
enum mix_e : unsigned char
{
    M0,   // the pixel itself
    M10,  // Interp1(w5, corner)
    M11,  // Interp1(w5, a)
    M12,  // Interp1(w5, b)
    M20,  // Interp2(w5, a, b)
    M21,  // Interp2(w5, corner, b)
    M22,  // Interp2(w5, corner, a)
    // The double share goes to b. For the top left output pixel that means 5 parts w5, 2 parts w2
    // and 1 part w4.
    M60,  // Interp6(w5, b, a)
    M61,  // Interp6(w5, a, b)
    M70,  // Interp7(w5, a, b)
    M90,  // Interp9(w5, a, b)
    M100  // Interp10(w5, a, b)
};

// The pair of edge neighbours (by their w number) a rule may compare.
enum cond_e : unsigned char
{
    // The values index cond_pairs, so both lists must keep the same order, with this one first.
    ALWAYS,
    D42,
    D26,
    D68,
    D84
};

// The first pair is a filler: ConvertLine tests for ALWAYS before it looks here.
static const int cond_pairs[5][2] = {{5, 5}, {4, 2}, {2, 6}, {6, 8}, {8, 4}};

// The choice for one output pixel. A matching pair of edge neighbours suggests a line running
// diagonally past the pixel, and the rule then blends towards it.
struct rule_s
{
    // Names absolute neighbours, not ones in the quadrant's frame, and may name a pair from
    // another corner. In pattern 19 the top left rule depends on w2 and w6, which meet at the top
    // right.
    cond_e cond;
    // Taken when there is no condition or the pair differs.
    mix_e when_diff;
    // The mix for a matching pair.
    mix_e otherwise;
};

// The rules for all four output pixels of one neighbourhood.
struct pattern_s
{
    // In the order e00, e01, e10, e11, which quadrant_frames and the dest array in ConvertLine
    // share. This is reading order, not the clockwise order in which the frames turn.
    rule_s quadrant[4];
};

// A rule without a condition. Both mixes are set to the same one, so the result would not depend
// on which field is read.
static constexpr rule_s F(mix_e m)
{
    return rule_s{ALWAYS, m, m};
}

// A conditional rule; the mix for a differing pair comes first, as in the struct.
static constexpr rule_s C(cond_e c, mix_e when_diff, mix_e otherwise)
{
    return rule_s{c, when_diff, otherwise};
}

// Corner, a and b of the quadrants e00, e01, e10, e11: each frame is the
// previous one turned a quarter clockwise (e00, e01, e11, e10).
static const int quadrant_frames[4][3] =
{
    {1, 4, 2},
    {3, 2, 6},
    {7, 8, 4},
    {9, 6, 8}
};

// Indexed by the pattern: bit 0 w1, 1 w2, 2 w3, 3 w4, 4 w6, 5 w7, 6 w8,
// 7 w9 set when that neighbour differs from w5. The rules of e00, e01,
// e10, e11; the table is symmetric under the square's rotations and
// mirrorings.
static const pattern_s patterns[256] =
{
    /*   0 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*   1 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*   2 */ {{F(M22), F(M21), F(M20), F(M20)}},
    /*   3 */ {{F(M11), F(M21), F(M20), F(M20)}},
    /*   4 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*   5 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*   6 */ {{F(M22), F(M12), F(M20), F(M20)}},
    /*   7 */ {{F(M11), F(M12), F(M20), F(M20)}},
    /*   8 */ {{F(M21), F(M20), F(M22), F(M20)}},
    /*   9 */ {{F(M12), F(M20), F(M22), F(M20)}},
    /*  10 */ {{C(D42, M10, M20), F(M21), F(M22), F(M20)}},
    /*  11 */ {{C(D42, M0, M20), F(M21), F(M22), F(M20)}},
    /*  12 */ {{F(M21), F(M20), F(M22), F(M20)}},
    /*  13 */ {{F(M12), F(M20), F(M22), F(M20)}},
    /*  14 */ {{C(D42, M10, M90), C(D42, M12, M61), F(M22), F(M20)}},
    /*  15 */ {{C(D42, M0, M90), C(D42, M12, M61), F(M22), F(M20)}},
    /*  16 */ {{F(M20), F(M22), F(M20), F(M21)}},
    /*  17 */ {{F(M20), F(M22), F(M20), F(M21)}},
    /*  18 */ {{F(M22), C(D26, M10, M20), F(M20), F(M21)}},
    /*  19 */ {{C(D26, M11, M60), C(D26, M10, M90), F(M20), F(M21)}},
    /*  20 */ {{F(M20), F(M11), F(M20), F(M21)}},
    /*  21 */ {{F(M20), F(M11), F(M20), F(M21)}},
    /*  22 */ {{F(M22), C(D26, M0, M20), F(M20), F(M21)}},
    /*  23 */ {{C(D26, M11, M60), C(D26, M0, M90), F(M20), F(M21)}},
    /*  24 */ {{F(M21), F(M22), F(M22), F(M21)}},
    /*  25 */ {{F(M12), F(M22), F(M22), F(M21)}},
    /*  26 */ {{C(D42, M0, M20), C(D26, M0, M20), F(M22), F(M21)}},
    /*  27 */ {{C(D42, M0, M20), F(M10), F(M22), F(M21)}},
    /*  28 */ {{F(M21), F(M11), F(M22), F(M21)}},
    /*  29 */ {{F(M12), F(M11), F(M22), F(M21)}},
    /*  30 */ {{F(M10), C(D26, M0, M20), F(M22), F(M21)}},
    /*  31 */ {{C(D42, M0, M20), C(D26, M0, M20), F(M22), F(M21)}},
    /*  32 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*  33 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*  34 */ {{F(M22), F(M21), F(M20), F(M20)}},
    /*  35 */ {{F(M11), F(M21), F(M20), F(M20)}},
    /*  36 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*  37 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /*  38 */ {{F(M22), F(M12), F(M20), F(M20)}},
    /*  39 */ {{F(M11), F(M12), F(M20), F(M20)}},
    /*  40 */ {{F(M21), F(M20), F(M11), F(M20)}},
    /*  41 */ {{F(M12), F(M20), F(M11), F(M20)}},
    /*  42 */ {{C(D42, M10, M90), F(M21), C(D42, M11, M60), F(M20)}},
    /*  43 */ {{C(D42, M0, M90), F(M21), C(D42, M11, M60), F(M20)}},
    /*  44 */ {{F(M21), F(M20), F(M11), F(M20)}},
    /*  45 */ {{F(M12), F(M20), F(M11), F(M20)}},
    /*  46 */ {{C(D42, M10, M70), F(M12), F(M11), F(M20)}},
    /*  47 */ {{C(D42, M0, M100), F(M12), F(M11), F(M20)}},
    /*  48 */ {{F(M20), F(M22), F(M20), F(M21)}},
    /*  49 */ {{F(M20), F(M22), F(M20), F(M21)}},
    /*  50 */ {{F(M22), C(D26, M10, M20), F(M20), F(M21)}},
    /*  51 */ {{C(D26, M11, M60), C(D26, M10, M90), F(M20), F(M21)}},
    /*  52 */ {{F(M20), F(M11), F(M20), F(M21)}},
    /*  53 */ {{F(M20), F(M11), F(M20), F(M21)}},
    /*  54 */ {{F(M22), C(D26, M0, M20), F(M20), F(M21)}},
    /*  55 */ {{C(D26, M11, M60), C(D26, M0, M90), F(M20), F(M21)}},
    /*  56 */ {{F(M21), F(M22), F(M11), F(M21)}},
    /*  57 */ {{F(M12), F(M22), F(M11), F(M21)}},
    /*  58 */ {{C(D42, M10, M70), C(D26, M10, M70), F(M11), F(M21)}},
    /*  59 */ {{C(D42, M0, M20), C(D26, M10, M70), F(M11), F(M21)}},
    /*  60 */ {{F(M21), F(M11), F(M11), F(M21)}},
    /*  61 */ {{F(M12), F(M11), F(M11), F(M21)}},
    /*  62 */ {{F(M10), C(D26, M0, M20), F(M11), F(M21)}},
    /*  63 */ {{C(D42, M0, M100), C(D26, M0, M20), F(M11), F(M21)}},
    /*  64 */ {{F(M20), F(M20), F(M21), F(M22)}},
    /*  65 */ {{F(M20), F(M20), F(M21), F(M22)}},
    /*  66 */ {{F(M22), F(M21), F(M21), F(M22)}},
    /*  67 */ {{F(M11), F(M21), F(M21), F(M22)}},
    /*  68 */ {{F(M20), F(M20), F(M21), F(M22)}},
    /*  69 */ {{F(M20), F(M20), F(M21), F(M22)}},
    /*  70 */ {{F(M22), F(M12), F(M21), F(M22)}},
    /*  71 */ {{F(M11), F(M12), F(M21), F(M22)}},
    /*  72 */ {{F(M21), F(M20), C(D84, M10, M20), F(M22)}},
    /*  73 */ {{C(D84, M12, M61), F(M20), C(D84, M10, M90), F(M22)}},
    /*  74 */ {{C(D42, M0, M20), F(M21), C(D84, M0, M20), F(M22)}},
    /*  75 */ {{C(D42, M0, M20), F(M21), F(M10), F(M22)}},
    /*  76 */ {{F(M21), F(M20), C(D84, M10, M20), F(M22)}},
    /*  77 */ {{C(D84, M12, M61), F(M20), C(D84, M10, M90), F(M22)}},
    /*  78 */ {{C(D42, M10, M70), F(M12), C(D84, M10, M70), F(M22)}},
    /*  79 */ {{C(D42, M0, M20), F(M12), C(D84, M10, M70), F(M22)}},
    /*  80 */ {{F(M20), F(M22), F(M21), C(D68, M10, M20)}},
    /*  81 */ {{F(M20), F(M22), F(M21), C(D68, M10, M20)}},
    /*  82 */ {{F(M22), C(D26, M0, M20), F(M21), C(D68, M0, M20)}},
    /*  83 */ {{F(M11), C(D26, M10, M70), F(M21), C(D68, M10, M70)}},
    /*  84 */ {{F(M20), C(D68, M11, M60), F(M21), C(D68, M10, M90)}},
    /*  85 */ {{F(M20), C(D68, M11, M60), F(M21), C(D68, M10, M90)}},
    /*  86 */ {{F(M22), C(D26, M0, M20), F(M21), F(M10)}},
    /*  87 */ {{F(M11), C(D26, M0, M20), F(M21), C(D68, M10, M70)}},
    /*  88 */ {{F(M21), F(M22), C(D84, M0, M20), C(D68, M0, M20)}},
    /*  89 */ {{F(M12), F(M22), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  90 */ {{C(D42, M10, M70), C(D26, M10, M70), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  91 */ {{C(D42, M0, M20), C(D26, M10, M70), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  92 */ {{F(M21), F(M11), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  93 */ {{F(M12), F(M11), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  94 */ {{C(D42, M10, M70), C(D26, M0, M20), C(D84, M10, M70), C(D68, M10, M70)}},
    /*  95 */ {{C(D42, M0, M20), C(D26, M0, M20), F(M10), F(M10)}},
    /*  96 */ {{F(M20), F(M20), F(M12), F(M22)}},
    /*  97 */ {{F(M20), F(M20), F(M12), F(M22)}},
    /*  98 */ {{F(M22), F(M21), F(M12), F(M22)}},
    /*  99 */ {{F(M11), F(M21), F(M12), F(M22)}},
    /* 100 */ {{F(M20), F(M20), F(M12), F(M22)}},
    /* 101 */ {{F(M20), F(M20), F(M12), F(M22)}},
    /* 102 */ {{F(M22), F(M12), F(M12), F(M22)}},
    /* 103 */ {{F(M11), F(M12), F(M12), F(M22)}},
    /* 104 */ {{F(M21), F(M20), C(D84, M0, M20), F(M22)}},
    /* 105 */ {{C(D84, M12, M61), F(M20), C(D84, M0, M90), F(M22)}},
    /* 106 */ {{F(M10), F(M21), C(D84, M0, M20), F(M22)}},
    /* 107 */ {{C(D42, M0, M20), F(M21), C(D84, M0, M20), F(M22)}},
    /* 108 */ {{F(M21), F(M20), C(D84, M0, M20), F(M22)}},
    /* 109 */ {{C(D84, M12, M61), F(M20), C(D84, M0, M90), F(M22)}},
    /* 110 */ {{F(M10), F(M12), C(D84, M0, M20), F(M22)}},
    /* 111 */ {{C(D42, M0, M100), F(M12), C(D84, M0, M20), F(M22)}},
    /* 112 */ {{F(M20), F(M22), C(D68, M12, M61), C(D68, M10, M90)}},
    /* 113 */ {{F(M20), F(M22), C(D68, M12, M61), C(D68, M10, M90)}},
    /* 114 */ {{F(M22), C(D26, M10, M70), F(M12), C(D68, M10, M70)}},
    /* 115 */ {{F(M11), C(D26, M10, M70), F(M12), C(D68, M10, M70)}},
    /* 116 */ {{F(M20), F(M11), F(M12), C(D68, M10, M70)}},
    /* 117 */ {{F(M20), F(M11), F(M12), C(D68, M10, M70)}},
    /* 118 */ {{F(M22), C(D26, M0, M20), F(M12), F(M10)}},
    /* 119 */ {{C(D26, M11, M60), C(D26, M0, M90), F(M12), F(M10)}},
    /* 120 */ {{F(M21), F(M22), C(D84, M0, M20), F(M10)}},
    /* 121 */ {{F(M12), F(M22), C(D84, M0, M20), C(D68, M10, M70)}},
    /* 122 */ {{C(D42, M10, M70), C(D26, M10, M70), C(D84, M0, M20), C(D68, M10, M70)}},
    /* 123 */ {{C(D42, M0, M20), F(M10), C(D84, M0, M20), F(M10)}},
    /* 124 */ {{F(M21), F(M11), C(D84, M0, M20), F(M10)}},
    /* 125 */ {{C(D84, M12, M61), F(M11), C(D84, M0, M90), F(M10)}},
    /* 126 */ {{F(M10), C(D26, M0, M20), C(D84, M0, M20), F(M10)}},
    /* 127 */ {{C(D42, M0, M100), C(D26, M0, M20), C(D84, M0, M20), F(M10)}},
    /* 128 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 129 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 130 */ {{F(M22), F(M21), F(M20), F(M20)}},
    /* 131 */ {{F(M11), F(M21), F(M20), F(M20)}},
    /* 132 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 133 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 134 */ {{F(M22), F(M12), F(M20), F(M20)}},
    /* 135 */ {{F(M11), F(M12), F(M20), F(M20)}},
    /* 136 */ {{F(M21), F(M20), F(M22), F(M20)}},
    /* 137 */ {{F(M12), F(M20), F(M22), F(M20)}},
    /* 138 */ {{C(D42, M10, M20), F(M21), F(M22), F(M20)}},
    /* 139 */ {{C(D42, M0, M20), F(M21), F(M22), F(M20)}},
    /* 140 */ {{F(M21), F(M20), F(M22), F(M20)}},
    /* 141 */ {{F(M12), F(M20), F(M22), F(M20)}},
    /* 142 */ {{C(D42, M10, M90), C(D42, M12, M61), F(M22), F(M20)}},
    /* 143 */ {{C(D42, M0, M90), C(D42, M12, M61), F(M22), F(M20)}},
    /* 144 */ {{F(M20), F(M22), F(M20), F(M12)}},
    /* 145 */ {{F(M20), F(M22), F(M20), F(M12)}},
    /* 146 */ {{F(M22), C(D26, M10, M90), F(M20), C(D26, M12, M61)}},
    /* 147 */ {{F(M11), C(D26, M10, M70), F(M20), F(M12)}},
    /* 148 */ {{F(M20), F(M11), F(M20), F(M12)}},
    /* 149 */ {{F(M20), F(M11), F(M20), F(M12)}},
    /* 150 */ {{F(M22), C(D26, M0, M90), F(M20), C(D26, M12, M61)}},
    /* 151 */ {{F(M11), C(D26, M0, M100), F(M20), F(M12)}},
    /* 152 */ {{F(M21), F(M22), F(M22), F(M12)}},
    /* 153 */ {{F(M12), F(M22), F(M22), F(M12)}},
    /* 154 */ {{C(D42, M10, M70), C(D26, M10, M70), F(M22), F(M12)}},
    /* 155 */ {{C(D42, M0, M20), F(M10), F(M22), F(M12)}},
    /* 156 */ {{F(M21), F(M11), F(M22), F(M12)}},
    /* 157 */ {{F(M12), F(M11), F(M22), F(M12)}},
    /* 158 */ {{C(D42, M10, M70), C(D26, M0, M20), F(M22), F(M12)}},
    /* 159 */ {{C(D42, M0, M20), C(D26, M0, M100), F(M22), F(M12)}},
    /* 160 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 161 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 162 */ {{F(M22), F(M21), F(M20), F(M20)}},
    /* 163 */ {{F(M11), F(M21), F(M20), F(M20)}},
    /* 164 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 165 */ {{F(M20), F(M20), F(M20), F(M20)}},
    /* 166 */ {{F(M22), F(M12), F(M20), F(M20)}},
    /* 167 */ {{F(M11), F(M12), F(M20), F(M20)}},
    /* 168 */ {{F(M21), F(M20), F(M11), F(M20)}},
    /* 169 */ {{F(M12), F(M20), F(M11), F(M20)}},
    /* 170 */ {{C(D42, M10, M90), F(M21), C(D42, M11, M60), F(M20)}},
    /* 171 */ {{C(D42, M0, M90), F(M21), C(D42, M11, M60), F(M20)}},
    /* 172 */ {{F(M21), F(M20), F(M11), F(M20)}},
    /* 173 */ {{F(M12), F(M20), F(M11), F(M20)}},
    /* 174 */ {{C(D42, M10, M70), F(M12), F(M11), F(M20)}},
    /* 175 */ {{C(D42, M0, M100), F(M12), F(M11), F(M20)}},
    /* 176 */ {{F(M20), F(M22), F(M20), F(M12)}},
    /* 177 */ {{F(M20), F(M22), F(M20), F(M12)}},
    /* 178 */ {{F(M22), C(D26, M10, M90), F(M20), C(D26, M12, M61)}},
    /* 179 */ {{F(M11), C(D26, M10, M70), F(M20), F(M12)}},
    /* 180 */ {{F(M20), F(M11), F(M20), F(M12)}},
    /* 181 */ {{F(M20), F(M11), F(M20), F(M12)}},
    /* 182 */ {{F(M22), C(D26, M0, M90), F(M20), C(D26, M12, M61)}},
    /* 183 */ {{F(M11), C(D26, M0, M100), F(M20), F(M12)}},
    /* 184 */ {{F(M21), F(M22), F(M11), F(M12)}},
    /* 185 */ {{F(M12), F(M22), F(M11), F(M12)}},
    /* 186 */ {{C(D42, M10, M70), C(D26, M10, M70), F(M11), F(M12)}},
    /* 187 */ {{C(D42, M0, M90), F(M10), C(D42, M11, M60), F(M12)}},
    /* 188 */ {{F(M21), F(M11), F(M11), F(M12)}},
    /* 189 */ {{F(M12), F(M11), F(M11), F(M12)}},
    /* 190 */ {{F(M10), C(D26, M0, M90), F(M11), C(D26, M12, M61)}},
    /* 191 */ {{C(D42, M0, M100), C(D26, M0, M100), F(M11), F(M12)}},
    /* 192 */ {{F(M20), F(M20), F(M21), F(M11)}},
    /* 193 */ {{F(M20), F(M20), F(M21), F(M11)}},
    /* 194 */ {{F(M22), F(M21), F(M21), F(M11)}},
    /* 195 */ {{F(M11), F(M21), F(M21), F(M11)}},
    /* 196 */ {{F(M20), F(M20), F(M21), F(M11)}},
    /* 197 */ {{F(M20), F(M20), F(M21), F(M11)}},
    /* 198 */ {{F(M22), F(M12), F(M21), F(M11)}},
    /* 199 */ {{F(M11), F(M12), F(M21), F(M11)}},
    /* 200 */ {{F(M21), F(M20), C(D84, M10, M90), C(D84, M11, M60)}},
    /* 201 */ {{F(M12), F(M20), C(D84, M10, M70), F(M11)}},
    /* 202 */ {{C(D42, M10, M70), F(M21), C(D84, M10, M70), F(M11)}},
    /* 203 */ {{C(D42, M0, M20), F(M21), F(M10), F(M11)}},
    /* 204 */ {{F(M21), F(M20), C(D84, M10, M90), C(D84, M11, M60)}},
    /* 205 */ {{F(M12), F(M20), C(D84, M10, M70), F(M11)}},
    /* 206 */ {{C(D42, M10, M70), F(M12), C(D84, M10, M70), F(M11)}},
    /* 207 */ {{C(D42, M0, M90), C(D42, M12, M61), F(M10), F(M11)}},
    /* 208 */ {{F(M20), F(M22), F(M21), C(D68, M0, M20)}},
    /* 209 */ {{F(M20), F(M22), F(M21), C(D68, M0, M20)}},
    /* 210 */ {{F(M22), F(M10), F(M21), C(D68, M0, M20)}},
    /* 211 */ {{F(M11), F(M10), F(M21), C(D68, M0, M20)}},
    /* 212 */ {{F(M20), C(D68, M11, M60), F(M21), C(D68, M0, M90)}},
    /* 213 */ {{F(M20), C(D68, M11, M60), F(M21), C(D68, M0, M90)}},
    /* 214 */ {{F(M22), C(D26, M0, M20), F(M21), C(D68, M0, M20)}},
    /* 215 */ {{F(M11), C(D26, M0, M100), F(M21), C(D68, M0, M20)}},
    /* 216 */ {{F(M21), F(M22), F(M10), C(D68, M0, M20)}},
    /* 217 */ {{F(M12), F(M22), F(M10), C(D68, M0, M20)}},
    /* 218 */ {{C(D42, M10, M70), C(D26, M10, M70), C(D84, M10, M70), C(D68, M0, M20)}},
    /* 219 */ {{C(D42, M0, M20), F(M10), F(M10), C(D68, M0, M20)}},
    /* 220 */ {{F(M21), F(M11), C(D84, M10, M70), C(D68, M0, M20)}},
    /* 221 */ {{F(M12), C(D68, M11, M60), F(M10), C(D68, M0, M90)}},
    /* 222 */ {{F(M10), C(D26, M0, M20), F(M10), C(D68, M0, M20)}},
    /* 223 */ {{C(D42, M0, M20), C(D26, M0, M100), F(M10), C(D68, M0, M20)}},
    /* 224 */ {{F(M20), F(M20), F(M12), F(M11)}},
    /* 225 */ {{F(M20), F(M20), F(M12), F(M11)}},
    /* 226 */ {{F(M22), F(M21), F(M12), F(M11)}},
    /* 227 */ {{F(M11), F(M21), F(M12), F(M11)}},
    /* 228 */ {{F(M20), F(M20), F(M12), F(M11)}},
    /* 229 */ {{F(M20), F(M20), F(M12), F(M11)}},
    /* 230 */ {{F(M22), F(M12), F(M12), F(M11)}},
    /* 231 */ {{F(M11), F(M12), F(M12), F(M11)}},
    /* 232 */ {{F(M21), F(M20), C(D84, M0, M90), C(D84, M11, M60)}},
    /* 233 */ {{F(M12), F(M20), C(D84, M0, M100), F(M11)}},
    /* 234 */ {{C(D42, M10, M70), F(M21), C(D84, M0, M20), F(M11)}},
    /* 235 */ {{C(D42, M0, M20), F(M21), C(D84, M0, M100), F(M11)}},
    /* 236 */ {{F(M21), F(M20), C(D84, M0, M90), C(D84, M11, M60)}},
    /* 237 */ {{F(M12), F(M20), C(D84, M0, M100), F(M11)}},
    /* 238 */ {{F(M10), F(M12), C(D84, M0, M90), C(D84, M11, M60)}},
    /* 239 */ {{C(D42, M0, M100), F(M12), C(D84, M0, M100), F(M11)}},
    /* 240 */ {{F(M20), F(M22), C(D68, M12, M61), C(D68, M0, M90)}},
    /* 241 */ {{F(M20), F(M22), C(D68, M12, M61), C(D68, M0, M90)}},
    /* 242 */ {{F(M22), C(D26, M10, M70), F(M12), C(D68, M0, M20)}},
    /* 243 */ {{F(M11), F(M10), C(D68, M12, M61), C(D68, M0, M90)}},
    /* 244 */ {{F(M20), F(M11), F(M12), C(D68, M0, M100)}},
    /* 245 */ {{F(M20), F(M11), F(M12), C(D68, M0, M100)}},
    /* 246 */ {{F(M22), C(D26, M0, M20), F(M12), C(D68, M0, M100)}},
    /* 247 */ {{F(M11), C(D26, M0, M100), F(M12), C(D68, M0, M100)}},
    /* 248 */ {{F(M21), F(M22), C(D84, M0, M20), C(D68, M0, M20)}},
    /* 249 */ {{F(M12), F(M22), C(D84, M0, M100), C(D68, M0, M20)}},
    /* 250 */ {{F(M10), F(M10), C(D84, M0, M20), C(D68, M0, M20)}},
    /* 251 */ {{C(D42, M0, M20), F(M10), C(D84, M0, M100), C(D68, M0, M20)}},
    /* 252 */ {{F(M21), F(M11), C(D84, M0, M20), C(D68, M0, M100)}},
    /* 253 */ {{F(M12), F(M11), C(D84, M0, M100), C(D68, M0, M100)}},
    /* 254 */ {{F(M10), C(D26, M0, M20), C(D84, M0, M20), C(D68, M0, M100)}},
    /* 255 */ {{C(D42, M0, M100), C(D26, M0, M100), C(D84, M0, M100), C(D68, M0, M100)}},
};

// Writes four bytes to out. The frame turns corner, a and b into real neighbour numbers, which
// lets one set of mixes serve all four quadrants. For the bottom right, frame {9, 6, 8} makes M12
// blend w5 with w8.
static void ApplyMix(unsigned char *out, mix_e mix, const uint32_t *c, const int *frame)
{
    uint32_t w5 = c[5];
    uint32_t corner = c[frame[0]];
    uint32_t a = c[frame[1]];
    uint32_t b = c[frame[2]];

    switch (mix)
    {
    case M0: Interp0(out, w5); break;
    case M10: Interp1(out, w5, corner); break;
    case M11: Interp1(out, w5, a); break;
    case M12: Interp1(out, w5, b); break;
    case M20: Interp2(out, w5, a, b); break;
    case M21: Interp2(out, w5, corner, b); break;
    case M22: Interp2(out, w5, corner, a); break;
    // The swapped arguments here are deliberate: Interp6 gives its second colour twice the weight
    // of its third.
    case M60: Interp6(out, w5, b, a); break;
    case M61: Interp6(out, w5, a, b); break;
    case M70: Interp7(out, w5, a, b); break;
    case M90: Interp9(out, w5, a, b); break;
    case M100: Interp10(out, w5, a, b); break;
    }
}

// Needs one byte per pixel and rows exactly w bytes apart, because the rows above and below are
// found by stepping w from src_row. So src_row must point into the whole picture, not at a lone
// copy of a row. Writes 16 * w bytes to out; y and h serve only to detect the borders.
void ConvertLine(int y, int w, int h, bool flip, unsigned char *out,
                 const unsigned char *src_row)
{
    // At the borders the missing row or column repeats the pixel's own.
    const unsigned char *above = (y > 0) ? src_row - w : src_row;
    // In a picture one row high both tests fail, and all three rows are the same.
    const unsigned char *below = (y < h - 1) ? src_row + w : src_row;

    unsigned char *upper = out;
    // One output row is 2 * w pixels of four bytes, hence 8 * w.
    unsigned char *lower = out + 8 * w;
    if (flip)
    {
        // Mirroring must also reverse the two rows made from one source row, not only the order of
        // the source rows; otherwise every pair would stand upside down.
        upper = out + 8 * w;
        lower = out;
    }

    // w[1] .. w[9] as palette indices, w[0] unused.
    unsigned int n[10];
    // The mixes' colours, numbered like n. Entry 0 of both arrays is never set and must not be
    // read.
    uint32_t c[10];

    for (int x = 0; x < w; x++)
    {
        // Repeating the pixel's own column at an edge means w4 or w6 equals w5 there, so the
        // border itself never counts as a colour change.
        int left = (x > 0) ? x - 1 : x;
        int right = (x < w - 1) ? x + 1 : x;

        n[1] = above[left]; n[2] = above[x]; n[3] = above[right];
        n[4] = src_row[left]; n[5] = src_row[x]; n[6] = src_row[right];
        n[7] = below[left]; n[8] = below[x]; n[9] = below[right];

        // Bit k stands for entry k. The centre, 5, is left out, so w6 lands on bit 4. The order
        // must agree with the index of the patterns table.
        static const int pattern_order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
        int pattern = 0;
        for (int k = 0; k < 8; k++)
            if (Diff(n[5], n[pattern_order[k]]))
                pattern |= 1 << k;

        // Looked up once here because the four quadrants share these colours.
        for (int k = 1; k <= 9; k++)
            c[k] = PixelRGB[n[k]];

        // Each source pixel covers 8 bytes in both output rows, two pixels of four bytes. The
        // order is that of pattern_s::quadrant, and a flip changes only where upper and lower
        // point.
        unsigned char *dest[4] =
        {
            upper + 8 * x, upper + 8 * x + 4,
            lower + 8 * x, lower + 8 * x + 4
        };

        // Example: if only the left column differs, bits 0, 3 and 5 give 1 + 8 + 32 = 41. Its left
        // rules are M12 and M11, which mix w5 with w2 and with w8, and its right ones use w2, w6
        // and w8. Nothing is taken from the left column, so the vertical edge stays sharp.
        const pattern_s &choice = patterns[pattern];
        for (int q = 0; q < 4; q++)
        {
            const rule_s &rule = choice.quadrant[q];
            mix_e mix = rule.when_diff;
            // Example: when only w2 and w4 differ from w5, the pattern is 2 + 8 = 10. If those two
            // also differ from each other, the top left pixel takes M10 and leans on w1; if they
            // match, it takes M20 and blends towards both, rounding the corner.
            if (rule.cond != ALWAYS &&
                !Diff(n[cond_pairs[rule.cond][0]], n[cond_pairs[rule.cond][1]]))
                mix = rule.otherwise;
            ApplyMix(dest[q], mix, c, quadrant_frames[q]);
        }
    }
}

// Here w is the width of one output row, so 2 * w covers both rows. It reads 8 * w bytes and
// writes 6 * w.
void StripAlpha(unsigned char *out, const unsigned char *in, int w)
{
    for (int i = 0; i < 2 * w; i++, in += 4, out += 3)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

// Expects a palette-index picture, since ConvertLine reads one byte per pixel. The caller owns the
// returned block. Setting solid only drops the alpha byte and does not alter the mixing, so
// colours next to a transparent index still come out darkened towards black.
image_data_c *Convert(const image_data_c *img, bool solid, bool flip)
{
    // The full block is scaled, padding included, because width is also the distance between rows
    // that ConvertLine relies on.
    int w = img->width;
    int h = img->height;

    image_data_c *result = new image_data_c(w * 2, h * 2, solid ? 3 : 4);
    int out_row = result->width * result->bpp;

    // Holds the two RGBA rows of one source row: 2 rows * 2 * w pixels * 4 bytes = 16 * w. It is
    // allocated once and overwritten for each row, and stays empty when the result keeps its
    // alpha.
    std::vector<unsigned char> temp;
    if (solid)
        temp.resize(16 * w);

    for (int y = 0; y < h; y++)
    {
        const unsigned char *src = img->pixels + y * w * img->bpp;
        // With three rows and a flip, source row 0 goes to t = 2, output rows 4 and 5. ConvertLine
        // then puts its upper half in row 5, the last one.
        int t = flip ? (h - 1 - y) : y;
        unsigned char *dest = result->pixels + 2 * t * out_row;

        if (solid)
        {
            // ConvertLine cannot write straight to dest here: its rows are 8 * w bytes long, while
            // those of a three-byte result are 6 * w.
            ConvertLine(y, w, h, flip, temp.data(), src);
            // Passes the doubled width, so 4 * w pixels are packed into 12 * w bytes, exactly two
            // rows of the result.
            StripAlpha(dest, temp.data(), 2 * w);
        }
        else
        {
            // With four bytes a pixel, the two rows ConvertLine writes already have the result's
            // layout.
            ConvertLine(y, w, h, flip, dest, src);
        }
    }
    return result;
}
}
}
