// The moving-plane and light parts of line and sector types: defaults by
// owner, copies, the plane field table and the keyword parsers.
#include "qsl/planes.h"

#include <cstring>

#include "qsl/main.h"
#include "qsl/sounds.h"

// The other end of a donut's moves, far out of reach, until the play
// simulation fills it in.
constexpr float DONUT_UNSET_OFFSET = 2147483648.0f;

// MOV_NONE has no word here: it is the value Default leaves in a plane part. The row with the null
// name ends the table.
static const specflags_t movement_types[] = {
    { "MOVE", MOV_MOVE, false },
    { "MOVEWAITRETURN", MOV_MOVEWAITRETURN, false },
    { "CONTINUOUS", MOV_CONTINUOUS, false },
    { "PLAT", MOV_PLAT, false },
    { "BUILDSTAIRS", MOV_BUILDSTAIRS, false },
    { "STOP", MOV_STOP, false },
    { "TOGGLE", MOV_TOGGLE, false },
    { "ELEVATOR", MOV_ELEVATOR, false },
    { nullptr, 0, false },
};

// Each word stands for a whole bit set, not just a kind: HISURROUNDINGCEILING is 0x002 + 0x100 +
// 0x200 = 0x302. Two things cannot be read off the words. The NEXTLOWEST rows carry REF_HIGHEST
// while the NEXTHIGHEST rows do not, and LOSURROUNDINGFLOOR is the one row that brings REF_INCLUDE
// with it.
static const specflags_t reference_types[] = {
    { "ABSOLUTE", REF_ABSOLUTE, false },
    { "FLOOR", REF_CURRENT, false },
    { "CEILING", REF_CURRENT | REF_CEILING, false },
    { "TRIGGERFLOOR", REF_TRIGGER, false },
    { "TRIGGERCEILING", REF_TRIGGER | REF_CEILING, false },
    { "LOSURROUNDINGCEILING", REF_SURROUNDING | REF_CEILING, false },
    { "HISURROUNDINGCEILING", REF_SURROUNDING | REF_CEILING | REF_HIGHEST, false },
    { "LOSURROUNDINGFLOOR", REF_SURROUNDING | REF_INCLUDE, false },
    { "HISURROUNDINGFLOOR", REF_SURROUNDING | REF_HIGHEST, false },
    { "NEXTLOWESTFLOOR", REF_SURROUNDING | REF_NEXT | REF_HIGHEST, false },
    { "NEXTHIGHESTFLOOR", REF_SURROUNDING | REF_NEXT, false },
    { "NEXTLOWESTCEILING", REF_SURROUNDING | REF_NEXT | REF_CEILING | REF_HIGHEST, false },
    { "NEXTHIGHESTCEILING", REF_SURROUNDING | REF_NEXT | REF_CEILING, false },
    { "LOWESTBOTTOMTEXTURE", REF_LOWESTLOTEXTURE, false },
    { nullptr, 0, false },
};

// The rows do not follow the order of lighttype_e, so the value must come from the row and not
// from its position: STROBE is the fourth row but has the value 6.
static const specflags_t light_types[] = {
    { "NONE", LITE_NONE, false },     { "SET", LITE_SET, false },
    { "FADE", LITE_FADE, false },     { "STROBE", LITE_STROBE, false },
    { "FLASH", LITE_FLASH, false },   { "GLOW", LITE_GLOW, false },
    { "FLICKER", LITE_FLICKER, false }, { nullptr, 0, false },
};

// "!EXIT" is the row of the bare word EXIT; the mark is skipped when the
// word is matched.
static const specflags_t exit_types[] = {
    { "NONE", EXIT_NONE, false },
    { "NORMAL", EXIT_NORMAL, false },
    { "SECRET", EXIT_SECRET, false },
    { "!EXIT", EXIT_NORMAL, false },
    { nullptr, 0, false },
};

