// Image definitions: the IMAGES kind with its [prefix:NAME] entries and the
// forms of IMAGE_DATA, and the built-in definitions every game needs.
#include "qsl/images.h"

#include <cstring>
#include <string>

#include "plib/path.h"
#include "qsl/fields.h"

// Turns image entries into records of `imagedefs`, where name and namespace together identify an
// image. ImageStartEntry finds or creates the record and leaves it in `dynamic_image`, which the
// field parser and the finish step then work on, so neither may run before it. Most fields are
// stored one by one through the command table, while IMAGE_DATA picks the kind of image and fills
// the fields that kind needs. A file's format is settled only when its entry ends.
// QSL_ImageCleanUp belongs after all reading, as it adds the required pictures that are still
// undefined.
imagedef_container_c imagedefs;

// The image being read; it stays set until the next entry starts.
static imagedef_c *dynamic_image;

// IMAGE_DATA fills several fields, so its parser gets the whole definition.
static void *WholeImage(void *record)
{
    return record;
}

static const commandlist_s image_commands[] = {
    { "IMAGE_DATA", QSL_ImageGetType, WholeImage, nullptr },
    { "SPECIAL", QSL_ImageGetSpecial, QSL_FIELD(imagedef_c, special), nullptr },
    { "X_OFFSET", QSL_MainGetNumeric, QSL_FIELD(imagedef_c, x_offset), nullptr },
    { "Y_OFFSET", QSL_MainGetNumeric, QSL_FIELD(imagedef_c, y_offset), nullptr },
    { "SCALE", QSL_MainGetFloat, QSL_FIELD(imagedef_c, scale), nullptr },
    { "ASPECT", QSL_MainGetFloat, QSL_FIELD(imagedef_c, aspect), nullptr },
    { "FIX_TRANS", QSL_ImageGetFixTrans, QSL_FIELD(imagedef_c, fix_trans), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const specflags_t image_specials[] = {
    { "NOALPHA", IMGSP_NoAlpha, false },
    { "FORCE_MIP", IMGSP_Mip, false },
    { "FORCE_NOMIP", IMGSP_NoMip, false },
    { "FORCE_CLAMP", IMGSP_Clamp, false },
    { "FORCE_SMOOTH", IMGSP_Smooth, false },
    { "FORCE_NOSMOOTH", IMGSP_NoSmooth, false },
    { "CROSSHAIR", IMGSP_Crosshair, false },
    { nullptr, 0, false },
};

struct keyword_value_s
{
    const char *name;
    int value;
};

// The text before the colon of an entry name selects one of these namespaces.
static const keyword_value_s namespace_prefixes[] = {
    { "gfx", INS_Graphic },
    { "tex", INS_Texture },
    { "flat", INS_Flat },
    { "spr", INS_Sprite },
    { nullptr, 0 },
};

static const keyword_value_s builtin_kinds[] = {
    { "LINEAR", BLTIM_Linear },
    { "QUADRATIC", BLTIM_Quadratic },
    { "SHADOW", BLTIM_Shadow },
    { nullptr, 0 },
};

// JPG and JPEG are two spellings of one format.
static const keyword_value_s lump_formats[] = {
    { "PNG", LIF_PNG },
    { "JPG", LIF_JPEG },
    { "JPEG", LIF_JPEG },
    { "TGA", LIF_TGA },
    { nullptr, 0 },
};

static const keyword_value_s fixtrans_kinds[] = {
    { "NONE", FIXTRN_None },
    { "BLACKEN", FIXTRN_Blacken },
    { nullptr, 0 },
};

// The row whose name matches, or null.
static const keyword_value_s *FindKeyword(const keyword_value_s *table, const char *name)
{
    // The search stops at the row whose name is null, so every table passed in must end with one.
    for (; table->name; table++)
        if (QSL_CompareName(name, table->name) == 0)
            return table;
    return nullptr;
}

// Name and `belong` form the key that QSL_ImageCleanUp looks for; the lump and the special flags
// are used only when that search fails.
struct builtin_imagedef_s
{
    const char *name;
    int belong;
    const char *lump;
    int special;
};

// Pictures the renderer and console always draw, whether or not a source
// defines them.
static const builtin_imagedef_s builtin_imagedefs[] = {
    { "DLIGHT_EXP", INS_Graphic, "DLITEXPN", IMGSP_NoMip | IMGSP_Clamp | IMGSP_Smooth },
    { "FUZZ_MAP", INS_Texture, "FUZZMAP8", IMGSP_NoMip | IMGSP_NoSmooth },
    { "CON_FONT_2", INS_Graphic, "CONFONT2", IMGSP_NoMip | IMGSP_Clamp | IMGSP_Smooth },
};

// Default leaves the name and `belong` alone, so the constructor has to give `belong` its first
// value.
imagedef_c::imagedef_c() : belong(INS_Graphic)
{
    Default();
}

void imagedef_c::Default()
{
    type = IMGDT_Colour;
    colour = 0;
    builtin = BLTIM_Quadratic;
    info.Clear();
    format = LIF_PNG;
    special = 0;
    x_offset = 0;
    y_offset = 0;
    fix_trans = FIXTRN_None;
    scale = 1.0f;
    aspect = 1.0f;
}

// Name and `belong` are not copied: they are the record's identity, and copying them would make
// two records answer to the same lookup.
void imagedef_c::CopyDetail(const imagedef_c &other)
{
    type = other.type;
    colour = other.colour;
    builtin = other.builtin;
    info = other.info;
    format = other.format;
    special = other.special;
    x_offset = other.x_offset;
    y_offset = other.y_offset;
    fix_trans = other.fix_trans;
    scale = other.scale;
    aspect = other.aspect;
}

// Both parts must match, so gfx:SKY and tex:SKY can exist side by side. A null or empty name finds
// nothing.
imagedef_c *imagedef_container_c::Lookup(const char *name, int belong) const
{
    if (!name || !name[0])
        return nullptr;
    for (int i = 0; i < GetSize(); i++)
    {
        imagedef_c *def = (*this)[i];
        if (def->belong == belong && QSL_CompareName(QSL_NameText(def->name), name) == 0)
            return def;
    }
    return nullptr;
}

// For "tex:SKY1" the prefix "tex" gives INS_Texture and the image is named SKY1. The prefix is
// required, and there is no default namespace.
static void ImageStartEntry(const char *name, bool extend)
{
    if (!name || !name[0])
        QSL_Error("New image entry is missing a name!\n");

    // Only the first colon splits, so any later one stays part of the image name.
    const char *colon = strchr(name, ':');
    if (!colon || colon == name)
        QSL_Error("Missing image prefix.\n");

    std::string prefix(name, colon);
    const keyword_value_s *space = FindKeyword(namespace_prefixes, prefix.c_str());
    if (!space)
        QSL_Error("Invalid image prefix '%s' (use: gfx,tex,flat,spr)\n", prefix.c_str());

    const char *image_name = colon + 1;
    if (!image_name[0])
        QSL_Error("Missing image name.\n");
    // The limit applies to the name without its prefix, and a name of exactly IMAGE_NAME_LIMIT
    // characters still passes.
    if (strlen(image_name) > IMAGE_NAME_LIMIT)
        QSL_Error("Image name [%s] too long.\n", image_name);

    // The search uses the bare name and its namespace, since that is how records are stored, while
    // the name passed along still has its prefix.
    dynamic_image = QSL_BeginEntry(imagedefs, imagedefs.Lookup(image_name, space->value), name,
                                   extend, "image");
    // A new definition is named without its prefix.
    dynamic_image->name.Set(image_name);
    // A new record starts out as INS_Graphic. Without this line, "tex:SKY1" would be stored as a
    // graphic and later lookups in the texture namespace would miss it.
    dynamic_image->belong = space->value;
}

static void ImageParseField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(image_commands, field, contents, dynamic_image))
        QSL_Error("Unknown images.qsl command: %s\n", field);
}

