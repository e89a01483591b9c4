// Decoding of Boom generalised line and sector numbers. Each category of
// line numbers has its own bit fields; a decoded type is kept in its own
// container, apart from the defined ones, until the level ends.
#include "qsl/boom.h"

#include "qsl/sounds.h"

// Turns a Boom generalised number into an ordinary line or sector type that can be used like a
// defined one. The getters check the range, then GetGenType returns the cached type or builds one
// from defaults and hands it to the matching decoder. For lines, QSL_BoomMakeGenLine reads the
// trigger from the three lowest bits, which the categories share, and picks a category decoder
// that reads the rest and fills the floor or ceiling plane. For sectors a single decoder reads
// light, damage and secret bits. Both containers own what they hold until QSL_BoomClearGenTypes
// empties them.
linetype_container_c genlinetypes;
sectortype_container_c gensectortypes;

static const int BOOM_LINE_FIRST = 0x2F80;
static const int BOOM_LINE_LAST = 0x7FFF;
static const int BOOM_SECTOR_FIRST = 32;
static const int BOOM_SECTOR_LAST = 4095;

// The category ranges, tested from the top.
static const int GEN_FLOOR_BASE = 0x6000;
// Each base leaves the bits its decoder reads at zero, so the decoders take their fields from the
// whole number without subtracting the base first.
static const int GEN_CEILING_BASE = 0x4000;
static const int GEN_DOOR_BASE = 0x3C00;
static const int GEN_LOCKED_BASE = 0x3800;
static const int GEN_LIFT_BASE = 0x3400;
static const int GEN_STAIRS_BASE = 0x3000;
static const int GEN_CRUSHER_BASE = 0x2F80;

constexpr int CRUSH_DAMAGE = 10;

bool QSL_IsBoomLineType(int number)
{
    return number >= BOOM_LINE_FIRST && number <= BOOM_LINE_LAST;
}

bool QSL_IsBoomSectorType(int number)
{
    return number >= BOOM_SECTOR_FIRST && number <= BOOM_SECTOR_LAST;
}

// Extracts `count` bits starting at bit `first`, counted from 0. For 0x6048, Bits(number, 3, 2)
// shifts down to 0xC09 and masks with 3, giving 1.
static int Bits(int number, int first, int count)
{
    return (number >> first) & ((1 << count) - 1);
}

static sfx_s *Sound(const char *name)
{
    return sfxdefs.GetEffect(name, true);
}

static int Activators(bool monsters)
{
    return monsters ? (trig_player | trig_monster) : trig_player;
}

//
// Floors and ceilings
//

struct gen_target_s
{
    int ref;
    // -1 means the same reference serves both directions. MakeGenPlane tests for >= 0, so a real
    // reference must not be negative.
    int ref_down;  // when it differs moving down
    float offset;  // positive up, negative down
};

// Indexed by the three target bits, so the order of the rows is part of the number format. Only
// row 2 needs another reference for moving down: it adds REF_HIGHEST to look for the nearest
// height from the other side.
static const gen_target_s floor_targets[8] = {
    { REF_SURROUNDING | REF_HIGHEST, -1, 0 },
    { REF_SURROUNDING, -1, 0 },
    { REF_SURROUNDING | REF_NEXT, REF_SURROUNDING | REF_NEXT | REF_HIGHEST, 0 },
    { REF_SURROUNDING | REF_CEILING, -1, 0 },
    { REF_CURRENT | REF_CEILING, -1, 0 },
    { REF_LOWESTLOTEXTURE, -1, 0 },
    { REF_CURRENT, -1, 24 },
    { REF_CURRENT, -1, 32 },
};

// Same row order as the floor table, but here REF_CEILING marks the plane's own kind of height and
// its absence means a floor.
static const gen_target_s ceiling_targets[8] = {
    { REF_SURROUNDING | REF_CEILING | REF_HIGHEST, -1, 0 },
    { REF_SURROUNDING | REF_CEILING, -1, 0 },
    { REF_SURROUNDING | REF_NEXT | REF_CEILING,
      REF_SURROUNDING | REF_NEXT | REF_CEILING | REF_HIGHEST, 0 },
    { REF_SURROUNDING | REF_HIGHEST, -1, 0 },
    { REF_CURRENT, -1, 0 },
    { REF_LOWESTLOTEXTURE, -1, 0 },
    { REF_CURRENT | REF_CEILING, -1, 24 },
    { REF_CURRENT | REF_CEILING, -1, 32 },
};

