// Image definitions: named pictures added to the renderer's graphic, texture,
// flat and sprite namespaces from a colour, a built-in pattern, an image
// file or an image lump.
#ifndef KRAG_QSL_IMAGES_H
#define KRAG_QSL_IMAGES_H

#include "plib/strings.h"
#include "qsl/containers.h"

enum image_namespace_e
{
    INS_Graphic = 0,
    INS_Texture = 1,
    INS_Flat = 2,
    INS_Sprite = 3
};

enum imagedata_type_e
{
    IMGDT_Colour = 0,
    IMGDT_Builtin = 1,
    IMGDT_File = 2,
    IMGDT_Lump = 3
};

enum builtin_image_e
{
    BLTIM_Quadratic = 0,
    BLTIM_Linear = 1,
    BLTIM_Shadow = 2
};

enum image_format_e
{
    LIF_PNG = 0,
    LIF_JPEG = 1,
    LIF_TGA = 2
};

enum image_special_e
{
    IMGSP_NoAlpha = 0x1,
    IMGSP_Mip = 0x2,
    IMGSP_NoMip = 0x4,
    IMGSP_Clamp = 0x8,
    IMGSP_Smooth = 0x10,
    IMGSP_NoSmooth = 0x20,
    IMGSP_Crosshair = 0x40
};

enum image_fixtrans_e
{
    FIXTRN_None = 0,
    FIXTRN_Blacken = 1
};

constexpr int IMAGE_NAME_LIMIT = 15;

class imagedef_c
{
public:
    imagedef_c();

    // Everything but the name and the namespace.
    void Default();
    void CopyDetail(const imagedef_c &other);

    plib::strent_c name;
    int belong;  // image_namespace_e

    int type;  // imagedata_type_e
    int colour;
    int builtin;
    plib::strent_c info;  // file path or lump name
    int format;           // image_format_e

    int special;
    int x_offset;
    int y_offset;
    int fix_trans;  // image_fixtrans_e
    float scale;
    float aspect;
};

class imagedef_container_c : public qsl_container_c<imagedef_c>
{
public:
    // The first definition of that name in that namespace; null for none.
    imagedef_c *Lookup(const char *name, int belong) const;
};

extern imagedef_container_c imagedefs;

bool QSL_ReadImages(const void *data, int size);

void QSL_ImageInit();
void QSL_ImageCleanUp();

// The value parsers of IMAGE_DATA (into a whole imagedef_c), SPECIAL and
// FIX_TRANS.
void QSL_ImageGetType(const char *value, void *destination);
void QSL_ImageGetSpecial(const char *value, void *destination);
void QSL_ImageGetFixTrans(const char *value, void *destination);

#endif
