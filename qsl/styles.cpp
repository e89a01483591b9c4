// Style definitions: the STYLES kind with its background, text and sound
// sub-tables, and the DEFAULT style found at clean-up.
#include "qsl/styles.h"

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "qsl/fonts.h"
#include "qsl/sounds.h"

styledef_container_c styledefs;
styledef_c *default_style;

static styledef_c *dynamic_style;

static const commandlist_s background_commands[] = {
    { "COLOUR", QSL_MainGetRGB, QSL_FIELD(backgroundstyle_c, colour), nullptr },
    { "TRANSLUCENCY", QSL_MainGetPercent, QSL_FIELD(backgroundstyle_c, translucency), nullptr },
    { "IMAGE", QSL_MainGetString, QSL_FIELD(backgroundstyle_c, image_name), nullptr },
    { "SCALE", QSL_MainGetFloat, QSL_FIELD(backgroundstyle_c, scale), nullptr },
    { "ASPECT", QSL_MainGetFloat, QSL_FIELD(backgroundstyle_c, aspect), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const commandlist_s text_commands[] = {
    { "COLOURMAP", QSL_MainGetColourmap, QSL_FIELD(textstyle_c, colmap), nullptr },
    { "TRANSLUCENCY", QSL_MainGetPercent, QSL_FIELD(textstyle_c, translucency), nullptr },
    { "FONT", QSL_MainLookupFont, QSL_FIELD(textstyle_c, font), nullptr },
    { "SCALE", QSL_MainGetFloat, QSL_FIELD(textstyle_c, scale), nullptr },
    { "ASPECT", QSL_MainGetFloat, QSL_FIELD(textstyle_c, aspect), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const commandlist_s sound_commands[] = {
    { "BEGIN", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, begin), nullptr },
    { "END", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, end), nullptr },
    { "SELECT", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, select), nullptr },
    { "BACK", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, back), nullptr },
    { "ERROR", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, error), nullptr },
    { "MOVE", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, move), nullptr },
    { "SLIDER", QSL_MainLookupSound, QSL_FIELD(soundstyle_c, slider), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

template <int N>
static void *TextStyle(void *record)
{
    return &static_cast<styledef_c *>(record)->text[N];
}

static const commandlist_s style_commands[] = {
    { "*BACKGROUND", nullptr, QSL_FIELD(styledef_c, bg), background_commands },
    { "*TEXT", nullptr, TextStyle<TEXT_STYLE_Normal>, text_commands },
    { "*ALT", nullptr, TextStyle<TEXT_STYLE_Alt>, text_commands },
    { "*TITLE", nullptr, TextStyle<TEXT_STYLE_Title>, text_commands },
    { "*HELP", nullptr, TextStyle<TEXT_STYLE_Help>, text_commands },
    { "*SOUND", nullptr, QSL_FIELD(styledef_c, sounds), sound_commands },
    { "SPECIAL", QSL_StyleGetSpecials, QSL_FIELD(styledef_c, special), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const specflags_t style_specials[] = {
    { "TILED", SYLSP_Tiled, false },
    { "TILED_NOSCALE", SYLSP_TiledNoScale, false },
    { nullptr, 0, false },
};

void backgroundstyle_c::Default()
{
    colour = RGB_NO_VALUE;
    translucency = 1.0f;
    image_name.Clear();
    scale = 1.0f;
    aspect = 1.0f;
}

void textstyle_c::Default()
{
    colmap = nullptr;
    translucency = 1.0f;
    font = nullptr;
    scale = 1.0f;
    aspect = 1.0f;
}

void soundstyle_c::Default()
{
    begin = end = select = back = error = move = slider = nullptr;
}

void styledef_c::Default()
{
    bg.Default();
    for (textstyle_c &t : text)
        t.Default();
    sounds.Default();
    special = 0;
}

void styledef_c::CopyDetail(const styledef_c &other)
{
    bg = other.bg;
    for (int i = 0; i < NUM_TEXT_STYLES; i++)
        text[i] = other.text[i];
    sounds = other.sounds;
    special = other.special;
}

styledef_c *styledef_container_c::Lookup(const char *name) const
{
    return LookupLast(name);
}

static void StyleStartEntry(const char *name, bool extend)
{
    name = QSL_EntryName(name, "style", "STYLE_WITH_NO_NAME");
    dynamic_style = QSL_BeginEntry(styledefs, styledefs.LookupLast(name), name, extend, "style");
}

static void StyleParseField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(style_commands, field, contents, dynamic_style))
        QSL_WarnError("Unknown styles.qsl command: %s\n", field);
}

static void StyleFinishEntry()
{
}

static void StyleClearAll()
{
    plib::Warning("Ignoring #CLEARALL in styles.qsl\n");
}

static const readinfo_s style_readinfo = {
    "Styles",        "styles.qsl",    "QSLSTYLE",       "STYLES",      nullptr, 0,
    StyleStartEntry, StyleParseField, StyleFinishEntry, StyleClearAll,
};

bool QSL_ReadStyles(const void *data, int size)
{
    return QSL_ReadKind(style_readinfo, data, size);
}

void QSL_StyleInit()
{
    styledefs.Clear();
    default_style = nullptr;
}

void QSL_StyleCleanUp()
{
    if (styledefs.GetSize() == 0)
        plib::FatalError("There are no styles defined in QSL !\n");

    default_style = styledefs.Lookup("DEFAULT");
    if (!default_style)
        plib::FatalError("Styles.qsl is missing the [DEFAULT] style.\n");

    if (!default_style->text[TEXT_STYLE_Normal].font)
        plib::Warning("The [DEFAULT] style is missing TEXT.FONT\n");

    styledefs.Trim();
}

void QSL_StyleGetSpecials(const char *value, void *destination)
{
    QSL_MainGetFlags(value, destination, style_specials, "Unknown style special: %s");
}