// Shared by floors and ceilings, whose bit layouts are the same; the caller supplies the plane to
// fill and the target table that fits it.
static void MakeGenPlane(linetype_c *line, int number, movplanedef_c *plane,
                         const gen_target_s *targets)
{
    int speed = Bits(number, 3, 2);
    int model = Bits(number, 5, 1);
    bool up = Bits(number, 6, 1) != 0;
    int target = Bits(number, 7, 3);
    int change = Bits(number, 10, 2);
    bool crush = Bits(number, 12, 1) != 0;

    // Bit 5 has two meanings. Without a texture change it lets monsters trigger the line; with one
    // it selects the texture model used further down, and the line is then for players only.
    line->obj = Activators(model == 1 && change == 0);

    plane->type = MOV_MOVE;
    if (crush)
        plane->crush_damage = CRUSH_DAMAGE;

    const gen_target_s &t = targets[target];
    plane->destref = (!up && t.ref_down >= 0) ? t.ref_down : t.ref;
    // The table holds offsets as upward distances, so a downward move flips the sign: row 6 gives
    // +24 going up and -24 going down.
    plane->dest = up ? t.offset : -t.offset;

    if (up)
    {
        // Speeds double with each step of the field: 1, 2, 4 and 8. Only the direction that is
        // used gets a speed and a sound; the other keeps its default.
        plane->speed_up = (float)(1 << speed);
        plane->sfxup = Sound("STNMOV");
    }
    else
    {
        plane->speed_down = (float)(1 << speed);
        plane->sfxdown = Sound("STNMOV");
    }

    // The play simulation takes a "+" texture from the trigger line's own
    // sector and a "-" texture from the neighbour at the height reached, so
    // the trigger model (0) is "+" and the numeric model (1) is "-".
    if (change != 0)
    {
        plane->tex[0] = model == 1 ? '-' : '+';
        // Ends the name right after the sign, so the texture field holds one character and no
        // texture name.
        plane->tex[1] = 0;
    }
}

//
// Doors
//

static void DoorSpeedsAndSounds(movplanedef_c *plane, int speed)
{
    // Doors run twice as fast as planes for the same field value: 2, 4, 8 or 16, the same both
    // ways.
    plane->speed_up = (float)(2 << speed);
    plane->speed_down = plane->speed_up;
    plane->sfxup = Sound("DOROPN");
    plane->sfxdown = Sound("DORCLS");
}

static void MakeGenDoor(linetype_c *line, int number)
{
    static const int pause_tics[4] = { 35, 150, 300, 1050 };

    int speed = Bits(number, 3, 2);
    bool stays = Bits(number, 5, 1) != 0;
    bool closes_first = Bits(number, 6, 1) != 0;
    bool monsters = Bits(number, 7, 1) != 0;
    int delay = Bits(number, 8, 2);

    line->obj = Activators(monsters);
    // A door that stays makes a single move; otherwise it waits at its destination and returns.
    // Together with bit 6 this gives four kinds: open, open then close, close, and close then
    // open.
    line->c.type = stays ? MOV_MOVE : MOV_MOVEWAITRETURN;
    DoorSpeedsAndSounds(&line->c, speed);

    if (closes_first)
    {
        // Without REF_CEILING this is the sector's own floor, so the ceiling comes down all the
        // way and the door shuts.
        line->c.destref = REF_CURRENT;
        line->c.dest = 0;
    }
    else
    {
        line->c.destref = REF_SURROUNDING | REF_CEILING;
        // An open door stops 4 units short of the surrounding ceiling height, leaving a lip
        // visible.
        line->c.dest = -4;
    }
    line->c.prewait = pause_tics[delay];
}

// Bits 6 to 8 hold the lock here, so there is no monster bit and no delay field: the line is for
// players only and the wait is fixed. The door always opens first.
static void MakeGenLockedDoor(linetype_c *line, int number)
{
    struct lock_s
    {
        int keys;
        int keys_alike;  // with a card and its skull standing for each other
        const char *message;
    };
    static const lock_s locks[8] = {
        { 0x77, 0x77, "NeedAnyForDoor" },
        { KF_RedCard, KF_RedCard | KF_RedSkull, "NeedRedForDoor" },
        { KF_BlueCard, KF_BlueCard | KF_BlueSkull, "NeedBlueForDoor" },
        { KF_YellowCard, KF_YellowCard | KF_YellowSkull, "NeedYellowForDoor" },
        { KF_RedSkull, KF_RedCard | KF_RedSkull, "NeedRedForDoor" },
        { KF_BlueSkull, KF_BlueCard | KF_BlueSkull, "NeedBlueForDoor" },
        { KF_YellowSkull, KF_YellowCard | KF_YellowSkull, "NeedYellowForDoor" },
        { KF_STRICTLY_ALL | 0x77, KF_BOOM_SKCK | KF_STRICTLY_ALL | 0x77, "NeedAllForDoor" },
    };

    int speed = Bits(number, 3, 2);
    bool stays = Bits(number, 5, 1) != 0;
    int lock = Bits(number, 6, 3);
    bool alike = Bits(number, 9, 1) != 0;

    line->obj = trig_player;
    line->c.type = stays ? MOV_MOVE : MOV_MOVEWAITRETURN;
    line->c.destref = REF_SURROUNDING | REF_CEILING;
    line->c.dest = -4;
    DoorSpeedsAndSounds(&line->c, speed);
    line->c.prewait = 150;

    // Bit 9 selects the column. For 0x3A40 the lock is 1 and bit 9 is set, so keys becomes
    // KF_RedCard | KF_RedSkull; 0x3840 asks for KF_RedCard alone.
    line->keys = alike ? locks[lock].keys_alike : locks[lock].keys;
    line->failedmessage.Set(locks[lock].message);
}

