// The texture cache and upload: one GL texture per image and colourmap,
// made on first use and kept for the run until every texture is dropped at
// a change of mode or texture settings; uploading blocks with the size,
// filter and mipmap rules; recolouring true-colour blocks for a colourmap.
#ifndef KRAG_R_TEXGL_H
#define KRAG_R_TEXGL_H

#include <GL/glew.h>

#include <vector>

#include "plib/image_data.h"

class image_c;
class colourmap_c;

// One texture made from an image for one colourmap (or none).
struct cached_image_s
{
    const image_c *parent;
    const colourmap_c *colourmap;
    // 0 until it is uploaded, and again after W_DeleteAllImages.
    GLuint tex_id;
};

// Every record ever made; records are never freed.
extern std::vector<cached_image_s *> image_cache;

// Deletes every image texture; each is rebuilt on its next use.
void W_DeleteAllImages();

// The GL texture of an image (with anim, the picture its animation shows
// now) made for a colourmap (none for the image's own colours); built on
// first use.
GLuint W_ImageCache(const image_c *image, bool anim, const colourmap_c *colourmap);
// Builds an image's plain texture ahead of use, and for a switch texture
// (SW1..., SW2...) that of its other state too.
void W_ImagePreCache(const image_c *image);

// Flags of R_UploadTexture.
enum
{
    UPL_Smooth = 1,  // linear filtering
    UPL_Clamp = 2,   // clamp texture coordinates
    UPL_MipMap = 4,  // build mipmaps
    UPL_Thresh = 8   // alpha all or nothing after each shrink
};

// Uploads an R G B or R G B A block as a new texture, halved to fit the
// driver's limit and `max_pix` pixels; the block is shrunk in place.
GLuint R_UploadTexture(plib::image_data_c *img, int flags, int max_pix);

// A palette block as R G B (solid) or R G B A: index 247 black, clear in
// R G B A; the caller owns the new block.
plib::image_data_c *R_PalettisedToRGB(const plib::image_data_c *src, const unsigned char *palette,
                                      int opacity);

// The opacity class (OPAC_Solid, OPAC_Masked, OPAC_Complex) of a block's
// used area.
int R_DetermineOpacity(const plib::image_data_c *img);

// Recolours an R G B or R G B A block for a colourmap: each pixel (but
// clear ones) takes the nearest colour of `old_pal` (the lowest index among
// equals), and that index's colour in `new_pal` where the two differ.
void R_PaletteRemapRGBA(plib::image_data_c *img, const unsigned char *new_pal,
                        const unsigned char *old_pal);

#endif