// Each row ties a field name to a parser and the member it fills. The parsers take an untyped
// destination, so the compiler cannot notice a parser that does not suit its member; check this by
// hand when adding a row. PAUSE_TIME fills prewait and WAIT_TIME fills postwait. is_ceiling has no
// row, as it comes from the owner kind in Default.
const commandlist_s floor_commands[] = {
    { "TYPE", QSL_SectGetMType, QSL_FIELD(movplanedef_c, type), nullptr },
    { "SPEED_UP", QSL_MainGetFloat, QSL_FIELD(movplanedef_c, speed_up), nullptr },
    { "SPEED_DOWN", QSL_MainGetFloat, QSL_FIELD(movplanedef_c, speed_down), nullptr },
    { "DEST_REF", QSL_SectGetDestRef, QSL_FIELD(movplanedef_c, destref), nullptr },
    { "DEST_OFFSET", QSL_MainGetFloat, QSL_FIELD(movplanedef_c, dest), nullptr },
    { "OTHER_REF", QSL_SectGetDestRef, QSL_FIELD(movplanedef_c, otherref), nullptr },
    { "OTHER_OFFSET", QSL_MainGetFloat, QSL_FIELD(movplanedef_c, other), nullptr },
    { "CRUSH_DAMAGE", QSL_MainGetNumeric, QSL_FIELD(movplanedef_c, crush_damage), nullptr },
    { "TEXTURE", QSL_MainGetLumpName, QSL_FIELD(movplanedef_c, tex), nullptr },
    { "PAUSE_TIME", QSL_MainGetTime, QSL_FIELD(movplanedef_c, prewait), nullptr },
    { "WAIT_TIME", QSL_MainGetTime, QSL_FIELD(movplanedef_c, postwait), nullptr },
    { "SFX_START", QSL_MainLookupSound, QSL_FIELD(movplanedef_c, sfxstart), nullptr },
    { "SFX_UP", QSL_MainLookupSound, QSL_FIELD(movplanedef_c, sfxup), nullptr },
    { "SFX_DOWN", QSL_MainLookupSound, QSL_FIELD(movplanedef_c, sfxdown), nullptr },
    { "SFX_STOP", QSL_MainLookupSound, QSL_FIELD(movplanedef_c, sfxstop), nullptr },
    { "SCROLL_ANGLE", QSL_MainGetAngle, QSL_FIELD(movplanedef_c, scroll_angle), nullptr },
    { "SCROLL_SPEED", QSL_MainGetFloat, QSL_FIELD(movplanedef_c, scroll_speed), nullptr },
    { "IGNORE_TEXTURE", QSL_MainGetBoolean, QSL_FIELD(movplanedef_c, ignore_texture), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

//
// Moving planes
//

movplanedef_c::movplanedef_c()
{
    Default(MPD_SECTOR_FLOOR);
}

movplanedef_c::movplanedef_c(const movplanedef_c &other)
{
    // Default is not run first, so a member that Copy leaves out would hold an indeterminate value
    // here.
    Copy(other);
}

movplanedef_c &movplanedef_c::operator=(const movplanedef_c &other)
{
    // Without this test a self-assignment would hand memcpy the same buffer as source and target,
    // which it does not allow.
    if (&other != this)
        Copy(other);
    return *this;
}

// Copies member by member for both the copy constructor and the assignment, so a new member of the
// class must be added here as well as in Default.
void movplanedef_c::Copy(const movplanedef_c &other)
{
    type = other.type;
    is_ceiling = other.is_ceiling;
    speed_up = other.speed_up;
    speed_down = other.speed_down;
    destref = other.destref;
    dest = other.dest;
    otherref = other.otherref;
    // The parameter hides the member of the same name, hence the explicit this.
    this->other = other.other;
    // Nine bytes are copied and the tenth is set to zero, so the name is terminated even when the
    // source fills its whole buffer.
    memcpy(tex, other.tex, 9);
    tex[9] = 0;
    crush_damage = other.crush_damage;
    prewait = other.prewait;
    postwait = other.postwait;
    sfxstart = other.sfxstart;
    sfxup = other.sfxup;
    sfxdown = other.sfxdown;
    sfxstop = other.sfxstop;
    scroll_angle = other.scroll_angle;
    scroll_speed = other.scroll_speed;
    ignore_texture = other.ignore_texture;
}

void movplanedef_c::Default(int kind)
{
    struct plane_defaults_s
    {
        bool is_ceiling;
        float speed;
        float dest;
        int otherref;
        float other;
    };
    // Indexed by kind, so the rows must stay in the order of movplanedef_kind_e. Kind 3, the line
    // floor, gets speed -1 both ways and an otherref of 0x002 + 0x200 + 0x800 = 0xA02.
    static const plane_defaults_s defaults[] = {
        { true, -1.0f, 0.0f, REF_CURRENT | REF_CEILING, 0.0f },                // line ceiling
        { true, 0.0f, 0.0f, REF_ABSOLUTE, 0.0f },                              // sector ceiling
        { false, 0.5f, DONUT_UNSET_OFFSET, REF_ABSOLUTE, DONUT_UNSET_OFFSET },  // donut floor
        { false, -1.0f, 0.0f, REF_SURROUNDING | REF_HIGHEST | REF_INCLUDE, 0.0f },  // line floor
        { false, 0.0f, 0.0f, REF_ABSOLUTE, 0.0f },                             // sector floor
    };
    // Keeps the index inside the table: a kind such as -1 or 5 is treated as a sector floor. A
    // kind added after MPD_SECTOR_FLOOR needs this upper bound moved too.
    if (kind < MPD_LINE_CEILING || kind > MPD_SECTOR_FLOOR)
        kind = MPD_SECTOR_FLOOR;
    const plane_defaults_s &d = defaults[kind];

    type = MOV_NONE;
    is_ceiling = d.is_ceiling;
    speed_up = d.speed;
    speed_down = d.speed;
    destref = REF_ABSOLUTE;
    dest = d.dest;
    otherref = d.otherref;
    other = d.other;
    memset(tex, 0, sizeof(tex));
    crush_damage = 0;
    prewait = 0;
    postwait = 0;
    sfxstart = nullptr;
    sfxup = nullptr;
    sfxdown = nullptr;
    sfxstop = nullptr;
    scroll_angle = 0;
    scroll_speed = 0;
    ignore_texture = false;
}

//
// Lights
//

lightdef_c::lightdef_c()
{
    Default();
}

// The constructor relies on this alone, so a new field must be given its value here. Copies need
// no such upkeep, since the class uses the defaulted ones.
void lightdef_c::Default()
{
    type = LITE_NONE;
    level = 64;
    chance = 0.5f;
    darktime = 0;
    brighttime = 0;
    sync = 0;
    step = 8;
}

//
// Keyword parsers
//

void QSL_SectGetMType(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, movement_types, "Unknown Movement type: %s\n");
}

// INCLUDE and EXCLUDE change one bit of the value already in the field, while other words are
// looked up in reference_types. The result therefore depends on what the field held before:
// EXCLUDE turns the line floor's default otherref 0xA02 into 0x202, and INCLUDE turns it back.
void QSL_SectGetDestRef(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    // The destination must be an int, as destref and otherref are.
    int *field = (int *)destination;

    if (QSL_CompareName(value, "INCLUDE") == 0)
        *field |= REF_INCLUDE;
    else if (QSL_CompareName(value, "EXCLUDE") == 0)
        *field &= ~REF_INCLUDE;
    else if (!QSL_MainLookupKeyword(reference_types, value, field))
        QSL_WarnError("Unknown Reference Point: %s\n", value);
}

void QSL_SectGetLighttype(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, light_types, "Unknown light type: %s\n");
}

// EXIT_HUB has no word in the table, so this parser never yields it.
void QSL_SectGetExit(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    for (const specflags_t *row = exit_types; row->name; row++)
    {
        // Skipping the mark lets the plain word EXIT match and give EXIT_NORMAL, the same as
        // NORMAL.
        const char *name = row->name[0] == '!' ? row->name + 1 : row->name;
        if (QSL_CompareName(value, name) == 0)
        {
            *(int *)destination = row->flags;
            return;
        }
    }
    // Reached when no row matched; the destination then keeps its earlier value.
    QSL_WarnError("Unknown Exit type: %s\n", value);
}