//
// Lifts, stairs and crushers
//

static void MakeGenLift(linetype_c *line, int number)
{
    static const int pause_tics[4] = { 35, 105, 165, 350 };

    int speed = Bits(number, 3, 2);
    bool monsters = Bits(number, 5, 1) != 0;
    int delay = Bits(number, 6, 2);
    int target = Bits(number, 8, 2);

    movplanedef_c &f = line->f;
    line->obj = Activators(monsters);
    // Holds for targets 0 to 2, where the floor goes to its destination, waits and returns. Target
    // 3 overrides it in the switch below.
    f.type = MOV_MOVEWAITRETURN;
    f.dest = 0;
    f.other = 0;
    f.speed_up = (float)(1 << speed);
    f.speed_down = f.speed_up;
    f.sfxstart = Sound("PSTART");
    f.sfxstop = Sound("PSTOP");

    switch (target)
    {
    case 0:
        f.destref = REF_SURROUNDING | REF_INCLUDE;
        break;
    case 1:
        f.destref = REF_SURROUNDING | REF_NEXT | REF_HIGHEST;
        break;
    case 2:
        f.destref = REF_SURROUNDING | REF_CEILING | REF_INCLUDE;
        break;
    default:
        // A perpetual lift never settles, so it needs two ends: the lowest floor in destref and
        // the highest in otherref, each counting the sector's own floor through REF_INCLUDE.
        f.type = MOV_CONTINUOUS;
        f.destref = REF_SURROUNDING | REF_INCLUDE;
        f.otherref = REF_SURROUNDING | REF_HIGHEST | REF_INCLUDE;
        break;
    }

    f.prewait = pause_tics[delay];
}

// Bit 8 is the build direction, and flipping it with 0x100 stays inside the stairs range: 0x3001
// builds down and names 0x3101, which builds up and names 0x3001 again. Both are decoded on their
// own when first asked for.
static void MakeGenStairs(linetype_c *line, int number)
{
    static const float step_heights[4] = { 4, 8, 16, 24 };
    // A table rather than a shift, because the steps are not all doublings: the second speed is
    // followed by one four times as fast.
    static const float speeds[4] = { 0.25f, 0.5f, 2.0f, 4.0f };

    int speed = Bits(number, 3, 2);
    bool monsters = Bits(number, 5, 1) != 0;
    int step = Bits(number, 6, 2);
    bool up = Bits(number, 8, 1) != 0;
    bool ignore_texture = Bits(number, 9, 1) != 0;

    movplanedef_c &f = line->f;
    f.type = MOV_BUILDSTAIRS;
    line->obj = Activators(monsters);

    // A repeatable staircase builds the other way next time.
    if (number & 1)
        line->newtrignum = number ^ 0x100;

    f.destref = REF_CURRENT;
    f.dest = up ? step_heights[step] : -step_heights[step];
    f.speed_up = speeds[speed];
    f.speed_down = speeds[speed];
    f.sfxup = Sound("STNMOV");
    f.sfxdown = f.sfxup;
    if (ignore_texture)
        f.ignore_texture = true;
}

static void MakeGenCrusher(linetype_c *line, int number)
{
    int speed = Bits(number, 3, 2);
    bool monsters = Bits(number, 5, 1) != 0;
    bool silent = Bits(number, 6, 1) != 0;

    movplanedef_c &c = line->c;
    c.type = MOV_CONTINUOUS;
    c.destref = REF_CURRENT;
    // Measured from the sector's own floor, so the ceiling stops 8 units above it before going
    // back up.
    c.dest = 8;
    c.crush_damage = CRUSH_DAMAGE;
    line->obj = Activators(monsters);
    c.speed_up = (float)(1 << speed);
    c.speed_down = c.speed_up;

    if (!silent)
    {
        c.sfxup = Sound("STNMOV");
        c.sfxdown = c.sfxup;
    }
}

