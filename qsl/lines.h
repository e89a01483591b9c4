// Line type definitions: what a line special number means (trigger, keys,
// movers, doors, teleports, lights, exits, scrolling, extra floors and
// physics), their container with its number cache, and the "LINES" kind.
#ifndef KRAG_QSL_LINES_H
#define KRAG_QSL_LINES_H

#include "plib/strings.h"
#include "qsl/containers.h"
#include "qsl/planes.h"

// Describes a line special as one linetype_c record that embeds its plane, donut, sliding door,
// ladder, teleport, light and extra floor parts by value, while sounds, things and colourmaps are
// reached through pointers. The records belong in linetypes, a numbered container tied to
// default_linetype. Definition text goes in through QSL_ReadLines, and the QSL_LineGet functions
// take one value's text and a pointer to where its result goes. QSL_Init calls QSL_LinedefInit and
// QSL_CleanUp calls QSL_LinedefCleanUp, so the records are for use between those two.
class colourmap_c;
class mobjtype_c;
struct sfx_s;

// A physics float of a definition that was not given holds this marker.
constexpr float FLO_UNUSED = 3.1808197f;

// The appearance set of a type that never said where it appears: every bit.
constexpr int APPEAR_ALWAYS = 0xFFFF;

enum trigger_e
{
    line_none = 0,
    line_shootable = 1,
    line_walkable = 2,
    line_pushable = 3,
    line_manual = 4
};

// Separate bits, so activators combine: player and monster together give 0x1 | 0x2 = 0x3.
enum trigacttype_e
{
    trig_player = 0x1,
    trig_monster = 0x2,
    trig_other = 0x4,
    trig_nobot = 0x8
};

// Low 16 bits are keys; one of them opens unless KF_STRICTLY_ALL is set.
enum keys_e
{
    KF_BlueCard = 0x1,
    KF_YellowCard = 0x2,
    KF_RedCard = 0x4,
    KF_GreenCard = 0x8,
    KF_BlueSkull = 0x10,
    KF_YellowSkull = 0x20,
    KF_RedSkull = 0x40,
    KF_GreenSkull = 0x80,
    // Masks off the flags above bit 15: blue card, red card and KF_STRICTLY_ALL make 0x10005, and
    // & KF_MASK leaves 0x5. A new key has to fit within these 16 bits.
    KF_MASK = 0xFFFF,
    KF_STRICTLY_ALL = 0x10000,
    KF_BOOM_SKCK = 0x20000  // a card and the skull of its colour stand for each other
};

// A left part is its right part shifted up four bits, so both middles are 0x2 | 0x20 = 0x22. The
// two Rev bits share the same set, so test bits rather than comparing the whole number.
enum scroll_part_e
{
    SCPT_RightUpper = 0x1,
    SCPT_RightMiddle = 0x2,
    SCPT_RightLower = 0x4,
    SCPT_LeftUpper = 0x10,
    SCPT_LeftMiddle = 0x20,
    SCPT_LeftLower = 0x40,
    SCPT_LeftRevX = 0x100,
    SCPT_LeftRevY = 0x200
};

enum extrafloor_type_e
{
    EF_PRESENT = 0x1,
    EF_THICK = 0x2,
    EF_LIQUID = 0x4,
    EF_SEE_THROUGH = 0x10,
    EF_WATER = 0x20,
    EF_FLOODER = 0x40,
    EF_NOSHADE = 0x80,
    EF_SIDE_UPPER = 0x100,
    EF_SIDE_LOWER = 0x200,
    EF_SIDE_MIDY = 0x800,
    EF_BOOMTEX = 0x1000
};

// Plain choices, not bits: SLIDE_Left | SLIDE_Right would be 3, which is SLIDE_Center.
enum slidetype_e
{
    SLIDE_None = 0,
    SLIDE_Left = 1,
    SLIDE_Right = 2,
    SLIDE_Center = 3
};

class donutdef_c
{
public:
    donutdef_c();
    donutdef_c(const donutdef_c &other) = default;
    donutdef_c &operator=(const donutdef_c &other) = default;

    void Default();
    // Copies member by member, so both definitions then point at the same sfx_s; destroying either
    // one frees no sound.
    void Copy(const donutdef_c &other) { *this = other; }

    bool dodonut;
    sfx_s *d_sfxin;
    sfx_s *d_sfxinstop;
    sfx_s *d_sfxout;
    sfx_s *d_sfxoutstop;
};

class ladderdef_c
{
public:
    ladderdef_c();
    ladderdef_c(const ladderdef_c &other) = default;
    ladderdef_c &operator=(const ladderdef_c &other) = default;

