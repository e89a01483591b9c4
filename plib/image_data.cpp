// Image blocks: allocation and the in-place operations (shrinking, growing,
// whitening, alpha handling, mirroring, average hue) on their pixels.
#include "plib/image_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "plib/report.h"

namespace plib
{
// The pixels start uninitialised and the used area starts as the whole block; a caller whose
// picture is smaller sets used_w and used_h afterwards.
image_data_c::image_data_c(int w, int h, int b)
    : width(w), height(h), bpp(b), used_w(w), used_h(h)
{
    // The sizes are taken as stored, so a caller that passed something
    // beyond 16 bits gets the block its fields describe.
    pixels = new unsigned char[(size_t)width * height * bpp];
}

image_data_c::~image_data_c()
{
    delete[] pixels;
}

void image_data_c::Clear(unsigned char value)
{
    memset(pixels, value, (size_t)width * height * bpp);
}

// The channel weights 38, 64 and 26 add up to 128, and the brightest channel gets another 128, so
// a grey pixel keeps its value. For (200, 100, 50) the sum is 15300 + 25600 = 40900, which gives
// 159. A fourth byte is left alone.
void image_data_c::Whiten()
{
    PLIB_ASSERT(bpp >= 3);

    int count = width * height;
    for (int i = 0; i < count; i++)
    {
        unsigned char *p = pixels + i * bpp;
        int m = std::max(p[0], std::max(p[1], p[2]));
        int grey = (38 * p[0] + 64 * p[1] + 26 * p[2] + 128 * m) >> 8;
        p[0] = p[1] = p[2] = grey;
    }
}

// Flips the used area top to bottom by swapping rows from both ends through a one-row buffer. The
// padding stays put, and so does the middle row of an odd height.
void image_data_c::Invert()
{
    int line = used_w * bpp;
    std::vector<unsigned char> temp(line);

    for (int i = 0; i < used_h / 2; i++)
    {
        unsigned char *a = PixelAt(0, i);
        unsigned char *b = PixelAt(0, used_h - 1 - i);
        memcpy(temp.data(), a, line);
        memcpy(a, b, line);
        memcpy(b, temp.data(), line);
    }
}

// The used area scales with the block, never below one pixel.
void image_data_c::FinishShrink(int new_w, int new_h)
{
    // Both scalings need the old width and height, so those fields change last. A 256-wide block
    // with 100 used columns shrunk to 64 keeps 25; shrunk to 1 it would get 0 without the lower
    // bound.
    used_w = std::max(1, new_w * used_w / width);
    used_h = std::max(1, new_h * used_h / height);
    width = new_w;
    height = new_h;
}

// Calls reduce(dest, src) for every destination pixel of a whole-factor
// shrink, src pointing at the first pixel of its source block. Destination
// pixels come before (or at) their source block in the array, so writing in
// order never clobbers data still to be read.
template <typename reduce_f>
static void ShrinkBlocks(image_data_c *img, int new_w, int new_h, reduce_f reduce)
{
    int step_x = img->width / new_w;
    int step_y = img->height / new_h;
    int bpp = img->bpp;

    for (int dy = 0; dy < new_h; dy++)
        for (int dx = 0; dx < new_w; dx++)
            reduce(img->pixels + (dy * new_w + dx) * bpp,
                   img->pixels + (dy * step_y * img->width + dx * step_x) * bpp,
                   step_x, step_y);
}

void image_data_c::Shrink(int new_w, int new_h)
{
    PLIB_ASSERT(new_w <= width && new_h <= height);

    int channels = (bpp == 3) ? 3 : 4;
    // The stride of the source rows is that of the old width, which stays in force until
    // FinishShrink runs after the last block.
    int row = width * bpp;
    ShrinkBlocks(this, new_w, new_h,
                 [&](unsigned char *dest, const unsigned char *src, int step_x, int step_y) {
        if (bpp == 1)
        {
            // Palette indices cannot be averaged.
            dest[0] = src[0];
            return;
        }

        // The sums are complete before dest is written, because the first destination pixel is
        // also the first pixel of its own source block.
        int sum[4] = {0, 0, 0, 0};
        for (int y = 0; y < step_y; y++)
            for (int x = 0; x < step_x; x++)
                for (int c = 0; c < channels; c++)
                    sum[c] += src[y * row + x * bpp + c];
        for (int c = 0; c < channels; c++)
            dest[c] = sum[c] / (step_x * step_y);
    });

    FinishShrink(new_w, new_h);
}

void image_data_c::ShrinkMasked(int new_w, int new_h)
{
    if (bpp != 4)
    {
        Shrink(new_w, new_h);
        return;
    }

    PLIB_ASSERT(new_w <= width && new_h <= height);

    int row = width * 4;
    ShrinkBlocks(this, new_w, new_h,
                 [&](unsigned char *dest, const unsigned char *src, int step_x, int step_y) {
        // Colour is weighted by alpha, so transparent pixels lend no
        // colour to their neighbours.
        int a = 0, r = 0, g = 0, b = 0;
        for (int y = 0; y < step_y; y++)
            for (int x = 0; x < step_x; x++)
            {
                const unsigned char *p = src + y * row + x * 4;
                a += p[3];
                r += p[0] * p[3];
                g += p[1] * p[3];
                b += p[2] * p[3];
            }

        // A fully transparent block has no weight to divide by and becomes transparent black.
        if (a == 0)
        {
            dest[0] = dest[1] = dest[2] = dest[3] = 0;
            return;
        }
        // Opaque red beside one transparent green pixel gives r = 255 * 255 / 255 = 255 and green
        // 0, so the red stays pure; only alpha is averaged over the area, 255 / 2 = 127.
        dest[0] = r / a;
        dest[1] = g / a;
        dest[2] = b / a;
        dest[3] = a / (step_x * step_y);
    });

    FinishShrink(new_w, new_h);
}

void image_data_c::Grow(int new_w, int new_h)
{
    PLIB_ASSERT(new_w >= width && new_h >= height);

    unsigned char *grown = new unsigned char[(size_t)new_w * new_h * bpp];

    // Nearest-pixel enlargement: going from width 2 to 4 reads columns 0, 0, 1, 1. PixelAt must
    // still see the old size and pixels here, so the fields and the buffer are replaced only after
    // the loop.
    for (int y = 0; y < new_h; y++)
        for (int x = 0; x < new_w; x++)
            memcpy(grown + ((size_t)y * new_w + x) * bpp,
                   PixelAt(x * width / new_w, y * height / new_h), bpp);

    delete[] pixels;
    pixels = grown;

    used_w = new_w * used_w / width;
    used_h = new_h * used_h / height;
    width = new_w;
    height = new_h;
}

// Blends the picture onto black and packs it to three bytes per pixel in place: 200 at alpha 128
// becomes 100. The write position advances by 3 and the read position by 4, so unread pixels are
// never overwritten. The buffer keeps its allocated size.
void image_data_c::RemoveAlpha()
{
    if (bpp != 4)
        return;

    int count = width * height;
    unsigned char *dest = pixels;
    for (int i = 0; i < count; i++, dest += 3)
    {
        const unsigned char *src = pixels + i * 4;
        int a = src[3];
        // Read all four bytes before writing: dest may overlap src.
        unsigned char r = src[0] * a / 255;
        unsigned char g = src[1] * a / 255;
        unsigned char b = src[2] * a / 255;
        dest[0] = r;
        dest[1] = g;
        dest[2] = b;
    }
    bpp = 3;
}

// The threshold itself counts as opaque, so a threshold of 0 makes every pixel opaque.
void image_data_c::ThresholdAlpha(unsigned char threshold)
{
    if (bpp != 4)
        return;

    int count = width * height;
    for (int i = 0; i < count; i++)
    {
        unsigned char &a = pixels[i * 4 + 3];
        a = (a >= threshold) ? 255 : 0;
    }
}

void image_data_c::CopyPixel(int sx, int sy, int dx, int dy)
{
    memcpy(PixelAt(dx, dy), PixelAt(sx, sy), bpp);
}

void image_data_c::FourWaySymmetry()
{
    // Rounding up takes the middle column and row of an odd size into the source quadrant: width 5
    // reads columns 0 to 2.
    int hw = (width + 1) / 2;
    int hh = (height + 1) / 2;

    for (int y = 0; y < hh; y++)
        for (int x = 0; x < hw; x++)
        {
            CopyPixel(x, y, width - 1 - x, y);
            CopyPixel(x, y, x, height - 1 - y);
            CopyPixel(x, y, width - 1 - x, height - 1 - y);
        }
}

void image_data_c::EightWaySymmetry()
{
    PLIB_ASSERT(width == height);

    // Mirrors the top left quadrant's half above the diagonal onto the half below. This must come
    // first, since FourWaySymmetry then spreads the finished quadrant over the block.
    int half = (width + 1) / 2;
    for (int y = 0; y < half; y++)
        for (int x = y + 1; x < half; x++)
            CopyPixel(x, y, y, x);

    FourWaySymmetry();
}

void image_data_c::AverageHue(unsigned char *colour, unsigned char *lightness) const
{
    PLIB_ASSERT(used_w * used_h <= 2048 * 2048);

    long long sum_r = 0, sum_g = 0, sum_b = 0;
    long long weight = 0;
    long long light = 0;

    for (int y = 0; y < used_h; y++)
        for (int x = 0; x < used_w; x++)
        {
            const unsigned char *p = PixelAt(x, y);
            int m = std::max(p[0], std::max(p[1], p[2]));

            // Lightness is gathered before black pixels are skipped, so they darken it without
            // affecting the hue. Alpha 255 gives 256 * m >> 9, the same as m >> 1 for pixels
            // without alpha.
            if (bpp == 4)
                light += ((p[3] + 1) * m) >> 9;
            else
                light += m >> 1;

            if (m == 0)
                continue;

            // Scales the pixel to full brightness so that only its hue counts: (128, 64, 0)
            // becomes (255, 127, 0). Its lowest channel is 0, so it weighs 16, while a grey weighs
            // 4.
            int r = 255 * p[0] / m;
            int g = 255 * p[1] / m;
            int b = 255 * p[2] / m;

            // Saturated colours count up to four times as much as greys.
            int low = std::min(r, std::min(g, b));
            int w = (12 * (255 - low)) / 255 + 4;
            if (bpp == 4)
                w = ((p[3] + 1) * w) >> 8;

            weight += w;
            sum_r += (r * w) >> 3;
            sum_g += (g * w) >> 3;
            sum_b += (b * w) >> 3;
        }

    // The weight is divided by 8 like the colour sums, but rounded up, which keeps each quotient
    // within 255. It is 0 only when no pixel had any weight, as in an all-black picture.
    long long d = (weight + 7) >> 3;
    if (d <= 0)
    {
        colour[0] = colour[1] = colour[2] = 0;
    }
    else
    {
        colour[0] = sum_r / d;
        colour[1] = sum_g / d;
        colour[2] = sum_b / d;
    }

    if (lightness)
        *lightness = light / ((used_w * used_h + 1) / 2);
}

// The smallest power of two not below size: 100 gives 128, and 128 stays.
static int RoundUpPow2(int size)
{
    int result = 1;
    while (result < size)
        result <<= 1;
    return result;
}

image_data_c *IMG_NewLoadBlock(int pic_w, int pic_h, int bpp, int flags)
{
    const int limit = 32767;
    if (pic_w < 1 || pic_h < 1 || pic_w > limit || pic_h > limit)
        return nullptr;

    int w = pic_w;
    int h = pic_h;
    if (flags & IMG_LOAD_POW2)
    {
        w = RoundUpPow2(pic_w);
        h = RoundUpPow2(pic_h);
        // Rounding can pass the limit even when the picture did not: a width of 16385 becomes
        // 32768 and is refused.
        if (w > limit || h > limit)
            return nullptr;
    }
    // Pixel offsets are int arithmetic everywhere a block is used, so the
    // whole block must be addressable by an int.
    if ((long long)w * h * bpp > INT_MAX)
        return nullptr;

    image_data_c *img = new image_data_c(w, h, bpp);
    img->used_w = pic_w;
    img->used_h = pic_h;
    // Only a padded block is cleared; one that fits the picture exactly is returned with
    // uninitialised pixels for the caller to fill.
    if (w != pic_w || h != pic_h)
        img->Clear(0);
    return img;
}
}
