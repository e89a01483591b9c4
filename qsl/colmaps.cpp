// Colourmap definitions: the COLOURMAPS kind, raw colourmap lumps turned
// into definitions of their own name, and the lookup other kinds use.
#include "qsl/colmaps.h"

#include <cstdio>
#include <strings.h>

#include "qsl/fields.h"

// Builds colourmap definitions from two sources and makes them available by name. For text,
// QSL_ReadColourMaps passes a table of callbacks to the shared reader: one starts or reopens an
// entry, one stores each field, and one checks the finished entry, all working on dynamic_colmap.
// Raw lumps skip the reader and write a definition directly through QSL_ColourmapAddRaw. Both end
// up in the same container, where a later definition of a name overwrites the earlier one in
// place. QSL_ColmapInit must run first, as it empties the container and installs the lookup.
constexpr int COLMAP_TABLE_BYTES = 256;
constexpr int COLMAP_MAX_TABLES = 32;

colourmap_container_c colourmaps;

// The entry being read: set by ColmapStartEntry and relied on without a null check by the field
// and finish callbacks. The container owns it.
static colourmap_c *dynamic_colmap;

// SKY carries no bit, so it is accepted without changing anything. FLASH is marked true because it
// names the opposite of its bit, COLSP_NO_FLASH.
static const specflags_t colmap_specials[] = {
    { "FLASH", COLSP_NO_FLASH, true },
    { "WHITEN", COLSP_WHITEN, false },
    { "SKY", 0, false },
    { nullptr, 0, false },
};

