// Style definitions: the background, four text kinds and menu sounds of one
// screen of the user interface, and the DEFAULT style every screen falls
// back on.
#ifndef KRAG_QSL_STYLES_H
#define KRAG_QSL_STYLES_H

#include "plib/strings.h"
#include "qsl/containers.h"

class colourmap_c;
class fontdef_c;
struct sfx_s;

class backgroundstyle_c
{
public:
    backgroundstyle_c() { Default(); }

    void Default();

    int colour;  // RGB_NO_VALUE for none
    float translucency;
    plib::strent_c image_name;
    float scale;
    float aspect;
};

class textstyle_c
{
public:
    textstyle_c() { Default(); }

    void Default();

    colourmap_c *colmap;
    float translucency;
    fontdef_c *font;
    float scale;
    float aspect;
};

class soundstyle_c
{
public:
    soundstyle_c() { Default(); }

    void Default();

    sfx_s *begin;
    sfx_s *end;
    sfx_s *select;
    sfx_s *back;
    sfx_s *error;
    sfx_s *move;
    sfx_s *slider;
};

enum style_special_e
{
    SYLSP_Tiled = 0x1,
    SYLSP_TiledNoScale = 0x2
};

enum text_style_e
{
    TEXT_STYLE_Normal = 0,
    TEXT_STYLE_Alt = 1,
    TEXT_STYLE_Title = 2,
    TEXT_STYLE_Help = 3,
    NUM_TEXT_STYLES = 4
};

class styledef_c
{
public:
    styledef_c() : special(0) {}

    // Every field but the name.
    void Default();
    void CopyDetail(const styledef_c &other);

    plib::strent_c name;

    backgroundstyle_c bg;
    textstyle_c text[NUM_TEXT_STYLES];
    soundstyle_c sounds;
    int special;
};

class styledef_container_c : public qsl_container_c<styledef_c>
{
public:
    // The last style of that name; null for none.
    styledef_c *Lookup(const char *name) const;
};

extern styledef_container_c styledefs;
extern styledef_c *default_style;

bool QSL_ReadStyles(const void *data, int size);

void QSL_StyleInit();
void QSL_StyleCleanUp();

void QSL_StyleGetSpecials(const char *value, void *destination);

#endif
