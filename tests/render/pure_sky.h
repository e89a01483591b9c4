// A sky image of one colour for the render tests: where the sky shows, a
// view holds exactly that colour.
#ifndef KRAG_TESTS_RENDER_PURE_SKY_H
#define KRAG_TESTS_RENDER_PURE_SKY_H

#include "src/render/w_image.h"

namespace krag_test
{
// The caller owns the image; 16 x 16 like the built-in pictures.
inline image_c *PureSky(const char *name, int colour)
{
    image_c *image = new image_c();
    W_SetImageName(image, name);
    image->source_type = IMSRC_Dummy;
    image->source.dummy.fg = image->source.dummy.bg = colour;
    image->actual_w = image->total_w = 16;
    image->actual_h = image->total_h = 16;
    image->opacity = OPAC_Solid;
    return image;
}
}  // namespace krag_test

#endif
