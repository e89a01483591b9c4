// The image system: every picture the engine draws is an image_c in one of
// four namespaces (graphics, textures, flats, sprites), found by name with
// fallbacks between them, created from lumps, definitions and dummies,
// animated in cycles and named in save games.
#ifndef KRAG_W_IMAGE_H
#define KRAG_W_IMAGE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "qsl/images.h"

class imagedef_c;
struct texturedef_s;
struct cached_image_s;

enum image_opacity_e
{
    OPAC_Unknown = 0,  // decided when the pixels are first read
    OPAC_Solid = 1,
    OPAC_Masked = 2,   // every pixel fully opaque or fully transparent
    OPAC_Complex = 3
};

enum image_source_e
{
    IMSRC_Graphic = 0,
    IMSRC_Raw320x200 = 1,
    IMSRC_Sprite = 2,
    IMSRC_Flat = 3,
    IMSRC_Texture = 4,
    IMSRC_User = 5,
    IMSRC_TX_HI = 6,
    IMSRC_Dummy = 7
};

// Bits of the lookup flags.
enum image_lookup_flags_e
{
    ILF_Null = 1,   // none instead of a dummy
    ILF_Exact = 2,  // no fallback into another namespace
    ILF_NoNew = 4,  // never create an image from a lump on demand
    ILF_Font = 8    // a font character: no sprite fallback, a white dummy
};

// Palette index that marks a pixel no source covered.
constexpr int TRANS_PIXEL = 247;

class image_c
{
public:
    image_c();

    uint16_t actual_w = 0, actual_h = 0;
    // actual size rounded up to texture sizes
    uint16_t total_w = 0, total_h = 0;
    int16_t offset_x = 0, offset_y = 0;
    float scale_x = 1.0f, scale_y = 1.0f;

    // Found from the first block read when it is still unknown.
    mutable int opacity = OPAC_Unknown;

    // At most IMAGE_NAME_LIMIT characters; compared without regard to case.
    char name[IMAGE_NAME_LIMIT + 1];

    int source_type = IMSRC_Dummy;
    union
    {
        // graphics, sprites, raw pictures and replacements
        struct
        {
            int lump;
            bool is_png;
        } graphic;
        struct
        {
            int lump;
        } flat;
        struct
        {
            texturedef_s *tdef;
        } texture;
        struct
        {
            imagedef_c *def;
        } user;
        // colours 0xRRGGBB, or TRANS_PIXEL for a clear background
        struct
        {
            int fg;
            int bg;
        } dummy;
    } source;

    // The palette lump of the WAD the image came from; -1 the main palette.
    int source_palette = -1;

    // The GL textures made from this image, one per colourmap; filled by
    // the texture cache.
    mutable std::vector<cached_image_s *> cache;

    struct
    {
        const image_c *cur;   // the picture to show now
        const image_c *next;  // the next of the cycle, or none
        uint16_t count;       // tics left in this step
        uint16_t speed;       // tics per step; 0 not animated
    } anim;
};

// The images of one namespace in the order they were made, with an index
// by name so that a lookup visits only the images of its name.
class image_list_c
{
public:
    void push_back(image_c *image);
    void clear();

    size_t size() const { return images.size(); }
    bool empty() const { return images.empty(); }
    image_c *operator[](size_t index) const { return images[index]; }
    std::vector<image_c *>::const_iterator begin() const { return images.begin(); }
    std::vector<image_c *>::const_iterator end() const { return images.end(); }

    // The newest image of that name, a user image first when asked; names
    // match without regard to case over IMAGE_NAME_LIMIT characters.
    image_c *Find(const char *name, bool users_first) const;

private:
    std::vector<image_c *> images;
    std::unordered_map<std::string, std::vector<image_c *>> by_name;
};

// Every image of a namespace; searches run from the newest.
extern image_list_c real_graphics;
extern image_list_c real_textures;
extern image_list_c real_flats;
extern image_list_c real_sprites;

// The built-in dummies; skyflatimage is what the sky flat names resolve to.
extern const image_c *skyflatimage;

// Start-up: the image options from the command line, the built-in dummies.
bool W_InitImages();
void W_ImageCreateUser();

// The image of that name in a namespace (image_namespace_e), with the
// fallbacks that the flags allow; none for a null, empty or "-" name.
const image_c *W_ImageLookup(const char *name, int ns = INS_Graphic, int flags = 0);
// The drawn size: actual size times scale.
void W_ImageGetSize(const image_c *image, float *w, float *h);
const char *W_ImageGetName(const image_c *image);

// Creators fed by the flat, texture and sprite lists.
void W_ImageCreateFlats(const int *lumps, int count);
void W_ImageCreateTextures(texturedef_s *const *defs, int count);
image_c *W_ImageCreateSprite(const char *name, int lump, bool is_weapon);
// The user images of the sprite namespace sorted by name (byte order).
std::vector<image_c *> W_ImageGetUserSprites();

// A replacement from a TX_ range lump (a new texture), or from an HI_
// range lump (hires) scaled to what it replaces.
const image_c *W_ImageAddTX(int lump, const char *name, bool hires);

const image_c *W_ImageForDummySprite();
const image_c *W_ImageForDummySkin();
// Alternates between two pictures every 16 frames of `frame`.
const image_c *W_ImageForHOMDetect(int frame);

// Save games name an image by a kind letter and its name.
void W_ImageMakeSaveString(const image_c *image, char *type, char *name_out);
const image_c *W_ImageParseSaveString(char type, const char *name);

// Links the images into one cycle; images already animated are left out.
void W_AnimateImageSet(const image_c **images, int count, int speed);
// One tic of every animation.
void W_UpdateImageAnims();

// The flat side for a lump length, or 0 when no flat has that length.
int W_FlatSizeForLength(int length);

// Copies a name into an image name buffer, cut to IMAGE_NAME_LIMIT.
void W_SetImageName(image_c *image, const char *name);

// The smallest texture side (a power of two up to 4096) that holds value.
int W_MakeValidSize(int value);

// Configuration setting: the hq2x scaling of small images, 0..3.
extern int hq2x_scaling;

// Loads the images the level shows: its flats, textures and sprites.
void W_PrecacheLevel();
// The textures of every image on the level's walls, floors and ceilings, and
// of its sky.
void W_PrecacheTextures();
// The textures of the sprites the level's things show and of every weapon
// sprite.
void W_PrecacheSprites();

#endif
