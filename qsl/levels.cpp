// Level definitions: the LEVELS kind with its finale sub-tables and forced
// game-play flags, and the episodes levels are tied to at clean-up.
#include "qsl/levels.h"

#include <cstring>

#include "qsl/fields.h"
#include "qsl/games.h"

// Text speed and wait of a finale that does not say.
constexpr float DEFAULT_TEXT_SPEED = 3.0f;
constexpr int DEFAULT_TEXT_WAIT = 150;

// Entries stand in the order they were read. A plain redefinition adds a further entry instead of
// replacing the old one, so several may share a name, and searches that want the newest go from
// the end.
mapdef_container_c mapdefs;

// The entry being read, set by LevelStartEntry and filled in by the field and finish callbacks. It
// points at an entry held in `mapdefs`.
static mapdef_c *dynamic_level;

// One table serves both finales of a level: the offsets are relative to a map_finaledef_c, so the
// rows that use it must lead to f_pre or f_end and not to the mapdef_c itself. GRAPHIC appends to
// a list, so it can be given several times.
static const commandlist_s finale_commands[] = {
    { "TEXT", QSL_MainGetString, QSL_FIELD(map_finaledef_c, text), nullptr },
    { "TEXT_GRAPHIC", QSL_MainGetLumpName, QSL_FIELD(map_finaledef_c, text_back), nullptr },
    { "TEXT_FLAT", QSL_MainGetLumpName, QSL_FIELD(map_finaledef_c, text_flat), nullptr },
    { "TEXT_SPEED", QSL_MainGetFloat, QSL_FIELD(map_finaledef_c, text_speed), nullptr },
    { "TEXT_WAIT", QSL_MainGetNumeric, QSL_FIELD(map_finaledef_c, text_wait), nullptr },
    { "COLOURMAP", QSL_MainGetColourmap, QSL_FIELD(map_finaledef_c, text_colmap), nullptr },
    { "GRAPHIC", QSL_LevelGetPic, QSL_FIELD(map_finaledef_c, pics), nullptr },
    { "GRAPHIC_WAIT", QSL_MainGetTime, QSL_FIELD(map_finaledef_c, picwait), nullptr },
    { "CAST", QSL_MainGetBoolean, QSL_FIELD(map_finaledef_c, docast), nullptr },
    { "BUNNY", QSL_MainGetBoolean, QSL_FIELD(map_finaledef_c, dobunny), nullptr },
    { "MUSIC", QSL_MainGetNumeric, QSL_FIELD(map_finaledef_c, music), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// The "*" rows have no parser; they carry a sub-table for the finale they point at. EPISODE stores
// just the name, as the gamedef_c pointer is looked up later in QSL_LevelCleanUp.
static const commandlist_s level_commands[] = {
    { "*PRE", nullptr, QSL_FIELD(mapdef_c, f_pre), finale_commands },
    { "*END", nullptr, QSL_FIELD(mapdef_c, f_end), finale_commands },
    { "LUMPNAME", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, lump), nullptr },
    { "DESCRIPTION", QSL_MainGetString, QSL_FIELD(mapdef_c, description), nullptr },
    { "NAME_GRAPHIC", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, namegraphic), nullptr },
    { "SKY_TEXTURE", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, sky), nullptr },
    { "MUSIC_ENTRY", QSL_MainGetNumeric, QSL_FIELD(mapdef_c, music), nullptr },
    { "SURROUND_FLAT", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, surround), nullptr },
    { "NEXT_MAP", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, nextmapname), nullptr },
    { "SECRET_MAP", QSL_MainGetLumpName, QSL_FIELD(mapdef_c, secretmapname), nullptr },
    { "AUTOTAG", QSL_MainGetNumeric, QSL_FIELD(mapdef_c, autotag), nullptr },
    { "PARTIME", QSL_MainGetTime, QSL_FIELD(mapdef_c, partime), nullptr },
    { "EPISODE", QSL_MainGetString, QSL_FIELD(mapdef_c, episode_name), nullptr },
    { "STATS", QSL_LevelGetWistyle, QSL_FIELD(mapdef_c, wistyle), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// The last column is true for words that mean the opposite of their flag: STRETCH_SKY and
// NORMAL_SKY share MPF_StretchSky and pull it in opposite directions. MLOOK and FREELOOK are two
// words for the same flag.
static const specflags_t map_specials[] = {
    { "JUMPING", MPF_Jumping, false },
    { "MLOOK", MPF_Mlook, false },
    { "FREELOOK", MPF_Mlook, false },
    { "CHEATS", MPF_Cheats, false },
    { "ITEM_RESPAWN", MPF_ItemRespawn, false },
    { "FAST_MONSTERS", MPF_FastParm, false },
    { "RESURRECT_RESPAWN", MPF_ResRespawn, false },
    { "TELEPORT_RESPAWN", MPF_ResRespawn, true },
    { "STRETCH_SKY", MPF_StretchSky, false },
    { "NORMAL_SKY", MPF_StretchSky, true },
    { "TRUE3D", MPF_True3D, false },
    { "ENEMY_STOMP", MPF_Stomp, false },
    { "MORE_BLOOD", MPF_MoreBlood, false },
    { "NORMAL_BLOOD", MPF_MoreBlood, true },
    { "RESPAWN", MPF_Respawn, false },
    { "AUTOAIM", MPF_AutoAim, false },
    { "AA_MLOOK", MPF_AutoAimMlook, false },
    { "EXTRAS", MPF_Extras, false },
    { "RESET_PLAYER", MPF_ResetPlayer, false },
    { "LIMIT_ZOOM", MPF_LimitZoom, false },
    { "SHADOWS", MPF_Shadows, false },
    { "HALOS", MPF_Halos, false },
    { "CROUCHING", MPF_Crouching, false },
    { "WEAPON_KICK", MPF_Kicking, false },
    { "BOOM_COMPAT", MPF_BoomCompat, false },
    { nullptr, 0, false },
};

static const specflags_t wistyle_names[] = {
    { "VORN", WISTYLE_Vorn, false },
    { "NONE", WISTYLE_None, false },
    { nullptr, 0, false },
};

map_finaledef_c::map_finaledef_c()
{
    Default();
}

// The constructor relies on this to give every field its first value, so a new field has to be set
// here too. The fixed name buffers are emptied by their first byte alone.
void map_finaledef_c::Default()
{
    text.Clear();
    text_back[0] = 0;
    text_flat[0] = 0;
    text_speed = DEFAULT_TEXT_SPEED;
    text_wait = DEFAULT_TEXT_WAIT;
    text_colmap = nullptr;
    pics.Clear();
    picwait = 0;
    docast = false;
    dobunny = false;
    music = 0;
}

mapdef_c::mapdef_c()
{
    Default();
}

// A fresh level has both force masks at 0, which leaves every game-play flag unforced.
void mapdef_c::Default()
{
    description.Clear();
    namegraphic[0] = 0;
    lump[0] = 0;
    sky[0] = 0;
    surround[0] = 0;
    music = 0;
    partime = 0;
    episode = nullptr;
    episode_name.Clear();
    force_on = 0;
    force_off = 0;
    nextmapname[0] = 0;
    secretmapname[0] = 0;
    autotag = 0;
    wistyle = WISTYLE_Vorn;
    f_pre.Default();
    f_end.Default();
}

// Assignment is deleted for this class, so the fields are copied by hand, and a new field must be
// added here or templates will silently lose it.
void mapdef_c::CopyDetail(const mapdef_c &other)
{
    if (&other == this)
        return;

    description = other.description;
    memcpy(namegraphic, other.namegraphic, sizeof(namegraphic));
    memcpy(lump, other.lump, sizeof(lump));
    memcpy(sky, other.sky, sizeof(sky));
    memcpy(surround, other.surround, sizeof(surround));
    music = other.music;
    partime = other.partime;
    episode_name = other.episode_name;
    // The masks are replaced, not merged. SPECIAL words given before a TEMPLATE in the same entry
    // are therefore lost, while those after it adjust the inherited masks.
    force_on = other.force_on;
    force_off = other.force_off;
    memcpy(nextmapname, other.nextmapname, sizeof(nextmapname));
    memcpy(secretmapname, other.secretmapname, sizeof(secretmapname));
    autotag = other.autotag;
    wistyle = other.wistyle;
    f_pre = other.f_pre;
    f_end = other.f_end;
}

mapdef_c *mapdef_container_c::Lookup(const char *name) const
{
    if (!name || !name[0])
        return nullptr;

    // Goes backwards so that the newest definition wins. If MAP01 sits at indices 0 and 5, index 5
    // is returned, unless its episode was not found, in which case the search goes on to index 0.
    for (int i = GetSize() - 1; i >= 0; i--)
    {
        mapdef_c *map = (*this)[i];
        // Episodes are null until QSL_LevelCleanUp has run, so this finds nothing while sources
        // are still being read; FindReadLevel covers that time.
        if (map->episode && QSL_CompareName(QSL_NameText(map->name), name) == 0)
            return map;
    }
    return nullptr;
}

// While sources are read no episode is resolved yet, so extensions and
// templates find the latest entry read so far, whatever its episode.
static mapdef_c *FindReadLevel(const char *name)
{
    return mapdefs.LookupLast(name);
}

static void LevelStartEntry(const char *name, bool extend)
{
    name = QSL_EntryName(name, "level", "LEVEL_WITH_NO_NAME");

    // A plain redefinition is a new entry that Lookup prefers to the older
    // one; only an extension changes an entry already read.
    if (extend)
    {
        // An extension edits the entry in place without resetting it, so fields that it does not
        // mention keep their earlier values.
        dynamic_level = FindReadLevel(name);
        if (!dynamic_level)
            QSL_Error("Unknown level to extend: %s\n", name);
        return;
    }

    // The entry joins the container before its fields are read, which means that searches made
    // while parsing can find the unfinished entry itself.
    dynamic_level = mapdefs.Append(new mapdef_c);
    dynamic_level->name.Set(name);
}

// Keeps a flag out of at least one mask at any time, giving three states: forced on, forced off,
// or in neither mask. With force_on 0x1 and force_off 0, a negative JUMPING leaves force_on 0 and
// force_off 0x1.
static void LevelGetSpecials(const char *value)
{
    // This word has no row in map_specials, so it is caught here to give a milder message than the
    // unknown case; no flag changes.
    if (QSL_CompareName(value, "TRANSLUCENCY") == 0)
    {
        QSL_Warning("Level special '%s' is deprecated.\n", value);
        return;
    }

    int flag;
    switch (QSL_MainCheckSpecialFlag(value, map_specials, &flag, true, true))
    {
    case CHKF_POSITIVE:
        dynamic_level->force_on |= flag;
        dynamic_level->force_off &= ~flag;
        break;
    case CHKF_NEGATIVE:
        dynamic_level->force_on &= ~flag;
        dynamic_level->force_off |= flag;
        break;
    // Removes the flag from both masks, which also undoes a force inherited from a template or
    // from an earlier SPECIAL.
    case CHKF_USER:
        dynamic_level->force_on &= ~flag;
        dynamic_level->force_off &= ~flag;
        break;
    case CHKF_UNKNOWN:
        QSL_WarnError("QSL_LevelGetSpecials: Unknown level special: %s", value);
        break;
    }
}

static void LevelParseField(const char *field, const char *contents, int, bool)
{
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        mapdef_c *other = FindReadLevel(contents);
        // The search returns the latest entry of that name, so a redefinition that names itself as
        // template finds itself and not the older level; that is refused.
        if (!other || other == dynamic_level)
            QSL_Error("Unknown level template: '%s'\n", contents);
        dynamic_level->CopyDetail(*other);
        return;
    }
    // Accepted and ignored. Without this test the field would reach the table, which has no such
    // row, and draw a warning.
    if (QSL_CompareName(field, "LIGHTING") == 0)
        return;
    if (QSL_CompareName(field, "SPECIAL") == 0)
    {
        LevelGetSpecials(contents);
        return;
    }

    if (!QSL_MainParseField(level_commands, field, contents, dynamic_level))
        QSL_WarnError("Unknown levels.qsl command: %s\n", field);
}

