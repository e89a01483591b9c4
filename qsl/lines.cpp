// Line type definitions: the "LINES" kind with its field tables, keyword
// tables and value parsers, the parts a line type embeds, and the finish
// rules that turn scroll words and marker values into final fields.
#include "qsl/lines.h"

#include <cstring>

#include "qsl/fields.h"
#include "qsl/main.h"
#include "qsl/sounds.h"

linetype_container_c linetypes;
// Owned here: QSL_LinedefInit deletes the previous one and makes another.
linetype_c *default_linetype;

// The entry being read, set by LinedefStartEntry and used by the field and finish callbacks.
static linetype_c *dynamic_line;

// The "SCROLL" words of the entry being read, turned into speeds when it
// ends.
static int scrolling_dir;
// One speed for both axes; the sign is chosen per axis in LinedefFinishEntry.
static float scrolling_speed;

// Each axis has one bit that says it scrolls and one that picks the direction. A direction bit
// counts only with its axis bit: LEFT is 0x4 | 0x8 = 0xC, RIGHT is 0x4 alone, UP is 0x3 and DOWN
// is 0x1.
enum scroll_dir_e
{
    SCROLL_VERTICAL = 0x1,
    SCROLL_UPWARDS = 0x2,
    SCROLL_ACROSS = 0x4,
    SCROLL_LEFTWARDS = 0x8
};

// Given to both the floor and the ceiling part by the CRUSH field, which takes no amount of its
// own.
constexpr int CRUSH_DAMAGE = 10;
constexpr float FRICTION_LOWEST = 0.05f;
constexpr float VISCOSITY_HIGHEST = 0.95f;

//
// Keyword tables
//

static const specflags_t s_trigger[] = {
    { "WALK", line_walkable, false },
    { "PUSH", line_pushable, false },
    { "SHOOT", line_shootable, false },
    { "MANUAL", line_manual, false },
    { nullptr, 0, false },
};

// MISSILE carries no bit: it is accepted without a warning but adds no activator.
static const specflags_t s_activators[] = {
    { "PLAYER", trig_player, false },
    { "MONSTER", trig_monster, false },
    { "OTHER", trig_other, false },
    { "NOBOT", trig_nobot, false },
    { "MISSILE", 0, false },
    { nullptr, 0, false },
};

// NONE has no bits either, so it leaves keys that were already given in place. REQUIRES_ALL
// includes KF_STRICTLY_ALL, and plain key words after it are therefore ignored by
// QSL_LineGetSecurity.
static const specflags_t s_keys[] = {
    { "NONE", 0, false },
    { "BLUE_CARD", KF_BlueCard, false },
    { "YELLOW_CARD", KF_YellowCard, false },
    { "RED_CARD", KF_RedCard, false },
    { "BLUE_SKULL", KF_BlueSkull, false },
    { "YELLOW_SKULL", KF_YellowSkull, false },
    { "RED_SKULL", KF_RedSkull, false },
    { "GREEN_CARD", KF_GreenCard, false },
    { "GREEN_SKULL", KF_GreenSkull, false },
    { "GOLD_KEY", 0x100, false },
    { "SILVER_KEY", 0x200, false },
    { "BRASS_KEY", 0x400, false },
    { "COPPER_KEY", 0x800, false },
    { "STEEL_KEY", 0x1000, false },
    { "WOODEN_KEY", 0x2000, false },
    { "FIRE_KEY", 0x4000, false },
    { "WATER_KEY", 0x8000, false },
    { "REQUIRES_ALL", KF_STRICTLY_ALL | 0x77, false },
    { nullptr, 0, false },
};

static const specflags_t s_scroll[] = {
    { "NONE", 0, false },
    { "UP", SCROLL_VERTICAL | SCROLL_UPWARDS, false },
    { "DOWN", SCROLL_VERTICAL, false },
    { "LEFT", SCROLL_ACROSS | SCROLL_LEFTWARDS, false },
    { "RIGHT", SCROLL_ACROSS, false },
    { nullptr, 0, false },
};

static const specflags_t line_specials[] = {
    { "MUST_REACH", 0x1, false },
    { "SWITCH_SEPARATE", 0x2, false },
    { "BACK_SECTOR", 0x4, false },
    { nullptr, 0, false },
};

