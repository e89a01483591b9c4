// Saving and loading a whole game or a hub visit: what goes into the
// globals, the order of the save system's steps, what is checked before the
// game is touched, how the game is rebuilt around a loaded level, and how a
// file found bad only part-way gives the running game back.
#include "src/engine/g_save.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qsl/boom.h"
#include "qsl/levels.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_bot.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_tick.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"
#include "src/menu/wi_stuff.h"

static std::time_t (*save_clock)() = [] { return std::time(nullptr); };

void G_SetSaveClock(std::time_t (*clock)())
{
    save_clock = clock ? clock : [] { return std::time(nullptr); };
}

// "%I:%M %p  %d/%b/%Y", an hour before ten led by a space.
static void DateText(char *buf, size_t size)
{
    const std::time_t now = save_clock();
    std::tm local{};
    localtime_r(&now, &local);
    if (strftime(buf, size, "%I:%M %p  %d/%b/%Y", &local) == 0)
        buf[0] = 0;
    if (buf[0] == '0' && buf[1] >= '0' && buf[1] <= '9')
        buf[0] = ' ';
}

// Where the console player stands, for the debug file.
static void DebugPlayer(const char *what)
{
    const player_s *p = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
    if (p && p->mo)
        I_Debugf("%s: console player at %.3f %.3f %.3f, health %.1f\n", what, p->mo->x,
                 p->mo->y, p->mo->z, p->health);
}

static crc_check_t Check(int count, const plib::crc32_c &crc)
{
    return crc_check_t{count, crc.crc};
}

// Fills the globals from the running game and writes the whole game into
// the file or memory that is open for writing.
static void WriteGame(const char *description)
{
    saveglobals_t *globs = SV_NewGLOB();
    globs->game = SV_DupString(currmap->episode_name);
    globs->level = SV_DupString(currmap->name);
    globs->flags = level_flags;
    globs->hub_tag = curr_hub_tag;
    globs->hub_first = curr_hub_first ? SV_DupString(curr_hub_first->name) : nullptr;
    // A saved deathmatch must load as one.
    globs->netgame = deathmatch > 0 ? deathmatch + 1 : 0;
    globs->p_random = P_ReadRandomState();
    globs->console_player = consoleplayer1;
    globs->level_time = leveltime;
    globs->exit_time = exittime;
    globs->total_kills = wi_stats.total_kills;
    globs->total_items = wi_stats.total_items;
    globs->total_secrets = wi_stats.total_secrets;
    globs->sky_image = sky_image;
    globs->description = SV_DupString(description);
    char date[100];
    DateText(date, sizeof(date));
    globs->desc_date = SV_DupString(date);
    globs->mapsector = Check(numsectors, mapsector_CRC);
    globs->mapline = Check(numlines, mapline_CRC);
    globs->mapthing = Check(mapthing_NUM, mapthing_CRC);
    globs->skill = gameskill;

    SV_BeginSave();
    SV_SaveGLOB(globs);
    SV_SaveEverything();
    SV_FreeGLOB(globs);
    SV_FinishSave();
}

bool G_WriteGameToFile(const char *path, const char *description)
{
    SYS_ASSERT(currmap);
    if (!SV_OpenWriteFile(path, SAVE_VERSION))
    {
        I_Printf("Unable to create savegame file: %s\n", path);
        return false;
    }
    WriteGame(description);
    // The old file stays unless the new one is complete.
    if (!SV_CloseWriteFile())
    {
        I_Printf("Unable to write savegame file: %s\n", path);
        return false;
    }
    return true;
}

void G_ReportGameSaved(const char *path)
{
    DebugPlayer("SAVE-GAME");
    I_Printf("Game successfully saved: %s\n", path);
    CON_Message("Game Saved!");
}

bool G_SaveGameToFile(const char *path, const char *description)
{
    if (!G_WriteGameToFile(path, description))
        return false;
    G_ReportGameSaved(path);
    return true;
}

//
// Loading
//

// The last refusal as printed, without its newline.
static std::string refusal;

static void Refuse(const char *fmt, ...) KRAG_PRINTF(1, 2);
static void Refuse(const char *fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    I_Printf("%s", text);
    refusal = text;
    while (!refusal.empty() && refusal.back() == '\n')
        refusal.pop_back();
}

const char *G_LoadRefusal()
{
    return refusal.c_str();
}

// The file was made in this level as the loaded archives hold it.
static bool SameLevel(const saveglobals_t *globs, const mapdef_c *map)
{
    level_sums_s sums;
    return P_ReadLevelSums(map->lump, &sums) && globs->mapsector.count == sums.sectors &&
           globs->mapsector.crc == sums.sector_crc && globs->mapline.count == sums.lines &&
           globs->mapline.crc == sums.line_crc && globs->mapthing.count == sums.things &&
           globs->mapthing.crc == sums.thing_crc;
}

