// Game definitions: the GAMES kind, with the MAP positions and the ANIM
// frames of the intermission gathered into animations until "#END".
#include "qsl/games.h"

#include <cstdio>
#include <cstring>

#include "qsl/fields.h"
#include "qsl/sounds.h"

// Ticks each title picture stays when a game does not say.
constexpr int DEFAULT_TITLE_TICS = 140;

gamedef_container_c gamedefs;

// The game being read, set by GameStartEntry; the field parsers below write straight into it.
static gamedef_c *dynamic_gamedef;

// The animation and the frame being read; an animation left open when its
// entry ends is dropped with the next entry's start.
static wi_animdef_c buffer_animdef;
// Holds one frame only while GameParseFrame fills it; a copy goes into buffer_animdef and this is
// reset.
static wi_framedef_c buffer_framedef;

// TEMPLATE, TITLE_GRAPHIC, MAP and ANIM have no row here, because GameParseField handles them
// before it consults this table. The two YAH rows each address one element of an array, hence
// their own lambdas.
static const commandlist_s game_commands[] = {
    { "INTERMISSION_GRAPHIC", QSL_MainGetLumpName, QSL_FIELD(gamedef_c, background), nullptr },
    { "INTERMISSION_CAMERA", QSL_MainGetString, QSL_FIELD(gamedef_c, bg_camera), nullptr },
    { "INTERMISSION_MUSIC", QSL_MainGetNumeric, QSL_FIELD(gamedef_c, music), nullptr },
    { "SPLAT_GRAPHIC", QSL_MainGetLumpName, QSL_FIELD(gamedef_c, splatpic), nullptr },
    { "YAH1_GRAPHIC", QSL_MainGetLumpName,
      [](void *r) -> void * { return static_cast<gamedef_c *>(r)->yah[0]; }, nullptr },
    { "YAH2_GRAPHIC", QSL_MainGetLumpName,
      [](void *r) -> void * { return static_cast<gamedef_c *>(r)->yah[1]; }, nullptr },
    { "PERCENT_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, percent), nullptr },
    { "DONE_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, done), nullptr },
    { "ENDMAP_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, endmap), nullptr },
    { "NEXTMAP_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, nextmap), nullptr },
    { "ACCEL_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, accel_snd), nullptr },
    { "FRAG_SOUND", QSL_MainLookupSound, QSL_FIELD(gamedef_c, frag_snd), nullptr },
    { "FIRSTMAP", QSL_MainGetLumpName, QSL_FIELD(gamedef_c, firstmap), nullptr },
    { "NAME_GRAPHIC", QSL_MainGetLumpName, QSL_FIELD(gamedef_c, namegraphic), nullptr },
    { "TITLE_MUSIC", QSL_MainGetNumeric, QSL_FIELD(gamedef_c, titlemusic), nullptr },
    { "TITLE_TIME", QSL_MainGetTime, QSL_FIELD(gamedef_c, titletics), nullptr },
    { "SPECIAL_MUSIC", QSL_MainGetNumeric, QSL_FIELD(gamedef_c, special_music), nullptr },
    { "LIGHTING", QSL_GameGetLighting, QSL_FIELD(gamedef_c, lighting), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

static const specflags_t lighting_names[] = {
    { "VORN", LMODEL_Vorn, false },
    { "VORNISH", LMODEL_Vornish, false },
    { "FLAT", LMODEL_Flat, false },
    { "VERTEX", LMODEL_Vertex, false },
    { nullptr, 0, false },
};

// A lump name keeps at most 9 characters.
static void SetLumpName(char *dest, const char *text, size_t length)
{
    // The destination must hold 10 bytes, 9 characters and the zero. A longer name is cut without
    // complaint: "VERYLONGNAME" becomes "VERYLONGN".
    if (length > 9)
        length = 9;
    memcpy(dest, text, length);
    // The copied text is usually a slice that ends at a colon, so the zero has to be added here.
    dest[length] = 0;
}

wi_mapposdef_c::wi_mapposdef_c() : x(0), y(0)
{
    name[0] = 0;
}

wi_framedef_c::wi_framedef_c()
{
    Default();
}

void wi_framedef_c::Default()
{
    pic[0] = 0;
    tics = 0;
    x = 0;
    y = 0;
}

wi_animdef_c::wi_animdef_c()
{
    Default();
}

// Clearing the level as well as the frames matters: a level left over would make the next
// animation a WI_ANIM_Level one.
void wi_animdef_c::Default()
{
    type = WI_ANIM_Normal;
    level[0] = 0;
    frames.Clear();
}

gamedef_c::gamedef_c()
{
    Default();
}

void gamedef_c::Default()
{
    anims.Clear();
    mappos.Clear();

    background[0] = 0;
    splatpic[0] = 0;
    yah[0][0] = 0;
    yah[1][0] = 0;

    bg_camera.Clear();
    music = 0;

    percent = done = endmap = nextmap = accel_snd = frag_snd = nullptr;

    firstmap[0] = 0;
    namegraphic[0] = 0;

    titlepics.Clear();
    titlemusic = 0;
    titletics = DEFAULT_TITLE_TICS;

    special_music = 0;
    lighting = LMODEL_Vorn;
}

// Animations, frames and map positions are copied deeply, so later changes to one game leave the
// other alone. The sounds are shared pointers. The name is not copied, so a game built from a
// template keeps its own.
void gamedef_c::CopyDetail(const gamedef_c &other)
{
    if (&other == this)
        return;

    anims = other.anims;
    mappos = other.mappos;

    memcpy(background, other.background, sizeof(background));
    memcpy(splatpic, other.splatpic, sizeof(splatpic));
    // `yah` is an array of two arrays, not of pointers, so this one copy takes both names.
    memcpy(yah, other.yah, sizeof(yah));

    bg_camera = other.bg_camera;
    music = other.music;

    percent = other.percent;
    done = other.done;
    endmap = other.endmap;
    nextmap = other.nextmap;
    accel_snd = other.accel_snd;
    frag_snd = other.frag_snd;

    memcpy(firstmap, other.firstmap, sizeof(firstmap));
    memcpy(namegraphic, other.namegraphic, sizeof(namegraphic));

    titlepics = other.titlepics;
    titlemusic = other.titlemusic;
    titletics = other.titletics;

    special_music = other.special_music;
    lighting = other.lighting;
}

gamedef_c *gamedef_container_c::Lookup(const char *name) const
{
    return LookupFirst(name);
}

static void GameStartEntry(const char *name, bool extend)
{
    name = QSL_EntryName(name, "game", "GAME_WITH_NO_NAME");

    buffer_animdef.Default();
    buffer_framedef.Default();

    dynamic_gamedef = QSL_BeginEntry(gamedefs, gamedefs.LookupFirst(name), name, extend, "game");
}

// NAME:X:Y
static void GameParseMapPos(const char *value)
{
    const char *colon = strchr(value, ':');
    // A colon at the very start means an empty level name, which is refused like a missing colon.
    if (!colon || colon == value)
        QSL_Error("Bad map def: '%s' (missing level name)\n", value);

    wi_mapposdef_c pos;
    SetLumpName(pos.name, value, colon - value);
    // "E1M1:185:164" gives the name E1M1, x 185 and y 164. The blanks in the format allow spaces
    // around the numbers, and a result other than 2 means a number was missing or unreadable.
    if (sscanf(colon + 1, " %d : %d ", &pos.x, &pos.y) != 2)
        QSL_Error("Bad map definition: '%s'\n", value);

    // The container owns its records, so it gets a heap copy of the local one.
    dynamic_gamedef->mappos.Append(new wi_mapposdef_c(pos));
}

// PIC:TICS:X:Y, one frame of the animation being gathered.
static void GameParseFrame(const char *value)
{
    const char *colon = strchr(value, ':');
    if (!colon || colon == value)
        QSL_Error("Bad frame def: '%s' (missing pic name)\n", value);

    // "WIA00100:11:224:104" gives the picture WIA00100 for 11 ticks at x 224, y 104.
    SetLumpName(buffer_framedef.pic, value, colon - value);
    if (sscanf(colon + 1, " %d : %d : %d ", &buffer_framedef.tics, &buffer_framedef.x,
               &buffer_framedef.y) != 3)
        QSL_Error("Bad frame definition: '%s'\n", value);

    // The frame joins the animation being gathered, not the game; the game sees it only once
    // "#END" arrives.
    buffer_animdef.frames.Append(new wi_framedef_c(buffer_framedef));
    buffer_framedef.Default();
}

// Each ANIM value is either one frame or "#END". For instance "#E2M3:WIA20100:11:128:136" sets the
// level to E2M3 and passes "WIA20100:11:128:136" on as a frame; a following "#END" then appends a
// WI_ANIM_Level animation with that one frame.
static void GameParseAnim(const char *value)
{
    // This test has to come before the one for "#", which would take "#END" for a level command
    // and refuse it for want of a colon.
    if (QSL_CompareName(value, "#END") == 0)
    {
        // The copy is deep, so resetting the buffer below does not touch the frames now held by
        // the game.
        wi_animdef_c *anim = new wi_animdef_c(buffer_animdef);
        // The type is never read from the text: it follows from whether a level was named.
        anim->type = anim->level[0] ? WI_ANIM_Level : WI_ANIM_Normal;
        dynamic_gamedef->anims.Append(anim);
        // The next animation must start with no frames, or its own #LEVEL command would be refused
        // below.
        buffer_animdef.Default();
        return;
    }

    if (value[0] == '#')
    {
        // #LEVEL:PIC:TICS:X:Y ties the animation to a level; only its first
        // frame may say so.
        const char *colon = strchr(value, ':');
        // With `colon == value + 1` the text begins "#:", which names no level.
        if (buffer_animdef.frames.GetSize() > 0 || !colon || colon == value + 1)
            QSL_Error("Invalid # command: '%s'\n", value);

        SetLumpName(buffer_animdef.level, value + 1, colon - (value + 1));
        // What remains has the plain frame form, so both kinds of value end in the same parser.
        value = colon + 1;
    }

    GameParseFrame(value);
}

static void GameParseField(const char *field, const char *contents, int, bool)
{
    if (QSL_CompareName(field, "TEMPLATE") == 0)
    {
        gamedef_c *other = gamedefs.LookupFirst(contents);
        // A template must already be in gamedefs, so it has to be read before the games that use
        // it. A game cannot be its own template.
        if (!other || other == dynamic_gamedef)
            QSL_Error("Unknown game template: '%s'\n", contents);
        // This overwrites everything the entry has set so far, including its maps and animations.
        // TEMPLATE therefore belongs first: a TITLE_TIME given before it is lost, one given after
        // it wins.
        dynamic_gamedef->CopyDetail(*other);
        return;
    }
    if (QSL_CompareName(field, "TITLE_GRAPHIC") == 0)
    {
        dynamic_gamedef->titlepics.Insert(contents);
        return;
    }
    if (QSL_CompareName(field, "MAP") == 0)
    {
        GameParseMapPos(contents);
        return;
    }
    if (QSL_CompareName(field, "ANIM") == 0)
    {
        GameParseAnim(contents);
        return;
    }

    if (!QSL_MainParseField(game_commands, field, contents, dynamic_gamedef))
        QSL_WarnError("Unknown games.qsl command: %s\n", field);
}

static void GameFinishEntry()
{
}

static void GameClearAll()
{
    // Games read before the command are gone afterwards, also as templates; only later entries can
    // be found.
    gamedefs.Clear();
}

static const readinfo_s game_readinfo = {
    "Games",        "games.qsl",    "QSLGAME",       "GAMES",      nullptr, 0,
    GameStartEntry, GameParseField, GameFinishEntry, GameClearAll,
};

bool QSL_ReadGames(const void *data, int size)
{
    return QSL_ReadKind(game_readinfo, data, size);
}

void QSL_GameInit()
{
    gamedefs.Clear();
}

void QSL_GameCleanUp()
{
    // No game is built in, so at least one must have come from the definitions by the time this
    // runs.
    if (gamedefs.GetSize() == 0)
        plib::FatalError("There are no games defined in QSL !\n");
}

void QSL_GameGetLighting(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, lighting_names, "GAMES.QSL LIGHTING: Unknown model: %s");
}
