// Animation definitions: flats, textures or graphics that cycle through a
// sequence or a range of images, from the "ANIMATIONS" kind and from the
// binary ANIMATED lump of Boom-format WADs.
#ifndef KRAG_QSL_ANIMS_H
#define KRAG_QSL_ANIMS_H

#include "plib/strings.h"
#include "qsl/containers.h"

enum animtype_e
{
    ANIM_Flat = 0,
    ANIM_Texture = 1,
    ANIM_Graphic = 2
};

class animdef_c
{
public:
    animdef_c();

    void Default();
    void CopyDetail(const animdef_c &other);

    plib::strent_c name;
    int type;
    plib::strlist_c pics;
    char startname[10];
    char endname[10];
    int speed;
};

class animdef_container_c : public qsl_container_c<animdef_c>
{
};

extern animdef_container_c animdefs;

bool QSL_ReadAnims(const void *data, int size);
void QSL_AnimInit();
void QSL_AnimCleanUp();

void QSL_AnimGetType(const char *value, void *destination);
// Appends one image name to the animation being read.
void QSL_AnimGetPic(const char *value, void *destination);

// Appends an animation for every record of a binary ANIMATED lump.
void QSL_ParseANIMATED(const unsigned char *data, int size);

#endif