// Everything about the open file that can be known without changing the
// running game. The globals with the file just after them, or null once
// the refusal is printed and the file closed.
static saveglobals_t *CheckOpenFile(bool is_hub, mapdef_c **map)
{
    int version;
    if (!SV_VerifyHeader(&version) || !SV_VerifyContents())
    {
        Refuse("LOAD-GAME: Savegame is corrupt !\n");
        SV_CloseReadFile();
        return nullptr;
    }

    SV_BeginLoad(is_hub);
    saveglobals_t *globs = SV_LoadGLOB();
    if (!globs)
    {
        Refuse("LOAD-GAME: Bad savegame file (no GLOB)\n");
        SV_CloseReadFile();
        return nullptr;
    }

    *map = globs->level ? G_LookupMap(globs->level) : nullptr;
    if (!*map)
        Refuse(is_hub ? "LOAD-HUB: No such map %s !  Check WADS\n"
                      : "LOAD-GAME: No such map %s !  Check WADS\n",
               globs->level ? globs->level : "");
    else if (!(*map)->episode)
        Refuse("LOAD-GAME: Level %s belongs to no game !\n", globs->level);
    else if (!SameLevel(globs, *map))
        Refuse("LOAD-GAME: Level data does not match !  Check WADs\n");
    else
    {
        // Damage the checksum cannot see is found before the game changes.
        const size_t after_globals = SV_ReadMark();
        const bool whole = SV_CheckEverything();
        SV_ReadRewind(after_globals);
        SV_BeginLoad(is_hub);
        if (whole)
            return globs;
        Refuse("LOAD-GAME: Savegame is corrupt !\n");
    }
    SV_FreeGLOB(globs);
    SV_CloseReadFile();
    return nullptr;
}

static saveglobals_t *OpenFile(const char *path, bool is_hub, mapdef_c **map)
{
    if (!SV_OpenReadFile(path))
    {
        Refuse("LOAD-GAME: cannot open %s\n", path);
        return nullptr;
    }
    return CheckOpenFile(is_hub, map);
}

bool G_CheckGameFile(const char *path)
{
    refusal.clear();
    mapdef_c *map;
    saveglobals_t *globs = OpenFile(path, false, &map);
    if (!globs)
        return false;
    SV_FreeGLOB(globs);
    SV_CloseReadFile();
    return true;
}

// Takes the running game down and builds the file's game (or, for a hub
// visit, level) in its place; closes the file. False when the file's
// records fail part-way: what they made is dropped.
static bool Rebuild(saveglobals_t *globs, mapdef_c *map, bool is_hub)
{
    if (!is_hub)
    {
        newgame_params_c params;
        params.skill = globs->skill;
        params.game_mode = globs->netgame > 1 ? globs->netgame - 1 : 0;
        params.map = map;
        params.random_state = globs->p_random;
        params.SinglePlayer(0);
        params.CopyFlags(&globs->flags);
        InitNew(params);

        curr_hub_tag = globs->hub_tag;
        curr_hub_first = globs->hub_first ? G_LookupMap(globs->hub_first) : nullptr;
    }
    else
    {
        currmap = map;
        G_SetDisplayPlayer(consoleplayer1);
        if (automapactive)
            AM_Stop();
        N_ResetTics();
    }

    LoadLevel_Bits();

    if (!is_hub)
    {
        // The level's set-up draws from the play random too: the saved
        // state is put back after it.
        P_WriteRandomState(globs->p_random);
        leveltime = globs->level_time;
        exittime = globs->exit_time;
        wi_stats.total_kills = globs->total_kills;
        wi_stats.total_items = globs->total_items;
        wi_stats.total_secrets = globs->total_secrets;
    }
    if (globs->sky_image)
        sky_image = globs->sky_image;

    QSL_BoomClearGenTypes();

    bool ok = SV_LoadEverything() && !SV_ReadFailed();
    SV_FreeGLOB(globs);
    if (ok)
        SV_FinishLoad();
    else
        SV_AbandonLoad();
    // Finishing may find records that name what the level lacks.
    ok = SV_GetError() == 0 && ok;
    SV_CloseReadFile();
    return ok;
}

// What a whole-game load over a running level keeps until it is through:
// the running game as a save in memory, and the level-flow values that a
// save does not hold.
struct kept_game_s
{
    std::vector<uint8_t> save;
    mapdef_c *nextmap = nullptr;
    bool exit_skipall = false;
    int exit_hub_tag = 0;
};

static bool KeepRunningGame(kept_game_s *kept)
{
    SV_OpenWriteBuffer(SAVE_VERSION);
    WriteGame("");
    if (!SV_CloseWriteBuffer(&kept->save))
        return false;
    kept->nextmap = nextmap;
    kept->exit_skipall = exit_skipall;
    kept->exit_hub_tag = exit_hub_tag;
    return true;
}

static void PutBackRunningGame(const kept_game_s &kept)
{
    SV_OpenReadBuffer(kept.save.data(), kept.save.size());
    mapdef_c *map;
    saveglobals_t *globs = CheckOpenFile(false, &map);
    // The copy was made from this very game a moment ago.
    if (!globs || !Rebuild(globs, map, false))
        I_Error("Bad Save Game !\n");
    nextmap = kept.nextmap;
    exit_skipall = kept.exit_skipall;
    exit_hub_tag = kept.exit_hub_tag;
}

bool G_LoadGameFromFile(const char *path, bool is_hub)
{
    refusal.clear();
    kept_game_s kept;
    bool have_kept = false;
    if (!is_hub && gamestate == GS_PLAYING)
    {
        // Checked first, so that a refused file does not even have the
        // running game written out.
        if (!G_CheckGameFile(path))
            return false;
        have_kept = KeepRunningGame(&kept);
    }

    mapdef_c *map;
    saveglobals_t *globs = OpenFile(path, is_hub, &map);
    if (!globs)
        return false;
    if (Rebuild(globs, map, is_hub))
    {
        DebugPlayer(is_hub ? "LOAD-HUB" : "LOAD-GAME");
        return true;
    }

    Refuse("LOAD-GAME: Savegame is corrupt !\n");
    if (have_kept)
        PutBackRunningGame(kept);
    else if (!is_hub)
    {
        // No level was running (the title, an intermission, a finale):
        // nothing is left of the game the file began to build.
        P_DestroyAllPlayers();
        BOT_EndLevel();
        gamestate = GS_NONE;
    }
    return false;
}