// RIGHT and LEFT stand for the three wall parts of their side; the two LEFT_REVERSE words are
// separate and not part of LEFT. The table serves both SCROLL_PARTS and LINE_PARTS.
static const specflags_t scrollpart_specials[] = {
    { "RIGHT_UPPER", SCPT_RightUpper, false },
    { "RIGHT_MIDDLE", SCPT_RightMiddle, false },
    { "RIGHT_LOWER", SCPT_RightLower, false },
    { "RIGHT", SCPT_RightUpper | SCPT_RightMiddle | SCPT_RightLower, false },
    { "LEFT_UPPER", SCPT_LeftUpper, false },
    { "LEFT_MIDDLE", SCPT_LeftMiddle, false },
    { "LEFT_LOWER", SCPT_LeftLower, false },
    { "LEFT", SCPT_LeftUpper | SCPT_LeftMiddle | SCPT_LeftLower, false },
    { "LEFT_REVERSE_X", SCPT_LeftRevX, false },
    { "LEFT_REVERSE_Y", SCPT_LeftRevY, false },
    { nullptr, 0, false },
};

// Two words are combinations. ALL_SAME, 0xF, is RELATIVE, SAME_HEIGHT, SAME_SPEED and SAME_OFFSET
// together. PRESERVE, 0x16, is 0x2 | 0x4 | 0x10, that is SAME_HEIGHT, SAME_SPEED and SAME_DIR. If
// one of those bits changes, the combinations must change with it.
static const specflags_t teleport_specials[] = {
    { "RELATIVE", 0x1, false },
    { "SAME_HEIGHT", 0x2, false },
    { "SAME_SPEED", 0x4, false },
    { "SAME_OFFSET", 0x8, false },
    { "ALL_SAME", 0xF, false },
    { "LINE", 0x100, false },
    { "FLIPPED", 0x200, false },
    { "SILENT", 0x400, false },
    { "SAME_DIR", 0x10, false },
    { "ROTATE", 0x20, false },
    { "PRESERVE", 0x16, false },
    { nullptr, 0, false },
};

static const specflags_t ef_control_types[] = {
    { "NONE", 0, false },
    { "REMOVE", 1, false },
    { nullptr, 0, false },
};

// THIN, THICK and LIQUID bring in EF_PRESENT, which LinedefFinishEntry requires of any extrafloor.
// SHADE is marked as reversed because its flag, EF_NOSHADE, says the opposite. SHOOT_THROUGH is a
// known word without any bit.
static const specflags_t extrafloor_types[] = {
    { "THIN", EF_PRESENT, false },
    { "THICK", EF_PRESENT | EF_THICK, false },
    { "LIQUID", EF_PRESENT | EF_LIQUID, false },
    { "SEE_THROUGH", EF_SEE_THROUGH, false },
    { "WATER", EF_WATER, false },
    { "SHADE", EF_NOSHADE, true },
    { "FLOODER", EF_FLOODER, false },
    { "SIDE_UPPER", EF_SIDE_UPPER, false },
    { "SIDE_LOWER", EF_SIDE_LOWER, false },
    { "SIDE_MIDY", EF_SIDE_MIDY, false },
    { "BOOMTEX", EF_BOOMTEX, false },
    { "FALL_THROUGH", EF_LIQUID, false },
    { "SHOOT_THROUGH", 0, false },
    { nullptr, 0, false },
};

static const specflags_t slope_type_names[] = {
    { "FAKE_FLOOR", 0x1, false },
    { "FAKE_CEILING", 0x2, false },
    { nullptr, 0, false },
};

static const specflags_t portal_effect_names[] = {
    { "STANDARD", 0x1, false },
    { "MIRROR", 0x2, false },
    { "CAMERA", 0x4, false },
    { nullptr, 0, false },
};

// There is no NONE row in this table or in the line effect, slope and portal ones, because
// GetFlags deals with that word before the table is searched.
static const specflags_t sector_effect_names[] = {
    { "LIGHT_FLOOR", 0x1, false },      { "LIGHT_CEILING", 0x2, false },
    { "SCROLL_FLOOR", 0x4, false },     { "SCROLL_CEILING", 0x8, false },
    { "PUSH_THINGS", 0x10, false },     { "SET_FRICTION", 0x1000, false },
    { "WIND_FORCE", 0x2000, false },    { "CURRENT_FORCE", 0x4000, false },
    { "POINT_FORCE", 0x8000, false },   { "RESET_FLOOR", 0x40, false },
    { "RESET_CEILING", 0x80, false },   { "ALIGN_FLOOR", 0x400, false },
    { "ALIGN_CEILING", 0x800, false },  { "SCALE_FLOOR", 0x100, false },
    { "SCALE_CEILING", 0x200, false },  { nullptr, 0, false },
};

