// Colourmap definitions: named sets of palette translation tables in a lump,
// or only a GL colour, read from text and from raw colourmap lumps.
#ifndef KRAG_QSL_COLMAPS_H
#define KRAG_QSL_COLMAPS_H

#include "plib/strings.h"
#include "qsl/containers.h"

class colormap_shader_c;

enum colourmap_special_e
{
    COLSP_NO_FLASH = 0x1,  // not drawn brighter by flashes
    COLSP_WHITEN = 0x2     // the renderer whitens the table when it loads it
};

class colourmap_c
{
public:
    colourmap_c();

    // Everything but the name to the defaults, the renderer's caches
    // emptied.
    void Default();
    // Every field but the name; the copy shares the cached table but never
    // the shader.
    void CopyDetail(const colourmap_c &other);

    plib::strent_c name;

    char lump_name[10];
    int start;   // first 256-byte table in the lump
    int length;  // number of tables
    int special;
    int gl_colour;  // RGB_NO_VALUE for none

    // Caches filled by the renderer on first use.
    int font_colour;
    unsigned char *cache_data;  // length x 256 bytes
    colormap_shader_c *shader;
};

class colourmap_container_c : public qsl_container_c<colourmap_c>
{
public:
    // The first colourmap whose name matches; null for none.
    colourmap_c *Lookup(const char *name) const;
};

extern colourmap_container_c colourmaps;

bool QSL_ReadColourMaps(const void *data, int size);
// Makes or overwrites the definition of a raw colourmap lump of `size`
// bytes, named after the lump.
void QSL_ColourmapAddRaw(const char *name, int size);

void QSL_ColmapInit();
void QSL_ColmapCleanUp();

void QSL_ColmapGetSpecial(const char *value, void *destination);

#endif