static void ImageFinishEntry()
{
    // Only files take their format from an extension; a lump's was given in its IMAGE_DATA.
    // Waiting for the end of the entry means that only the last IMAGE_DATA counts.
    if (dynamic_image->type != IMGDT_File)
        return;

    const char *path = QSL_NameText(dynamic_image->info);
    std::string extension = plib::PATH_GetExtension(path);

    // "FILE:pics/sky.jpg" ends up as LIF_JPEG. The extension is compared without its dot, and a
    // path with none or another one is an error.
    if (QSL_CompareName(extension.c_str(), "png") == 0)
        dynamic_image->format = LIF_PNG;
    else if (QSL_CompareName(extension.c_str(), "jpg") == 0 ||
             QSL_CompareName(extension.c_str(), "jpeg") == 0)
        dynamic_image->format = LIF_JPEG;
    else if (QSL_CompareName(extension.c_str(), "tga") == 0)
        dynamic_image->format = LIF_TGA;
    else
        QSL_Error("Unknown image extension for '%s'\n", path);
}

static void ImageClearAll()
{
    // Images read so far are kept, so pointers to them remain good.
    plib::Warning("Ignoring #CLEARALL in images.qsl\n");
}

static const readinfo_s image_readinfo = {
    "Images",        "images.qsl",    "QSLIMAGE",       "IMAGES",      nullptr, 0,
    ImageStartEntry, ImageParseField, ImageFinishEntry, ImageClearAll,
};