static const commandlist_s colmap_commands[] = {
    { "LUMP", QSL_MainGetLumpName, QSL_FIELD(colourmap_c, lump_name), nullptr },
    { "START", QSL_MainGetNumeric, QSL_FIELD(colourmap_c, start), nullptr },
    { "LENGTH", QSL_MainGetNumeric, QSL_FIELD(colourmap_c, length), nullptr },
    { "SPECIAL", QSL_ColmapGetSpecial, QSL_FIELD(colourmap_c, special), nullptr },
    { "GL_COLOUR", QSL_MainGetRGB, QSL_FIELD(colourmap_c, gl_colour), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

colourmap_c::colourmap_c()
{
    Default();
}

void colourmap_c::Default()
{
    lump_name[0] = 0;
    start = 0;
    length = 0;
    special = 0;
    // No colour given. ColmapFinishEntry tests for this value to tell whether GL_COLOUR was set.
    gl_colour = RGB_NO_VALUE;
    font_colour = RGB_NO_VALUE;
    cache_data = nullptr;
    shader = nullptr;
}

void colourmap_c::CopyDetail(const colourmap_c &other)
{
    snprintf(lump_name, sizeof(lump_name), "%s", other.lump_name);
    start = other.start;
    length = other.length;
    special = other.special;
    gl_colour = other.gl_colour;
    font_colour = other.font_colour;
    cache_data = other.cache_data;
    shader = nullptr;
}

colourmap_c *colourmap_container_c::Lookup(const char *name) const
{
    return LookupFirst(name);
}

static colourmap_c *LookupColourmap(const char *name)
{
    return colourmaps.Lookup(name);
}

// Text colourmaps are whitened unless they say otherwise.
static int DefaultSpecial(const char *name)
{
    // Compares just the first four characters, ignoring case, so "TEXT_RED" and "textblue" both
    // qualify.
    return strncasecmp(name, "TEXT", 4) == 0 ? COLSP_WHITEN : 0;
}

static void ColmapStartEntry(const char *name, bool extend)
{
    // Entries without a name all get the same fallback, so a second one reopens the first instead
    // of adding another.
    name = QSL_EntryName(name, "colormap", "COLORMAP_WITH_NO_NAME");
    dynamic_colmap =
        QSL_BeginEntry(colourmaps, colourmaps.LookupFirst(name), name, extend, "colormap");
    // Has to follow QSL_BeginEntry, which resets special to 0. An extended entry keeps the flags
    // it had.
    if (!extend)
        dynamic_colmap->special = DefaultSpecial(name);
}

static void ColmapParseField(const char *field, const char *contents, int, bool)
{
    // Accepted but ignored; without this test it would be reported as an unknown command.
    if (QSL_CompareName(field, "PRIORITY") == 0)
        return;
    if (!QSL_MainParseField(colmap_commands, field, contents, dynamic_colmap))
        QSL_WarnError("Unknown colmap.qsl command: %s\n", field);
}

static void ColmapFinishEntry()
{
    if (dynamic_colmap->start < 0)
    {
        QSL_WarnError("Bad START value for colmap: %d\n", dynamic_colmap->start);
        dynamic_colmap->start = 0;
    }

    // Applies only when a lump is named, as an entry with just a GL colour has no tables to count.
    // A LUMP without LENGTH arrives with 0, draws the warning and becomes 1.
    if (dynamic_colmap->lump_name[0] && dynamic_colmap->length <= 0)
    {
        QSL_WarnError("Bad LENGTH value for colmap: %d\n", dynamic_colmap->length);
        dynamic_colmap->length = 1;
    }

    if (!dynamic_colmap->lump_name[0] && dynamic_colmap->gl_colour == RGB_NO_VALUE)
        QSL_Error("Colourmap entry missing LUMP or GL_COLOUR.\n");
}

static void ColmapClearAll()
{
    // The definitions read so far stay in place, including those made from raw lumps.
    plib::Warning("Ignoring #CLEARALL in colormap.qsl\n");
}

static const readinfo_s colmap_readinfo = {
    "Colourmaps",      "colmap.qsl",      "QSLCOLM",         "COLOURMAPS",    nullptr, 0,
    ColmapStartEntry,  ColmapParseField,  ColmapFinishEntry, ColmapClearAll,
};

bool QSL_ReadColourMaps(const void *data, int size)
{
    return QSL_ReadKind(colmap_readinfo, data, size);
}

void QSL_ColourmapAddRaw(const char *name, int size)
{
    PLIB_ASSERT(name);

    if (size < COLMAP_TABLE_BYTES)
    {
        plib::Warning("WAD Colourmap '%s' too small (%d < %d)\n", name, size, COLMAP_TABLE_BYTES);
        return;
    }

    // An empty name is never searched for, so it gets a new definition rather than overwriting
    // another nameless one.
    int index = name[0] ? colourmaps.FindFirst(name) : -1;
    colourmap_c *def = index >= 0 ? colourmaps[index] : colourmaps.Append(new colourmap_c);

    // Also empties the cached table and shader of a reused definition, so that nothing built from
    // the old lump stays attached to it.
    def->Default();
    def->name.Set(name);
    // At most nine characters, which with the terminator fill the ten bytes of lump_name.
    snprintf(def->lump_name, sizeof(def->lump_name), "%.9s", name);
    def->start = 0;
    // Whole tables only, with leftover bytes ignored. A lump of 8704 bytes holds 34 tables and is
    // then cut to 32; the size check above guarantees at least one.
    def->length = size / COLMAP_TABLE_BYTES;
    if (def->length > COLMAP_MAX_TABLES)
        def->length = COLMAP_MAX_TABLES;

    plib::Debugf("- Added RAW colourmap '%s' start=%d length=%d\n", name, 0, def->length);
}

void QSL_ColmapInit()
{
    colourmaps.Clear();
    // Lets other kinds find colourmaps by name through a plain function pointer, without using
    // this container directly.
    qsl_lookups.colourmap = LookupColourmap;
}

void QSL_ColmapCleanUp()
{
    colourmaps.Trim();
}

void QSL_ColmapGetSpecial(const char *value, void *destination)
{
    QSL_MainGetFlags(value, destination, colmap_specials,
                     "QSL_ColmapGetSpecial: Unknown Special: %s");
}