// Expects a type that already holds its defaults, since each decoder writes only the fields its
// category uses. Bit 0 makes the line repeatable and bits 1 and 2 choose the trigger: low bits 011
// give a pushable line that works any number of times.
void QSL_BoomMakeGenLine(linetype_c *line, int number)
{
    static const int triggers[4] = { line_walkable, line_pushable, line_shootable, line_manual };

    plib::Debugf("- Making Generalized Linedef 0x%04x\n", number);

    line->count = (number & 1) ? -1 : 1;
    line->type = triggers[Bits(number, 1, 2)];

    // The order matters, as each test relies on the higher ranges having been ruled out: 0x3A40
    // fails the floor, ceiling and door tests and lands on locked doors.
    if (number >= GEN_FLOOR_BASE)
        MakeGenPlane(line, number, &line->f, floor_targets);
    else if (number >= GEN_CEILING_BASE)
        MakeGenPlane(line, number, &line->c, ceiling_targets);
    else if (number >= GEN_DOOR_BASE)
        MakeGenDoor(line, number);
    else if (number >= GEN_LOCKED_BASE)
        MakeGenLockedDoor(line, number);
    else if (number >= GEN_LIFT_BASE)
        MakeGenLift(line, number);
    else if (number >= GEN_STAIRS_BASE)
        MakeGenStairs(line, number);
    else if (number >= GEN_CRUSHER_BASE)
        MakeGenCrusher(line, number);
}

// The fields are independent, so one number can combine them: 0xA2 has light 2, a strobe of 15
// dark and 5 bright tics, damage field 1 for 5 points, and the secret bit. A light value with no
// row leaves the default lighting.
void QSL_BoomMakeGenSector(sectortype_c *sec, int number)
{
    struct gen_light_s
    {
        int value;
        int type;
        int darktime;
        int brighttime;
        float chance;  // 0 keeps the default
        int sync;
    };
    static const gen_light_s lights[] = {
        { 1, LITE_FLASH, 8, 8, 0.1f, 0 },   { 2, LITE_STROBE, 15, 5, 0, 0 },
        { 3, LITE_STROBE, 35, 5, 0, 0 },    { 4, LITE_STROBE, 15, 5, 0, 0 },
        { 8, LITE_GLOW, 1, 1, 0, 0 },       { 12, LITE_STROBE, 15, 5, 0, 20 },
        { 13, LITE_STROBE, 35, 5, 0, 40 },  { 17, LITE_FLICKER, 4, 4, 0, 0 },
    };
    static const float damages[4] = { 0, 5, 10, 20 };

    int light = Bits(number, 0, 5);
    for (const gen_light_s &row : lights)
    {
        if (row.value != light)
            continue;
        sec->l.type = row.type;
        sec->l.darktime = row.darktime;
        sec->l.brighttime = row.brighttime;
        if (row.chance > 0)
            sec->l.chance = row.chance;
        if (row.sync > 0)
            sec->l.sync = row.sync;
        break;
    }

    int damage = Bits(number, 5, 2);
    // Zero means no damage and leaves the default value and delay untouched.
    if (damage)
    {
        sec->damage.val = damages[damage];
        sec->damage.delay = 32;
    }

    if (number & 0x80)
        sec->secret = true;
}

// The generated type of a number, made by `make` the first time it is
// asked for and kept until the generated types are cleared.
template <class T>
static T *GetGenType(qsl_numbered_container_c<T> &types, int number, void (*make)(T *, int))
{
    T *def = types.Find(number);
    if (def)
        return def;

    def = new T;
    def->Default();
    // Set before the type is appended, because the container's lookups index entries by this
    // number.
    def->number = number;
    make(def, number);
    return types.Append(def);
}

linetype_c *QSL_BoomGetGenLine(int number)
{
    PLIB_ASSERT(QSL_IsBoomLineType(number));
    return GetGenType(genlinetypes, number, QSL_BoomMakeGenLine);
}

sectortype_c *QSL_BoomGetGenSector(int number)
{
    PLIB_ASSERT(QSL_IsBoomSectorType(number));
    return GetGenType(gensectortypes, number, QSL_BoomMakeGenSector);
}

// Deletes the types themselves, so every pointer handed out by the two getters is invalid
// afterwards and must be dropped by its holder.
void QSL_BoomClearGenTypes()
{
    genlinetypes.Reset();
    gensectortypes.Reset();
}
