// Sector type definitions: the "SECTORS" kind with its field table and
// defaults.
#include "qsl/sectors.h"

#include "qsl/fields.h"
#include "qsl/main.h"
#include "qsl/sounds.h"

// Turns the text of sector entries into numbered records that hold a sector type's physics,
// lights, movers, damage and pushing. QSL_ReadSectors hands the static callbacks to QSL_ReadKind
// through sector_readinfo. SectorStartEntry points dynamic_sector at the record being read, and
// SectorParseField writes each field into it, mostly through the sect_commands table.
// QSL_SectorInit empties the container and makes a fresh default_sector, the fallback record whose
// pointer the container was built around.
sectortype_container_c sectortypes;
sectortype_c *default_sector;

static sectortype_c *dynamic_sector;

constexpr int CRUSH_DAMAGE = 10;

static const specflags_t sector_specials[] = {
    { "WHOLE_REGION", SECSP_WholeRegion, false },
    { "PROPORTIONAL", SECSP_Proportional, false },
    { "PUSH_ALL", SECSP_PushAll, false },
    { "PUSH_CONSTANT", SECSP_PushConstant, false },
    { "AIRLESS", SECSP_AirLess, false },
    { "SWIM", SECSP_Swimming, false },
    { nullptr, 0, false },
};

// Gives the table the address of a member nested inside a record, such as l.type. The lambda
// captures nothing, so it can be stored as a plain function pointer. The address comes back as
// void *, so the parser in the same row must write exactly the member's type.
#define SECT_PART(path) [](void *r) -> void * { return &static_cast<sectortype_c *>(r)->path; }

