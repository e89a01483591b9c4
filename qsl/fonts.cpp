// Font definitions: the FONTS kind with its character ranges, and the
// lookup of fonts by name for styles and the heads-up display.
#include "qsl/fonts.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qsl/fields.h"

// Longest patch name or bracket text of a PATCHES value, with its zero.
constexpr int FONT_PART_SIZE = 100;

fontdef_container_c fontdefs;

// The font being read: FontStartEntry sets it, and the field parser and the finish check work on
// it until the next entry starts.
static fontdef_c *dynamic_font;

static const commandlist_s font_commands[] = {
    { "TYPE", QSL_FontGetType, QSL_FIELD(fontdef_c, type), nullptr },
    { "PATCHES", QSL_FontGetPatch, QSL_FIELD(fontdef_c, patches), nullptr },
    { "IMAGE", QSL_MainGetString, QSL_FIELD(fontdef_c, image_name), nullptr },
    { "MISSING_PATCH", QSL_MainGetString, QSL_FIELD(fontdef_c, missing_patch), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

fontpatch_c::fontpatch_c(int first, int last, const char *patch)
    : next(nullptr), char1(first), char2(last), patch1(patch)
{
}

// Deletes a whole list; null counts as an empty one. The caller's own pointer is left dangling, so
// Default and CopyDetail set theirs to null straight after.
static void FreePatches(fontpatch_c *list)
{
    while (list)
    {
        // The link must be read before the delete, since it lies inside the node being freed.
        fontpatch_c *next = list->next;
        delete list;
        list = next;
    }
}

fontdef_c::fontdef_c() : type(FNTYP_PATCH), patches(nullptr) {}

fontdef_c::~fontdef_c()
{
    FreePatches(patches);
}

void fontdef_c::Default()
{
    type = FNTYP_PATCH;
    FreePatches(patches);
    patches = nullptr;
    missing_patch.Clear();
    image_name.Clear();
}

// The name stays as it is, so the copy remains a font of its own.
void fontdef_c::CopyDetail(const fontdef_c &other)
{
    // Copying a font onto itself would free the very ranges that the loop below reads.
    if (&other == this)
        return;

    type = other.type;

    // Each font owns its ranges, so the copy keeps their order in its own
    // nodes.
    FreePatches(patches);
    patches = nullptr;
    // `tail` points at the link to fill next: first the list head, then the `next` of the newest
    // node. Adding at the head instead, as QSL_FontGetPatch does, would reverse the order.
    fontpatch_c **tail = &patches;
    for (const fontpatch_c *p = other.patches; p; p = p->next)
    {
        *tail = new fontpatch_c(p->char1, p->char2, p->patch1);
        tail = &(*tail)->next;
    }

    missing_patch = other.missing_patch;
    image_name = other.image_name;
}

fontdef_c *fontdef_container_c::Lookup(const char *name) const
{
    return LookupFirst(name);
}

static void FontStartEntry(const char *name, bool extend)
{
    name = QSL_EntryName(name, "font", "FONT_WITH_NO_NAME");
    dynamic_font = QSL_BeginEntry(fontdefs, fontdefs.LookupFirst(name), name, extend, "font");
}

static void FontParseField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(font_commands, field, contents, dynamic_font))
        QSL_Error("Unknown fonts.qsl command: %s\n", field);
}

static void FontFinishEntry()
{
    // This can only be judged at the end of the entry, since TYPE and PATCHES may come in either
    // order. An IMAGE font needs no ranges.
    if (dynamic_font->type == FNTYP_PATCH && !dynamic_font->patches)
        QSL_Error("Missing font patch list.\n");
}

static void FontClearAll()
{
    plib::Warning("Ignoring #CLEARALL in fonts.qsl\n");
}

static const readinfo_s font_readinfo = {
    "Fonts",        "fonts.qsl",    "QSLFONT",       "FONTS",      nullptr, 0,
    FontStartEntry, FontParseField, FontFinishEntry, FontClearAll,
};

bool QSL_ReadFonts(const void *data, int size)
{
    return QSL_ReadKind(font_readinfo, data, size);
}

void QSL_FontInit()
{
    fontdefs.Clear();
}

void QSL_FontCleanUp()
{
    if (fontdefs.GetSize() == 0)
        plib::FatalError("There are no fonts defined in QSL !\n");
    fontdefs.Trim();
}

void QSL_MainLookupFont(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // The destination receives a borrowed pointer into fontdefs, and it is written before the
    // check, so an unknown name stores null.
    fontdef_c *font = fontdefs.Lookup(value);
    *static_cast<fontdef_c **>(destination) = font;
    if (!font)
        QSL_Error("Unknown font: %s\n", value);
}

void QSL_FontGetType(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    int *type = static_cast<int *>(destination);
    if (QSL_CompareName(value, "PATCH") == 0)
        *type = FNTYP_PATCH;
    else if (QSL_CompareName(value, "IMAGE") == 0)
        *type = FNTYP_IMAGE;
    else
        QSL_Error("Unknown font type: %s\n", value);
}

// Two leading digits make a decimal character code; otherwise the first
// character stands for itself.
static int FontCharacter(const char *part)
{
    // The second character is looked at only when the first is a digit, so an empty part is never
    // read past its zero. "65" gives 65, while a lone "7" stands for the character 7, code 55.
    if (part[0] >= '0' && part[0] <= '9' && part[1] >= '0' && part[1] <= '9')
    {
        long code = strtol(part, nullptr, 10);
        // A long can be wider than an int, so a huge code is capped rather than cut down to some
        // unrelated value.
        return code > INT_MAX ? INT_MAX : (int)code;
    }
    // The cast keeps characters above 127 positive where char is signed. An empty part gives 0.
    return (unsigned char)part[0];
}

void QSL_FontGetPatch(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    char patch[FONT_PART_SIZE];
    char range[FONT_PART_SIZE];
    if (!QSL_MainDecodeBrackets(value, patch, range, FONT_PART_SIZE) || !range[0])
        QSL_Error("Malformed font patch: %s\n", value);

    const char *last = nullptr;
    // A range of just ":" means the colon character itself, so only longer texts are split.
    char *colon = strlen(range) > 1 ? strchr(range, ':') : nullptr;
    if (colon)
    {
        *colon = 0;
        last = colon + 1;
    }

    int char1 = FontCharacter(range);
    int char2 = char1;
    if (last)
    {
        // "A:Z" gives 65 to 90 and "33:95" gives 33 to 95, while "A" alone keeps both ends at 65.
        // With "A:" the end is 0, which the next check rejects.
        char2 = FontCharacter(last);
        if (char2 < char1)
            QSL_Error("Bad character range: %s > %s\n", range, last);
    }

    // The destination is the head of the font's list. A further PATCHES value therefore adds a
    // range in front and replaces nothing.
    fontpatch_c **list = static_cast<fontpatch_c **>(destination);
    fontpatch_c *node = new fontpatch_c(char1, char2, patch);
    node->next = *list;
    *list = node;
}