static const specflags_t line_effect_names[] = {
    { "TRANSLUCENT", 0x1, false },   { "VECTOR_SCROLL", 0x2, false },
    { "OFFSET_SCROLL", 0x4, false }, { "SCALE_TEX", 0x8, false },
    { "SKEW_TEX", 0x10, false },     { "LIGHT_WALL", 0x20, false },
    { "UNBLOCK_THINGS", 0x40, false }, { "BLOCK_SHOTS", 0x80, false },
    { "BLOCK_SIGHT", 0x100, false }, { nullptr, 0, false },
};

static const specflags_t slidingdoor_names[] = {
    { "NONE", SLIDE_None, false },     { "LEFT", SLIDE_Left, false },
    { "RIGHT", SLIDE_Right, false },   { "CENTER", SLIDE_Center, false },
    { "CENTRE", SLIDE_Center, false }, { nullptr, 0, false },
};

//
// Field tables
//

#define LINE_PART(path) [](void *r) -> void * { return &static_cast<linetype_c *>(r)->path; }

static const commandlist_s slider_commands[] = {
    { "TYPE", QSL_LineGetSlideType, QSL_FIELD(sliding_door_c, type), nullptr },
    { "SPEED", QSL_MainGetFloat, QSL_FIELD(sliding_door_c, speed), nullptr },
    { "PAUSE_TIME", QSL_MainGetTime, QSL_FIELD(sliding_door_c, wait), nullptr },
    { "SEE_THROUGH", QSL_MainGetBoolean, QSL_FIELD(sliding_door_c, see_through), nullptr },
    { "DISTANCE", QSL_MainGetPercent, QSL_FIELD(sliding_door_c, distance), nullptr },
    { "SFX_START", QSL_MainLookupSound, QSL_FIELD(sliding_door_c, sfx_start), nullptr },
    { "SFX_OPEN", QSL_MainLookupSound, QSL_FIELD(sliding_door_c, sfx_open), nullptr },
    { "SFX_CLOSE", QSL_MainLookupSound, QSL_FIELD(sliding_door_c, sfx_close), nullptr },
    { "SFX_STOP", QSL_MainLookupSound, QSL_FIELD(sliding_door_c, sfx_stop), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const commandlist_s ladder_commands[] = {
    { "HEIGHT", QSL_MainGetFloat, QSL_FIELD(ladderdef_c, height), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// The "*" rows hand a whole part to a sub-table, while the LINE_PART rows reach single fields
// inside a part under flat names such as LIGHT_LEVEL. TRANSLUCENCY and EXTRAFLOOR_TRANSLUCENCY
// write the same field, so the later one in an entry wins. SECSPECIAL, CRUSH, SCROLL,
// SCROLLING_SPEED and TEMPLATE are absent because LinedefParseField takes them first.
static const commandlist_s linedef_commands[] = {
    { "*FLOOR", nullptr, QSL_FIELD(linetype_c, f), floor_commands },
    { "*CEILING", nullptr, QSL_FIELD(linetype_c, c), floor_commands },
    { "*SLIDER", nullptr, QSL_FIELD(linetype_c, s), slider_commands },
    { "*LADDER", nullptr, QSL_FIELD(linetype_c, ladder), ladder_commands },
    { "NEWTRIGGER", QSL_MainGetNumeric, QSL_FIELD(linetype_c, newtrignum), nullptr },
    { "ACTIVATORS", QSL_LineGetActivators, QSL_FIELD(linetype_c, obj), nullptr },
    { "TYPE", QSL_LineGetTrigType, QSL_FIELD(linetype_c, type), nullptr },
    { "KEYS", QSL_LineGetSecurity, QSL_FIELD(linetype_c, keys), nullptr },
    { "FAILED_MESSAGE", QSL_MainGetString, QSL_FIELD(linetype_c, failedmessage), nullptr },
    { "FAILED_SFX", QSL_MainLookupSound, QSL_FIELD(linetype_c, failed_sfx), nullptr },
    { "COUNT", QSL_MainGetNumeric, QSL_FIELD(linetype_c, count), nullptr },
    { "DONUT", QSL_MainGetBoolean, LINE_PART(d.dodonut), nullptr },
    { "DONUT_IN_SFX", QSL_MainLookupSound, LINE_PART(d.d_sfxin), nullptr },
    { "DONUT_IN_SFXSTOP", QSL_MainLookupSound, LINE_PART(d.d_sfxinstop), nullptr },
    { "DONUT_OUT_SFX", QSL_MainLookupSound, LINE_PART(d.d_sfxout), nullptr },
    { "DONUT_OUT_SFXSTOP", QSL_MainLookupSound, LINE_PART(d.d_sfxoutstop), nullptr },
    { "TELEPORT", QSL_MainGetBoolean, LINE_PART(t.teleport), nullptr },
    { "TELEPORT_DELAY", QSL_MainGetTime, LINE_PART(t.delay), nullptr },
    { "TELEIN_EFFECTOBJ", QSL_MainGetString, LINE_PART(t.inspawnobj_ref), nullptr },
    { "TELEOUT_EFFECTOBJ", QSL_MainGetString, LINE_PART(t.outspawnobj_ref), nullptr },
    { "TELEPORT_SPECIAL", QSL_LineGetTeleportSpecial, LINE_PART(t.special), nullptr },
    { "LIGHT_TYPE", QSL_SectGetLighttype, LINE_PART(l.type), nullptr },
    { "LIGHT_LEVEL", QSL_MainGetNumeric, LINE_PART(l.level), nullptr },
    { "LIGHT_DARK_TIME", QSL_MainGetTime, LINE_PART(l.darktime), nullptr },
    { "LIGHT_BRIGHT_TIME", QSL_MainGetTime, LINE_PART(l.brighttime), nullptr },
    { "LIGHT_CHANCE", QSL_MainGetPercent, LINE_PART(l.chance), nullptr },
    { "LIGHT_SYNC", QSL_MainGetTime, LINE_PART(l.sync), nullptr },
    { "LIGHT_STEP", QSL_MainGetNumeric, LINE_PART(l.step), nullptr },
    { "EXIT", QSL_SectGetExit, QSL_FIELD(linetype_c, e_exit), nullptr },
    { "HUB_EXIT", QSL_MainGetNumeric, QSL_FIELD(linetype_c, hub_exit), nullptr },
    { "SCROLL_XSPEED", QSL_MainGetFloat, QSL_FIELD(linetype_c, s_xspeed), nullptr },
    { "SCROLL_YSPEED", QSL_MainGetFloat, QSL_FIELD(linetype_c, s_yspeed), nullptr },
    { "SCROLL_PARTS", QSL_LineGetScrollPart, QSL_FIELD(linetype_c, scroll_parts), nullptr },
    { "USE_COLOURMAP", QSL_MainGetColourmap, QSL_FIELD(linetype_c, use_colourmap), nullptr },
    { "GRAVITY", QSL_MainGetFloat, QSL_FIELD(linetype_c, gravity), nullptr },
    { "FRICTION", QSL_MainGetFloat, QSL_FIELD(linetype_c, friction), nullptr },
    { "VISCOSITY", QSL_MainGetFloat, QSL_FIELD(linetype_c, viscosity), nullptr },
    { "DRAG", QSL_MainGetFloat, QSL_FIELD(linetype_c, drag), nullptr },
    { "AMBIENT_SOUND", QSL_MainLookupSound, QSL_FIELD(linetype_c, ambient_sfx), nullptr },
    { "ACTIVATE_SOUND", QSL_MainLookupSound, QSL_FIELD(linetype_c, activate_sfx), nullptr },
    { "MUSIC", QSL_MainGetNumeric, QSL_FIELD(linetype_c, music), nullptr },
    { "AUTO", QSL_MainGetBoolean, QSL_FIELD(linetype_c, autoline), nullptr },
    { "SINGLESIDED", QSL_MainGetBoolean, QSL_FIELD(linetype_c, singlesided), nullptr },
    { "EXTRAFLOOR_TYPE", QSL_LineGetExtraFloor, LINE_PART(ef.type), nullptr },
    { "EXTRAFLOOR_CONTROL", QSL_LineGetEFControl, LINE_PART(ef.control), nullptr },
    { "TRANSLUCENCY", QSL_MainGetPercent, QSL_FIELD(linetype_c, translucency), nullptr },
    { "WHEN_APPEAR", QSL_MainGetWhenAppear, QSL_FIELD(linetype_c, appear), nullptr },
    { "SPECIAL", QSL_LineGetSpecialFlags, QSL_FIELD(linetype_c, special_flags), nullptr },
    { "RADIUS_TRIGGER", QSL_LineGetRadTrig, QSL_FIELD(linetype_c, trigger_effect), nullptr },
    { "LINE_EFFECT", QSL_LineGetLineEffect, QSL_FIELD(linetype_c, line_effect), nullptr },
    { "LINE_PARTS", QSL_LineGetScrollPart, QSL_FIELD(linetype_c, line_parts), nullptr },
    { "SECTOR_EFFECT", QSL_LineGetSectorEffect, QSL_FIELD(linetype_c, sector_effect), nullptr },
    { "PORTAL_TYPE", QSL_LineGetPortalEffect, QSL_FIELD(linetype_c, portal_effect), nullptr },
    { "SLOPE_TYPE", QSL_LineGetSlopeType, QSL_FIELD(linetype_c, slope_type), nullptr },
    { "COLOUR", QSL_MainGetRGB, QSL_FIELD(linetype_c, fx_color), nullptr },
    { "EXTRAFLOOR_TRANSLUCENCY", QSL_MainGetPercent, QSL_FIELD(linetype_c, translucency),
      nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

//
// Value parsers
//

void QSL_LineGetTrigType(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, s_trigger, "Unknown Trigger type %s\n");
}

// Bits are added to the field, so several words build up a set, on top of whatever a template or
// the extended entry supplied. No word takes an activator away again.
void QSL_LineGetActivators(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    int bits;
    if (!QSL_MainLookupKeyword(s_activators, value, &bits))
    {
        QSL_WarnError("Unknown Activator type %s\n", value);
        return;
    }
    *(int *)destination |= bits;
}

// "+KEY" words are all needed together; once one is given, plain words
// are ignored.
void QSL_LineGetSecurity(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    int *keys = (int *)destination;

    // The sign is stripped before the lookup, so the table needs just the bare key names.
    bool required = value[0] == '+';
    const char *word = required ? value + 1 : value;

    int bits;
    if (!QSL_MainLookupKeyword(s_keys, word, &bits))
    {
        QSL_WarnError("Unknown key type %s\n", word);
        return;
    }

    // The order of the words matters. RED_CARD followed by +BLUE_CARD ends with both keys and
    // KF_STRICTLY_ALL, so both are needed; +BLUE_CARD followed by RED_CARD ends with the blue card
    // alone, since the plain word arrives after the strict flag.
    if (required)
        *keys |= bits | KF_STRICTLY_ALL;
    else if (!(*keys & KF_STRICTLY_ALL))
        *keys |= bits;
}

// With `none_clears`, the word "NONE" empties the field.
static void GetFlags(const char *value, void *destination, const specflags_t *table,
                     bool none_clears, const char *unknown)
{
    PLIB_ASSERT(value && destination);
    // NONE wipes the entire field, including bits inherited from a template, which lets an entry
    // drop an effect it does not want.
    if (none_clears && QSL_CompareName(value, "NONE") == 0)
        *(int *)destination = 0;
    else
        QSL_MainGetFlags(value, destination, table, unknown);
}

// NONE is not special for this field or for the teleport specials: it goes to the table like any
// other word, and neither table has it.
void QSL_LineGetSpecialFlags(const char *value, void *destination)
{
    GetFlags(value, destination, line_specials, false, "Unknown line special: %s");
}

void QSL_LineGetTeleportSpecial(const char *value, void *destination)
{
    GetFlags(value, destination, teleport_specials, false,
             "QSL_LineGetTeleportSpecial: Unknown Special: %s\n");
}

void QSL_LineGetSlopeType(const char *value, void *destination)
{
    GetFlags(value, destination, slope_type_names, true, "Unknown slope type: %s");
}

void QSL_LineGetPortalEffect(const char *value, void *destination)
{
    GetFlags(value, destination, portal_effect_names, true, "Unknown portal type: %s");
}

void QSL_LineGetSectorEffect(const char *value, void *destination)
{
    GetFlags(value, destination, sector_effect_names, true, "Unknown sector effect type: %s");
}

void QSL_LineGetLineEffect(const char *value, void *destination)
{
    GetFlags(value, destination, line_effect_names, true, "Unknown line effect type: %s");
}

// Bits gathered here are checked as a set in LinedefFinishEntry. After NONE the type is 0 and
// those checks are skipped.
void QSL_LineGetExtraFloor(const char *value, void *destination)
{
    GetFlags(value, destination, extrafloor_types, true, "Unknown Extrafloor Type: %s\n");
}

void QSL_LineGetScrollPart(const char *value, void *destination)
{
    GetFlags(value, destination, scrollpart_specials, true,
             "QSL_LineGetScrollPart: Unknown Part: %s");
}

void QSL_LineGetEFControl(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, ef_control_types, "Unknown CONTROL_EXTRAFLOOR tag: %s");
}

void QSL_LineGetSlideType(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, slidingdoor_names,
                       "QSL_LineGetSlideType: Unknown slider: %s\n");
}

// The field is a signed switch: 1 for enable, -1 for disable, and the default 0 when the entry
// says nothing. An unknown word leaves the former value.
void QSL_LineGetRadTrig(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
    if (QSL_CompareName(value, "ENABLE_TAGGED") == 0)
        *(int *)destination = 1;
    else if (QSL_CompareName(value, "DISABLE_TAGGED") == 0)
        *(int *)destination = -1;
    else
        QSL_WarnError("QSL_LineGetRadTrig: Unknown effect: %s\n", value);
}

//
// The parts
//

donutdef_c::donutdef_c()
{
    Default();
}

void donutdef_c::Default()
{
    dodonut = false;
    d_sfxin = nullptr;
    d_sfxinstop = nullptr;
    d_sfxout = nullptr;
    d_sfxoutstop = nullptr;
}

ladderdef_c::ladderdef_c()
{
    Default();
}

void ladderdef_c::Default()
{
    height = 0;
}

sliding_door_c::sliding_door_c()
{
    Default();
}

// Speed, wait and distance hold usable values although the type is SLIDE_None, so an entry that
// gives nothing but a slider TYPE still gets a complete door.
void sliding_door_c::Default()
{
    type = SLIDE_None;
    speed = 4.0f;
    wait = 150;
    see_through = false;
    distance = 0.9f;
    sfx_start = nullptr;
    sfx_open = nullptr;
    sfx_close = nullptr;
    sfx_stop = nullptr;
}

teleportdef_c::teleportdef_c()
{
    Default();
}

// The effect object pointers are cleared along with the names they come from; QSL_LinedefCleanUp
// fills the pointers from the names.
void teleportdef_c::Default()
{
    teleport = false;
    inspawnobj = nullptr;
    inspawnobj_ref.Clear();
    outspawnobj = nullptr;
    outspawnobj_ref.Clear();
    delay = 0;
    special = 0;
}

extrafloordef_c::extrafloordef_c()
{
    Default();
}

// A type of 0 means that the line makes no extrafloor; LinedefFinishEntry tests for just that.
void extrafloordef_c::Default()
{
    type = 0;
    control = 0;
}

//
// Line types
//

linetype_c::linetype_c() : number(0)
{
    Default();
}

// Leaves `number` alone, as it is the identity of the entry and not one of its details.
void linetype_c::Default()
{
    newtrignum = 0;
    type = line_none;
    obj = 0;
    keys = 0;
    // LinedefFinishEntry turns an explicit COUNT of 0 into this same value, so 0 does not survive
    // reading.
    count = -1;
    f.Default(MPD_LINE_FLOOR);
    c.Default(MPD_LINE_CEILING);
    d.Default();
    s.Default();
    ladder.Default();
    t.Default();
    l.Default();
    e_exit = EXIT_NONE;
    hub_exit = 0;
    s_xspeed = 0;
    s_yspeed = 0;
    scroll_parts = 0;
    failedmessage.Clear();
    failed_sfx = nullptr;
    use_colourmap = nullptr;
    // These four use a marker for "not given", because 0 would be a value an entry could really
    // ask for. Code that reads them has to test for the marker before treating them as numbers, as
    // LinedefFinishEntry does.
    gravity = FLO_UNUSED;
    friction = FLO_UNUSED;
    viscosity = FLO_UNUSED;
    drag = FLO_UNUSED;
    ambient_sfx = nullptr;
    activate_sfx = nullptr;
    music = 0;
    autoline = false;
    singlesided = false;
    ef.Default();
    translucency = 1.0f;
    appear = APPEAR_ALWAYS;
    special_flags = 0;
    trigger_effect = 0;
    line_effect = 0;
    line_parts = 0;
    sector_effect = 0;
    portal_effect = 0;
    slope_type = 0;
    fx_color = 0;
}

// Assigns the whole object and puts the number back, so a new member is carried over without a
// change here. Sound, colourmap and thing pointers are copied as pointers, and both line types
// then refer to the same objects.
void linetype_c::CopyDetail(const linetype_c &other)
{
    if (&other == this)
        return;
    // The assignment below overwrites the number too. Without saving it, an entry that uses a
    // template would take on the template's number.
    int kept = number;
    *this = other;
    number = kept;
}

//
// The reader's callbacks
//

static void LinedefStartEntry(const char *name, bool extend)
{
    dynamic_line = QSL_BeginNumberedEntry<linetype_c>(linetypes, name, extend, "linetype",
                                                      "Bad linetype number in lines.qsl: %s\n");

    // Cleared for each entry, extensions included, or the SCROLL words of one line type would leak
    // into the next. An extension without SCROLL words still keeps its old scroll speeds, since
    // the finish step writes a speed only for an axis that was named.
    scrolling_dir = 0;
    scrolling_speed = 1.0f;
}

// Fields that need more than a single store are handled by name first, and the rest go to
// linedef_commands.
static void LinedefParseField(const char *field, const char *contents, int, bool)
{
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        linetype_c *other = linetypes.Find(
            QSL_EntryNumber(contents, "Bad linetype number for template: %s\n"));
        // A line type cannot be its own template; copying it onto itself would achieve nothing, so
        // this is reported like an unknown number.
        if (!other || other == dynamic_line)
            QSL_Error("Unknown linetype template: '%s'\n", contents);

        // Replaces what the entry has set so far, so fields placed before TEMPLATE are lost.
        // SCROLL and SCROLLING_SPEED are the exception: they wait in the file-level variables and
        // are applied at the end over the copied speeds.
        dynamic_line->CopyDetail(*other);
        return;
    }

    // Accepted and ignored; the table has no row for it and would cause a warning.
    if (QSL_CompareName(field, "SECSPECIAL") == 0)
        return;

    // The contents are not looked at: the presence of the field is enough to set the damage on
    // both parts.
    if (QSL_CompareName(field, "CRUSH") == 0)
    {
        dynamic_line->f.crush_damage = CRUSH_DAMAGE;
        dynamic_line->c.crush_damage = CRUSH_DAMAGE;
        return;
    }

    if (QSL_CompareName(field, "SCROLL") == 0)
    {
        int bits;
        // Words accumulate, so UP and LEFT together give 0x3 | 0xC = 0xF, a diagonal scroll. Bits
        // are never removed: UP and DOWN in one entry give 0x3 | 0x1 = 0x3, which is still UP, and
        // NONE does not cancel an earlier word.
        if (QSL_MainLookupKeyword(s_scroll, contents, &bits))
            scrolling_dir |= bits;
        else
            QSL_WarnError("Unknown scroll direction %s\n", contents);
        return;
    }

    // May stand before or after the SCROLL words, because speed and direction are combined when
    // the entry ends. Without a SCROLL word it has no effect.
    if (QSL_CompareName(field, "SCROLLING_SPEED") == 0)
    {
        // A plain decimal number; anything else reads as no speed.
        if (!QSL_ReadFloat(contents, &scrolling_speed))
            scrolling_speed = 0;
        return;
    }

    if (!QSL_MainParseField(linedef_commands, field, contents, dynamic_line))
        QSL_WarnError("Unknown lines.qsl command: %s\n", field);
}

// Settles the fields that depend on each other, which cannot be done while parsing because fields
// may come in any order.
static void LinedefFinishEntry()
{
    linetype_c *line = dynamic_line;

    // Up and left are positive, down and right negative. With SCROLLING_SPEED 2, DOWN gives
    // s_yspeed -2 and LEFT gives s_xspeed 2. An axis named by SCROLL replaces the value from
    // SCROLL_XSPEED or SCROLL_YSPEED; an axis not named keeps it.
    if (scrolling_dir & SCROLL_VERTICAL)
        line->s_yspeed = (scrolling_dir & SCROLL_UPWARDS) ? scrolling_speed : -scrolling_speed;
    if (scrolling_dir & SCROLL_ACROSS)
        line->s_xspeed = (scrolling_dir & SCROLL_LEFTWARDS) ? scrolling_speed : -scrolling_speed;

    if (line->count == 0)
        line->count = -1;

    // A hub number above 0 decides the exit kind, whatever the EXIT field said and wherever it
    // stood in the entry.
    if (line->hub_exit > 0)
        line->e_exit = EXIT_HUB;

    if (line->ef.type)
    {
        // An AUTO setting is dropped for a line type with an extrafloor type, even if the checks
        // below then reset that type to 0.
        line->autoline = false;

        // The two flags exclude each other. FLOODER is the one given up, and the rest of the type
        // stays as it was.
        if ((line->ef.type & EF_FLOODER) && (line->ef.type & EF_NOSHADE))
        {
            QSL_WarnError("FLOODER and NOSHADE tags cannot be used together.\n");
            line->ef.type &= ~EF_FLOODER;
        }
        // Runs after the flooder check and discards the whole type, not just the odd bits, so that
        // a nonzero type leaving here has a bit of EF_PRESENT set.
        if (!(line->ef.type & EF_PRESENT))
        {
            QSL_WarnError("Extrafloor type missing THIN, THICK or LIQUID.\n");
            line->ef.type = 0;
        }
    }

    // The marker is tested first so that an entry without friction keeps it and is not pulled up
    // to the limit. A given 0.01 becomes 0.05, and the warning is issued before the change so that
    // it shows the number from the source.
    if (line->friction != FLO_UNUSED && line->friction < FRICTION_LOWEST)
    {
        QSL_WarnError("Friction value too low (%1.2f), it would prevent all movement.\n",
                      line->friction);
        line->friction = FRICTION_LOWEST;
    }

    // The same treatment at the upper end: 0.99 becomes 0.95, while 0.95 itself passes unchanged.
    if (line->viscosity != FLO_UNUSED && line->viscosity > VISCOSITY_HIGHEST)
    {
        QSL_WarnError("Viscosity value too high (%1.2f), it would prevent all movement.\n",
                      line->viscosity);
        line->viscosity = VISCOSITY_HIGHEST;
    }
}

static void LinedefClearAll()
{
    linetypes.Reset();
}

static const readinfo_s linedef_readinfo = {
    "Lines",          "lines.qsl",      "QSLLINE",          "LINES",        nullptr, 0,
    LinedefStartEntry, LinedefParseField, LinedefFinishEntry, LinedefClearAll,
};

bool QSL_ReadLines(const void *data, int size)
{
    return QSL_ReadKind(linedef_readinfo, data, size);
}

void QSL_LinedefInit()
{
    linetypes.Reset();

    // The first call deletes a null pointer, which does nothing; later calls free the former
    // default. Pointers to the old object must not be kept across this function.
    delete default_linetype;
    default_linetype = new linetype_c;
}

// Gives null both for an entry that names no object and when no thing lookup has been installed,
// so the lookup is called only with a real name.
static const mobjtype_c *FindThing(const plib::strent_c &name)
{
    const char *text = name;
    if (!text || !qsl_lookups.thing)
        return nullptr;
    return qsl_lookups.thing(text);
}

// Effect objects are looked up here and not while parsing, so a line type may name a thing that is
// defined in a source read after it.
void QSL_LinedefCleanUp()
{
    char entry[64];
    for (int i = 0; i < linetypes.GetSize(); i++)
    {
        linetype_c *line = linetypes[i];
        // Sets the current entry name so that messages issued during the lookups can tell which
        // line type is concerned, for example "[12]  (lines.qsl)". The longest int still fits well
        // within the buffer.
        snprintf(entry, sizeof(entry), "[%d]  (lines.qsl)", line->number);
        cur_qsl_entryname = entry;

        line->t.inspawnobj = FindThing(line->t.inspawnobj_ref);
        line->t.outspawnobj = FindThing(line->t.outspawnobj_ref);
    }
    // Otherwise later messages would still carry the name of the last line type.
    cur_qsl_entryname.clear();

    linetypes.Trim();
}