// A row has either a value parser or, for the names starting with "*", a further table for the
// record nested there. Floor and ceiling share floor_commands and differ only in the member they
// start from. DAMAGE and DAMAGETIME write into the same damage record as the *DAMAGE row. The row
// of nulls ends the table.
static const commandlist_s sect_commands[] = {
    { "*FLOOR", nullptr, QSL_FIELD(sectortype_c, f), floor_commands },
    { "*CEILING", nullptr, QSL_FIELD(sectortype_c, c), floor_commands },
    { "*DAMAGE", nullptr, QSL_FIELD(sectortype_c, damage), damage_commands },
    { "SECRET", QSL_MainGetBoolean, QSL_FIELD(sectortype_c, secret), nullptr },
    { "HUB", QSL_MainGetBoolean, QSL_FIELD(sectortype_c, hub), nullptr },
    { "SPECIAL", QSL_SectGetSpecialFlags, QSL_FIELD(sectortype_c, special), nullptr },
    { "LIGHT_TYPE", QSL_SectGetLighttype, SECT_PART(l.type), nullptr },
    { "LIGHT_LEVEL", QSL_MainGetNumeric, SECT_PART(l.level), nullptr },
    { "LIGHT_DARKTIME", QSL_MainGetTime, SECT_PART(l.darktime), nullptr },
    { "LIGHT_BRIGHTTIME", QSL_MainGetTime, SECT_PART(l.brighttime), nullptr },
    { "LIGHT_CHANCE", QSL_MainGetPercent, SECT_PART(l.chance), nullptr },
    { "LIGHT_SYNC", QSL_MainGetTime, SECT_PART(l.sync), nullptr },
    { "LIGHT_STEP", QSL_MainGetNumeric, SECT_PART(l.step), nullptr },
    { "EXIT", QSL_SectGetExit, QSL_FIELD(sectortype_c, e_exit), nullptr },
    { "USE_COLOURMAP", QSL_MainGetColourmap, QSL_FIELD(sectortype_c, use_colourmap), nullptr },
    { "GRAVITY", QSL_MainGetFloat, QSL_FIELD(sectortype_c, gravity), nullptr },
    { "FRICTION", QSL_MainGetFloat, QSL_FIELD(sectortype_c, friction), nullptr },
    { "VISCOSITY", QSL_MainGetFloat, QSL_FIELD(sectortype_c, viscosity), nullptr },
    { "DRAG", QSL_MainGetFloat, QSL_FIELD(sectortype_c, drag), nullptr },
    { "AMBIENT_SOUND", QSL_MainLookupSound, QSL_FIELD(sectortype_c, ambient_sfx), nullptr },
    { "SPLASH_SOUND", QSL_MainLookupSound, QSL_FIELD(sectortype_c, splash_sfx), nullptr },
    { "WHEN_APPEAR", QSL_MainGetWhenAppear, QSL_FIELD(sectortype_c, appear), nullptr },
    { "PUSH_ANGLE", QSL_MainGetAngle, QSL_FIELD(sectortype_c, push_angle), nullptr },
    { "PUSH_SPEED", QSL_MainGetFloat, QSL_FIELD(sectortype_c, push_speed), nullptr },
    { "PUSH_ZSPEED", QSL_MainGetFloat, QSL_FIELD(sectortype_c, push_zspeed), nullptr },
    { "DAMAGE", QSL_MainGetFloat, SECT_PART(damage.val), nullptr },
    { "DAMAGETIME", QSL_MainGetTime, SECT_PART(damage.delay), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

void QSL_SectGetSpecialFlags(const char *value, void *destination)
{
    QSL_MainGetFlags(value, destination, sector_specials, "Unknown sector special: %s");
}

sectortype_c::sectortype_c() : number(0)
{
    Default();
}

// Leaves `number` alone, so a record can be reset without losing its identity; the constructor
// sets the number itself.
void sectortype_c::Default()
{
    secret = false;
    hub = false;
    gravity = 8.0f;
    friction = 0.9063f;
    viscosity = 0;
    drag = 0.99f;
    f.Default(MPD_SECTOR_FLOOR);
    c.Default(MPD_SECTOR_CEILING);
    l.Default();
    damage.Default(DAMAGE_DEFAULT_SECTOR);
    special = 0;
    e_exit = EXIT_NONE;
    use_colourmap = nullptr;
    ambient_sfx = nullptr;
    splash_sfx = nullptr;
    appear = APPEAR_ALWAYS;
    push_speed = 0;
    push_zspeed = 0;
    push_angle = 0;
}

void sectortype_c::CopyDetail(const sectortype_c &other)
{
    if (&other == this)
        return;
    // Assigning the whole record means a field added later is copied without a change here, but it
    // also overwrites the number. Copying type 7 into entry 12 therefore has to put 12 back
    // afterwards.
    int kept = number;
    *this = other;
    number = kept;
}

static void SectorStartEntry(const char *name, bool extend)
{
    dynamic_sector = QSL_BeginNumberedEntry<sectortype_c>(
        sectortypes, name, extend, "sectortype", "Bad sectortype number in sectors.qsl: %s\n");
}

static void SectorParseField(const char *field, const char *contents, int, bool)
{
    // A template replaces every detail of the entry, so fields given before TEMPLATE are lost and
    // those after it override the template.
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        sectortype_c *other = sectortypes.Find(
            QSL_EntryNumber(contents, "Bad sectortype number for template: %s\n"));
        // The template must already be in the container and may not be the entry itself. The copy
        // below dereferences `other`, so it depends on QSL_Error not returning.
        if (!other || other == dynamic_sector)
            QSL_Error("Unknown sector template: '%s'\n", contents);

        dynamic_sector->CopyDetail(*other);
        return;
    }

    // The value is not read: crushing always does the same damage.
    if (QSL_CompareName(field, "CRUSH") == 0 || QSL_CompareName(field, "CRUSH_DAMAGE") == 0)
    {
        // Handled ahead of the table because sect_commands has no row for either crush name. Both
        // planes get the value, whichever one is meant to move.
        dynamic_sector->f.crush_damage = CRUSH_DAMAGE;
        dynamic_sector->c.crush_damage = CRUSH_DAMAGE;
        return;
    }

    if (!QSL_MainParseField(sect_commands, field, contents, dynamic_sector))
        QSL_WarnError("Unknown sectors.qsl command: %s\n", field);
}

// Each field was written straight into the record, so nothing is left to resolve or check here.
static void SectorFinishEntry()
{
}

static void SectorClearAll()
{
    sectortypes.Reset();
}

static const readinfo_s sector_readinfo = {
    "Sectors",        "sectors.qsl",    "QSLSECT",         "SECTORS",      nullptr, 0,
    SectorStartEntry, SectorParseField, SectorFinishEntry, SectorClearAll,
};

bool QSL_ReadSectors(const void *data, int size)
{
    return QSL_ReadKind(sector_readinfo, data, size);
}

void QSL_SectorInit()
{
    sectortypes.Reset();

    // The container holds the address of this pointer, not of the object, so it sees the new
    // default at once. On the first call the pointer is null and the delete does nothing.
    delete default_sector;
    default_sector = new sectortype_c;
}

void QSL_SectorCleanUp()
{
    sectortypes.Trim();
}
