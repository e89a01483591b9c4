// The texture cache: one GL texture per image and colourmap, made on first
// use and kept for the run until every texture is dropped at a change of
// mode or texture settings.
#ifndef KRAG_R_TEXGL_H
#define KRAG_R_TEXGL_H

#include <GL/glew.h>

#include <vector>

class image_c;
class colourmap_c;

// One texture made from an image for one colourmap (or none).
struct cached_image_s
{
    image_c *parent;
    const colourmap_c *colourmap;
    // 0 until it is uploaded, and again after W_DeleteAllImages.
    GLuint tex_id;
};

// Every record ever made; records are never freed.
extern std::vector<cached_image_s *> image_cache;

// Deletes every image texture; each is rebuilt on its next use.
void W_DeleteAllImages();

#endif

// Upload flags.
enum
{
    UPL_Smooth = 1,  // linear filtering
    UPL_Clamp = 2,   // clamped texture coordinates
    UPL_MipMap = 4,
    UPL_Thresh = 8   // alpha all or nothing after each shrink
};

namespace plib
{
class image_data_c;
}

// The GL texture of the image (of its current animation frame with `anim`)
// for the colourmap (or none), made on first use.
GLuint W_ImageCache(const image_c *image, bool anim = true,
                    const colourmap_c *colourmap = nullptr);

// Uploads an RGB or RGBA block, shrunk in place to fit the limits.
GLuint R_UploadTexture(plib::image_data_c *block, int flags, int max_pix);
