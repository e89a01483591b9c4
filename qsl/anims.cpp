// Animation definitions: the "ANIMATIONS" kind and the reader of the binary
// ANIMATED lump.
#include "qsl/anims.h"

#include <cstring>

#include "qsl/fields.h"
#include "qsl/switches.h"

// Builds the shared list of animations from two sources. Text entries go through the handlers in
// anim_readinfo: the start handler picks or creates the entry, the field handler fills it through
// the command table, and the finish handler checks the result, with dynamic_anim carrying the
// entry between them. The binary lump bypasses those handlers and appends finished entries
// straight to the same list.
animdef_container_c animdefs;

// The entry being read. AnimStartEntry must set it before a field is parsed or the entry is
// finished, as neither tests it for null.
static animdef_c *dynamic_anim;

constexpr int ANIM_DEFAULT_SPEED = 8;

// A record of the lump: kind (1 byte), last name (9), first name (9),
// speed (4, of which two are read).
constexpr int ANIM_RECORD = 23;
// The last name comes before the first name in the record: 1 + 9 = 10, 10 + 9 = 19, and 19 + 4
// gives the 23 bytes of a record.
constexpr int ANIM_LAST_AT = 1;
constexpr int ANIM_FIRST_AT = 10;
constexpr int ANIM_SPEED_AT = 19;
constexpr unsigned char ANIM_END_MARK = 0x80;

static const commandlist_s anim_commands[] = {
    { "TYPE", QSL_AnimGetType, QSL_FIELD(animdef_c, type), nullptr },
    { "SEQUENCE", QSL_AnimGetPic, QSL_FIELD(animdef_c, pics), nullptr },
    { "SPEED", QSL_MainGetTime, QSL_FIELD(animdef_c, speed), nullptr },
    { "FIRST", QSL_MainGetLumpName, QSL_FIELD(animdef_c, startname), nullptr },
    { "LAST", QSL_MainGetLumpName, QSL_FIELD(animdef_c, endname), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const specflags_t anim_types[] = {
    { "FLAT", ANIM_Flat, false },
    { "TEXTURE", ANIM_Texture, false },
    { "GRAPHIC", ANIM_Graphic, false },
    { nullptr, 0, false },
};

animdef_c::animdef_c()
{
    Default();
}

void animdef_c::Default()
{
    type = ANIM_Texture;
    pics.Clear();
    memset(startname, 0, sizeof(startname));
    memset(endname, 0, sizeof(endname));
    speed = ANIM_DEFAULT_SPEED;
}

// Leaves the name alone, so the copy keeps its own identity in the list.
void animdef_c::CopyDetail(const animdef_c &other)
{
    type = other.type;
    pics = other.pics;
    memcpy(startname, other.startname, 9);
    startname[9] = 0;
    memcpy(endname, other.endname, 9);
    endname[9] = 0;
    speed = other.speed;
}

void QSL_AnimGetType(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    int *type = (int *)destination;
    for (const specflags_t *row = anim_types; row->name; row++)
    {
        if (QSL_CompareName(value, row->name) == 0)
        {
            *type = row->flags;
            return;
        }
    }
    QSL_WarnError("Unknown animation type: %s\n", value);
    *type = ANIM_Flat;
}

void QSL_AnimGetPic(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    static_cast<plib::strlist_c *>(destination)->Insert(value);
}

static void AnimStartEntry(const char *name, bool extend)
{
    if (!name || !name[0])
    {
        QSL_WarnError("New anim entry is missing a name!");
        name = "ANIM_WITH_NO_NAME";
    }

    int index = animdefs.FindFirst(name);
    if (index >= 0)
    {
        // A redefinition reuses the existing object, so its place in the list does not change.
        // Without `extend` the old fields are reset first; with it they stay and new images join
        // the old sequence.
        dynamic_anim = animdefs[index];
        if (!extend)
            dynamic_anim->Default();
        return;
    }

    if (extend)
        QSL_Error("Unknown animdef to extend: %s\n", name);

    dynamic_anim = animdefs.Append(new animdef_c);
    dynamic_anim->name.Set(name);
}

static void AnimParseField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(anim_commands, field, contents, dynamic_anim))
        QSL_WarnError("Unknown anims.qsl command: %s\n", field);
}

static void AnimFinishEntry()
{
    animdef_c *anim = dynamic_anim;
    if (anim->speed <= 0)
    {
        QSL_WarnError("Bad TICS value for anim: %d\n", anim->speed);
        anim->speed = ANIM_DEFAULT_SPEED;
    }

    // A sequence makes the range names unnecessary. Without one, both ends of the range are
    // required, and graphics cannot use a range at all.
    if (anim->pics.GetSize() > 0)
        return;

    if (!anim->startname[0] || !anim->endname[0])
        QSL_Error("Missing animation sequence.\n");
    if (anim->type == ANIM_Graphic)
        QSL_Error("TYPE=GRAPHIC animations must use the SEQUENCE command.\n");
}

static void AnimClearAll()
{
    animdefs.Clear();
}

static const readinfo_s anim_readinfo = {
    "Anims",        "anims.qsl",    "QSLANIM",       "ANIMATIONS", nullptr, 0,
    AnimStartEntry, AnimParseField, AnimFinishEntry, AnimClearAll,
};

bool QSL_ReadAnims(const void *data, int size)
{
    return QSL_ReadKind(anim_readinfo, data, size);
}

void QSL_AnimInit()
{
    animdefs.Clear();
}

void QSL_AnimCleanUp()
{
    animdefs.Trim();
}

void QSL_ParseANIMATED(const unsigned char *data, int size)
{
    // The size is tested before the kind byte is read, so an incomplete record at the end is
    // ignored.
    for (; data && size >= ANIM_RECORD && data[0] < ANIM_END_MARK;
         data += ANIM_RECORD, size -= ANIM_RECORD)
    {
        char first[10];
        char last[10];
        QSL_LumpRecordName(data + ANIM_FIRST_AT, 8, first);
        QSL_LumpRecordName(data + ANIM_LAST_AT, 9, last);

        plib::Debugf("- ANIMATED LUMP: start '%s' : end '%s'\n", first, last);

        if (!first[0] || !last[0])
            continue;

        // Appended without a lookup, since these entries share one name and would otherwise
        // replace each other.
        animdef_c *def = animdefs.Append(new animdef_c);
        def->name.Set("BOOM_ANIM");
        def->type = (data[0] & 1) ? ANIM_Texture : ANIM_Flat;
        strcpy(def->startname, first);
        strcpy(def->endname, last);

        // Low byte first: bytes 8, 0 give 8 and bytes 0, 1 give 256. Zero becomes 1, so the speed
        // stays positive as AnimFinishEntry demands of text entries.
        int speed = data[ANIM_SPEED_AT] + 256 * data[ANIM_SPEED_AT + 1];
        def->speed = speed ? speed : 1;
    }
}
