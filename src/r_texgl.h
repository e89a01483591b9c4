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