bool QSL_ReadImages(const void *data, int size)
{
    return QSL_ReadKind(image_readinfo, data, size);
}

void QSL_ImageInit()
{
    imagedefs.Clear();
}

void QSL_ImageCleanUp()
{
    for (const builtin_imagedef_s &b : builtin_imagedefs)
    {
        // A definition from the sources wins over the built-in one, but only in the same
        // namespace: a gfx:FUZZ_MAP does not stand in for the texture.
        if (imagedefs.Lookup(b.name, b.belong))
            continue;

        // The constructor has already set the offsets, scale and aspect to their defaults, so only
        // the fields that differ per row are filled in.
        imagedef_c *def = imagedefs.Append(new imagedef_c);
        def->name.Set(b.name);
        def->belong = b.belong;
        def->type = IMGDT_Lump;
        def->info.Set(b.lump);
        def->format = LIF_PNG;
        def->special = b.special;
    }
    imagedefs.Trim();
}

// "FORMAT:LUMPNAME" of IMAGE_DATA LUMP.
static void ImageGetLump(const char *spec, imagedef_c *def)
{
    constexpr size_t FORMAT_LIMIT = 15;

    const char *colon = strchr(spec, ':');
    // Refuses a missing colon, an empty or overlong format and an empty lump name, such as "PNG:".
    if (!colon || colon == spec || (size_t)(colon - spec) > FORMAT_LIMIT || !colon[1])
        QSL_Error("Malformed image lump spec: 'LUMP:%s'\n", spec);

    std::string format(spec, colon);
    const keyword_value_s *row = FindKeyword(lump_formats, format.c_str());
    if (!row)
        QSL_Error("Unknown image format: %s (use PNG or JPEG)\n", format.c_str());

    // The record is changed only after both checks, and type, lump name and format are set
    // together.
    def->type = IMGDT_Lump;
    def->info.Set(colon + 1);
    def->format = row->value;
}

// "LUMP:PNG:TITLEPIC" is split twice: here into "LUMP" and "PNG:TITLEPIC", then by ImageGetLump
// into format and lump name. The kind decides which other fields are written; those of an earlier
// IMAGE_DATA keep their values but no longer match the type.
void QSL_ImageGetType(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    constexpr size_t KIND_LIMIT = 16;

    imagedef_c *def = static_cast<imagedef_c *>(destination);

    const char *colon = strchr(value, ':');
    // The kind may have at most 15 characters, the same as the format in ImageGetLump, although
    // the two limits are written differently. Something must follow the colon.
    if (!colon || colon == value || (size_t)(colon - value) >= KIND_LIMIT || !colon[1])
        QSL_Error("Malformed image type spec: %s\n", value);

    std::string kind(value, colon);
    const char *rest = colon + 1;

    if (QSL_CompareName(kind.c_str(), "COLOUR") == 0)
    {
        def->type = IMGDT_Colour;
        QSL_MainGetRGB(rest, &def->colour);
    }
    else if (QSL_CompareName(kind.c_str(), "BUILTIN") == 0)
    {
        // The whole remainder must be the keyword, as in "BUILTIN:SHADOW".
        const keyword_value_s *row = FindKeyword(builtin_kinds, rest);
        if (!row)
            QSL_Error("Unknown image BUILTIN kind: %s\n", rest);
        def->type = IMGDT_Builtin;
        def->builtin = row->value;
    }
    else if (QSL_CompareName(kind.c_str(), "FILE") == 0)
    {
        def->type = IMGDT_File;
        // The path is kept as given, further colons included; ImageFinishEntry looks at its
        // extension later.
        def->info.Set(rest);
    }
    else if (QSL_CompareName(kind.c_str(), "LUMP") == 0)
        ImageGetLump(rest, def);
    else
        QSL_Error("Unknown image type: %s\n", kind.c_str());
}

// Flags are added to those already set, so SPECIAL values accumulate: NOALPHA followed by
// CROSSHAIR leaves both. Nothing here removes a flag.
void QSL_ImageGetSpecial(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // It has no starting value because it is read only when the keyword was recognised.
    int flag;
    if (QSL_MainCheckSpecialFlag(value, image_specials, &flag, false, false) == CHKF_UNKNOWN)
        QSL_WarnError("Unknown image special: %s\n", value);
    else
        *static_cast<int *>(destination) |= flag;
}

// Unlike SPECIAL, this replaces the earlier value, so the last FIX_TRANS of an entry holds and
// NONE can undo BLACKEN.
void QSL_ImageGetFixTrans(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    const keyword_value_s *row = FindKeyword(fixtrans_kinds, value);
    if (!row)
        QSL_Error("Unknown FIX_TRANS type: %s\n", value);
    *static_cast<int *>(destination) = row->value;
}
