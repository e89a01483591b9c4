// Flats and composite wall textures of every loaded WAD: the start-up step
// that makes their images, newest WAD winning each name, and the texture
// sets that animations and switches look names up in.
#ifndef KRAG_W_TEXTURE_H
#define KRAG_W_TEXTURE_H

#include <cstdint>
#include <vector>

#include "plib/array.h"

struct texpatch_s
{
    int originx;
    int originy;
    int patch;  // lump number
};

// One composite texture, kept for the whole run.
struct texturedef_s
{
    char name[9];  // upper-cased
    uint16_t width;
    uint16_t height;
    uint8_t scale_x;  // 0 normal, else the image's scale is 8 / value
    uint8_t scale_y;
    int16_t file;      // data file it came from
    int palette_lump;  // that file's palette, -1 none
    // 0 when a patch is missing: such a texture gets no image.
    int16_t patchcount;
    std::vector<texpatch_s> patches;
};

// The textures of one data file: TEXTURE1's, then TEXTURE2's.
class texture_set_c
{
public:
    std::vector<texturedef_s *> textures;
    int num_tex = 0;
};

// Texture sets in file order; the array owns the sets.
class texset_array_c : public plib::array_c
{
public:
    texset_array_c() : plib::array_c(sizeof(texture_set_c *)) {}
    ~texset_array_c() override { Clear(); }

    texture_set_c *operator[](int index) const
    {
        return *static_cast<texture_set_c **>(FetchObject(index));
    }
    void Append(texture_set_c *set) { InsertObject(&set, -1); }

protected:
    void CleanupObject(void *record) override { delete *static_cast<texture_set_c **>(record); }
};

extern texset_array_c tex_sets;

// The start-up step of flats and textures.
void W_InitFlats();
void W_InitTextures();

// From the last set to the first: the first set holding a texture named
// `start` and after it one named `end`, with their positions; -1 for none.
int W_FindTextureSequence(const char *start, const char *end, int *s_offset, int *e_offset);
const char *W_TextureNameInSet(int set, int offset);

#endif
