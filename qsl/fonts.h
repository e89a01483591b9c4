// Font definitions: patch fonts drawn from ranges of character patches, and
// image fonts drawn from one picture of all characters.
#ifndef KRAG_QSL_FONTS_H
#define KRAG_QSL_FONTS_H

#include "plib/strings.h"
#include "qsl/containers.h"

enum fonttype_e
{
    FNTYP_PATCH = 1,
    FNTYP_IMAGE = 2
};

// One range of characters; the front end counts the patch name up from the
// first character's.
class fontpatch_c
{
public:
    fontpatch_c(int first, int last, const char *patch);

    fontpatch_c *next;
    int char1;
    int char2;
    plib::strent_c patch1;
};

class fontdef_c
{
public:
    fontdef_c();
    ~fontdef_c();

    fontdef_c(const fontdef_c &) = delete;
    fontdef_c &operator=(const fontdef_c &) = delete;

    void Default();
    // The type, a copy of the ranges and the two texts.
    void CopyDetail(const fontdef_c &other);

    plib::strent_c name;

    int type;
    // The ranges, the last given first.
    fontpatch_c *patches;
    plib::strent_c missing_patch;
    plib::strent_c image_name;
};

class fontdef_container_c : public qsl_container_c<fontdef_c>
{
public:
    fontdef_c *Lookup(const char *name) const;
};

extern fontdef_container_c fontdefs;

bool QSL_ReadFonts(const void *data, int size);

void QSL_FontInit();
void QSL_FontCleanUp();

// The value parser of a field naming a font: an unknown font is fatal.
void QSL_MainLookupFont(const char *value, void *destination);

void QSL_FontGetType(const char *value, void *destination);
void QSL_FontGetPatch(const char *value, void *destination);

#endif
