// The engine's in-memory picture: a block of palette-index, RGB or RGBA
// pixels, and the in-place operations the image system applies to it.
#ifndef PLIB_IMAGE_DATA_H
#define PLIB_IMAGE_DATA_H

namespace plib
{
class image_data_c
{
public:
    short width;
    short height;
    // Bytes per pixel: 1 palette index, 3 R G B, 4 R G B A.
    short bpp;
    // The part of the block that holds the picture (rows 0 .. used_h - 1,
    // columns 0 .. used_w - 1); the rest is padding up to width x height.
    short used_w;
    short used_h;
    unsigned char *pixels;

    // The pixels are left uninitialised.
    image_data_c(int width, int height, int bpp);
    ~image_data_c();

    image_data_c(const image_data_c &) = delete;
    image_data_c &operator=(const image_data_c &) = delete;

    void Clear(unsigned char value = 0);
    void Whiten();
    void Invert();

    void Shrink(int new_w, int new_h);
    void ShrinkMasked(int new_w, int new_h);
    void Grow(int new_w, int new_h);

    void RemoveAlpha();
    void ThresholdAlpha(unsigned char threshold);

    void FourWaySymmetry();
    void EightWaySymmetry();

    // The weighted dominant colour of the used area into colour[0..2] and,
    // when lightness is given, its average lightness.
    void AverageHue(unsigned char *colour, unsigned char *lightness = nullptr) const;

private:
    unsigned char *PixelAt(int x, int y) const
    {
        return pixels + (y * width + x) * bpp;
    }
    void CopyPixel(int sx, int sy, int dx, int dy);
    void FinishShrink(int new_w, int new_h);
};

// Load flag of the codecs: round the block up to powers of two, keeping
// the picture's real size as the used area.
constexpr int IMG_LOAD_POW2 = 1;

// The block a loader decodes a pic_w x pic_h picture into, sized by the
// load flags and cleared when rounded up; null when the block's size would
// not fit its 16-bit fields, its bytes would not fit an int, or the picture
// has no pixels.
image_data_c *IMG_NewLoadBlock(int pic_w, int pic_h, int bpp, int flags);
}

#endif
