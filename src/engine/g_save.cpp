// Saving and loading a whole game or a hub visit: what goes into the
// globals, the order of the save system's steps, what is checked before the
// game is touched, and how the game is rebuilt around a loaded level.
#include "src/engine/g_save.h"

#include <cstring>
#include <ctime>

#include "qsl/boom.h"
#include "qsl/levels.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_tick.h"
#include "src/render/r_defs.h"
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

bool G_SaveGameToFile(const char *path, const char *description)
{
    SYS_ASSERT(currmap);
    if (!SV_OpenWriteFile(path, SAVE_VERSION))
    {
        I_Printf("Unable to create savegame file: %s\n", path);
        return false;
    }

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
    // The old file stays unless the new one is complete.
    if (!SV_CloseWriteFile())
    {
        I_Printf("Unable to write savegame file: %s\n", path);
        return false;
    }

    DebugPlayer("SAVE-GAME");
    I_Printf("Game successfully saved: %s\n", path);
    CON_Message("Game Saved!");
    return true;
}

// Refuses the file before anything is changed.
static bool Refuse(saveglobals_t *globs)
{
    SV_FreeGLOB(globs);
    SV_CloseReadFile();
    return false;
}

bool G_LoadGameFromFile(const char *path, bool is_hub)
{
    if (!SV_OpenReadFile(path))
    {
        I_Printf("LOAD-GAME: cannot open %s\n", path);
        return false;
    }
    int version;
    if (!SV_VerifyHeader(&version) || !SV_VerifyContents())
    {
        I_Printf("LOAD-GAME: Savegame is corrupt !\n");
        return Refuse(nullptr);
    }

    SV_BeginLoad(is_hub);
    saveglobals_t *globs = SV_LoadGLOB();
    if (!globs)
    {
        I_Printf("LOAD-GAME: Bad savegame file (no GLOB)\n");
        return Refuse(nullptr);
    }

    mapdef_c *map = globs->level ? G_LookupMap(globs->level) : nullptr;
    if (!map)
    {
        I_Printf(is_hub ? "LOAD-HUB: No such map %s !  Check WADS\n"
                        : "LOAD-GAME: No such map %s !  Check WADS\n",
                 globs->level ? globs->level : "");
        return Refuse(globs);
    }
    if (!map->episode)
    {
        I_Printf("LOAD-GAME: Level %s belongs to no game !\n", globs->level);
        return Refuse(globs);
    }

    // Damage the checksum cannot see is found before the game changes.
    const size_t after_globals = SV_ReadMark();
    if (!SV_CheckEverything())
    {
        I_Printf("LOAD-GAME: Savegame is corrupt !\n");
        return Refuse(globs);
    }
    SV_ReadRewind(after_globals);
    SV_BeginLoad(is_hub);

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

    if (globs->mapsector.count != numsectors || globs->mapsector.crc != mapsector_CRC.crc ||
        globs->mapline.count != numlines || globs->mapline.crc != mapline_CRC.crc ||
        globs->mapthing.count != mapthing_NUM || globs->mapthing.crc != mapthing_CRC.crc)
    {
        SV_FreeGLOB(globs);
        SV_CloseReadFile();
        I_Error("LOAD-GAME: Level data does not match !  Check WADs\n");
    }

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

    if (!SV_LoadEverything() || SV_GetError())
    {
        SV_FreeGLOB(globs);
        I_Error("Bad Save Game !\n");
    }

    SV_FreeGLOB(globs);
    SV_FinishLoad();
    SV_CloseReadFile();
    DebugPlayer(is_hub ? "LOAD-HUB" : "LOAD-GAME");
    return true;
}