static void LevelFinishEntry()
{
    // An episode name that came from a template or from the entry being extended satisfies this as
    // well. The null test comes first because an unset string may give no text at all.
    if (!dynamic_level->episode_name.GetString() || !dynamic_level->episode_name.GetString()[0])
        QSL_Error("Level entry must have an EPISODE name!\n");
}

static void LevelClearAll()
{
    mapdefs.Clear();
}

static const readinfo_s level_readinfo = {
    "Levels",        "levels.qsl",    "QSLLEVL",        "LEVELS",      nullptr, 0,
    LevelStartEntry, LevelParseField, LevelFinishEntry, LevelClearAll,
};

bool QSL_ReadLevels(const void *data, int size)
{
    return QSL_ReadKind(level_readinfo, data, size);
}

void QSL_LevelInit()
{
    mapdefs.Clear();
}

void QSL_LevelCleanUp()
{
    if (mapdefs.GetSize() == 0)
        plib::FatalError("There are no levels defined in QSL !\n");

    mapdefs.Trim();

    for (int i = mapdefs.GetSize() - 1; i >= 0; i--)
    {
        mapdef_c *map = mapdefs[i];
        // Depends on `gamedefs` being filled already. The pointer refers to an object of that
        // container, so it is good just as long as the game definition exists. A level without a
        // match stays in the list with a null episode, and mapdef_container_c::Lookup passes over
        // it.
        map->episode = gamedefs.Lookup(map->episode_name);
        if (!map->episode)
            plib::Printf("WARNING: Cannot find episode '%s' for map entry [%s]\n",
                     QSL_NameText(map->episode_name), QSL_NameText(map->name));
    }
}

void QSL_LevelGetWistyle(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, wistyle_names, "QSL_LevelGetWistyle: Unknown stats: %s");
}

// The destination must be a plib::strlist_c, not a plain field as for the other parsers here.
// Pictures are added after those already present, so GRAPHIC following a TEMPLATE extends the
// inherited sequence.
void QSL_LevelGetPic(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    static_cast<plib::strlist_c *>(destination)->Insert(value);
}
