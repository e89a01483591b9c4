// The texture cache: one GL texture per image and colourmap.
#include "src/r_texgl.h"

std::vector<cached_image_s *> image_cache;

void W_DeleteAllImages()
{
    for (cached_image_s *rc : image_cache)
    {
        if (rc->tex_id != 0)
        {
            glDeleteTextures(1, &rc->tex_id);
            rc->tex_id = 0;
        }
    }
}