    void Default();
    void Copy(const ladderdef_c &other) { *this = other; }

    float height;
};

class sliding_door_c
{
public:
    sliding_door_c();
    sliding_door_c(const sliding_door_c &other) = default;
    sliding_door_c &operator=(const sliding_door_c &other) = default;

    void Default();
    void Copy(const sliding_door_c &other) { *this = other; }

    int type;
    float speed;
    int wait;
    bool see_through;
    float distance;
    sfx_s *sfx_start;
    sfx_s *sfx_open;
    sfx_s *sfx_close;
    sfx_s *sfx_stop;
};

class teleportdef_c
{
public:
    teleportdef_c();
    teleportdef_c(const teleportdef_c &other) = default;
    teleportdef_c &operator=(const teleportdef_c &other) = default;

    void Default();
    // Carries over the object pointers together with their _ref strings. Setting one of a pair
    // later does not update the other.
    void Copy(const teleportdef_c &other) { *this = other; }

    bool teleport;
    const mobjtype_c *inspawnobj;
    plib::strent_c inspawnobj_ref;
    const mobjtype_c *outspawnobj;
    plib::strent_c outspawnobj_ref;
    int delay;
    int special;
};

class extrafloordef_c
{
public:
    extrafloordef_c();
    extrafloordef_c(const extrafloordef_c &other) = default;
    extrafloordef_c &operator=(const extrafloordef_c &other) = default;

    void Default();
    void Copy(const extrafloordef_c &other) { *this = other; }

    int type;
    int control;
};

class linetype_c
{
public:
    linetype_c();

    void Default();
    // Assignment is private and copy construction deleted, so other code calls this to take over
    // another line type's contents.
    void CopyDetail(const linetype_c &other);

    int number;
    int newtrignum;
    int type;
    int obj;
    int keys;
    int count;
    movplanedef_c f;
    movplanedef_c c;
    donutdef_c d;
    sliding_door_c s;
    ladderdef_c ladder;
    teleportdef_c t;
    lightdef_c l;
    int e_exit;
    int hub_exit;
    float s_xspeed;
    float s_yspeed;
    int scroll_parts;
    plib::strent_c failedmessage;
    sfx_s *failed_sfx;
    const colourmap_c *use_colourmap;
    // Zero can be a real setting here, so compare with FLO_UNUSED before calculating with a
    // physics float.
    float gravity;
    float friction;
    float viscosity;
    float drag;
    sfx_s *ambient_sfx;
    sfx_s *activate_sfx;
    int music;
    bool autoline;
    bool singlesided;
    extrafloordef_c ef;
    float translucency;
    int appear;
    int special_flags;
    int trigger_effect;
    int line_effect;
    int line_parts;
    int sector_effect;
    int portal_effect;
    int slope_type;
    int fx_color;

private:
    // Keeps a record from being passed or returned by value as a copy; use references or pointers.
    linetype_c(const linetype_c &) = delete;
    linetype_c &operator=(const linetype_c &) = default;
};

extern linetype_c *default_linetype;

class linetype_container_c : public qsl_numbered_container_c<linetype_c>
{
public:
    // Passes the address of the pointer, not its current value, so the container can be
    // constructed before default_linetype is set.
    linetype_container_c() : qsl_numbered_container_c<linetype_c>(&default_linetype) {}
};

extern linetype_container_c linetypes;

bool QSL_ReadLines(const void *data, int size);
void QSL_LinedefInit();
// Runs after QSL_MobjCleanUp but before QSL_SFXCleanUp, so it must not rely on thing types still
// existing.
void QSL_LinedefCleanUp();

// The void pointer hides the target's type from the compiler, so the caller must match it to what
// the parser writes. The lexer clears its token after each field_value call, so text taken from it
// must be copied if kept.
void QSL_LineGetTrigType(const char *value, void *destination);
void QSL_LineGetActivators(const char *value, void *destination);
void QSL_LineGetSecurity(const char *value, void *destination);
void QSL_LineGetSpecialFlags(const char *value, void *destination);
void QSL_LineGetTeleportSpecial(const char *value, void *destination);
void QSL_LineGetSlopeType(const char *value, void *destination);
void QSL_LineGetPortalEffect(const char *value, void *destination);
void QSL_LineGetSectorEffect(const char *value, void *destination);
void QSL_LineGetLineEffect(const char *value, void *destination);
void QSL_LineGetExtraFloor(const char *value, void *destination);
void QSL_LineGetScrollPart(const char *value, void *destination);
void QSL_LineGetEFControl(const char *value, void *destination);
void QSL_LineGetSlideType(const char *value, void *destination);
void QSL_LineGetRadTrig(const char *value, void *destination);

#endif
