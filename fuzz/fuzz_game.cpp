// The base game the playing fuzz targets and the save seeds run on.
#include "fuzz/fuzz_game.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/w_wad.h"
#include "src/play/p_setup.h"
#include "src/play/p_switch.h"
#include "src/play/p_tick.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "src/render/w_texture.h"

namespace krag_fuzz
{
static const char *const IWAD = "/usr/share/games/doom/freedoom2.wad";

static std::string cache;

// rmdir works only on an empty folder, so the files go first; the dot test passes over the
// folder's own . and .. entries.
static void RemoveCache()
{
    if (DIR *dir = opendir(cache.c_str()))
    {
        while (struct dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((cache + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(cache.c_str());
}

// The definitions are read between QSL_Init and QSL_CleanUp, from the folder QSL_SetWhere names,
// so those calls keep their order.
void ReadBaseDefinitions()
{
    V_InitPalette();
    W_InitFlats();
    W_InitTextures();
    QSL_Init(204);
    QSL_SetWhere(KRAG_GAME_DIR "/vorn_qsl");
    W_ReadQSL();
    QSL_CleanUp();
    W_ImageCreateUser();
    W_InitSprites();
    P_Init();
    P_InitSwitchList();
}

bool LoadBaseGame()
{
    if (access(IWAD, R_OK) != 0)
        return false;
    // The folder sits beside the scratch directory, not in it, so ClearScratch leaves its files
    // alone.
    cache = ScratchDir() + "-game-cache";
    mkdir(cache.c_str(), 0700);
    atexit(RemoveCache);
    return RunInput([&] {
        cache_dir = cache;
        W_AddRawFilename(IWAD, FILEKIND_IWAD);
        W_AddRawFilename(KRAG_GAME_DIR "/KRAG2.wad", FILEKIND_KRAG);
        W_InitMultipleFiles();
        ReadBaseDefinitions();
        nodrawers = true;
        precache = false;
    });
}

bool StartBaseLevel()
{
    mapdef_c *map = G_LookupMap("MAP01");
    if (!map)
        return false;
    newgame_params_c params;
    params.map = map;
    params.skill = 2;
    params.SinglePlayer(0);
    G_DeferredNewGame(params);
    G_BigStuff();
    // A pre-level finale runs to its end, which loads the level.
    for (int tic = 0; tic < 100000 && gamestate == GS_FINALE && gameaction == GA_NONE; tic++)
        G_Ticker();
    // Carries out an action the finale left pending, which also ends the loop above; the state is
    // read only after it.
    G_BigStuff();
    return gamestate == GS_PLAYING;
}

// Each control has its own period, so their combinations keep changing, yet the same tic always
// gives the same command and a run can be repeated.
ticcmd_t PlayCommand(int tic)
{
    ticcmd_t cmd{};
    cmd.forward_speed = static_cast<int8_t>(tic % 20 < 12 ? 40 : -25);
    cmd.side_speed = static_cast<int8_t>(tic % 9 < 3 ? 20 : 0);
    cmd.turn_delta = static_cast<int16_t>(tic % 30 < 15 ? 900 : -700);
    cmd.look_delta = static_cast<int16_t>(tic % 14 < 7 ? 200 : -200);
    cmd.up_speed = static_cast<int8_t>(tic % 16 == 0 ? 30 : 0);
    if (tic % 2 == 0)
        cmd.button_bits |= BUTTON_FIRE;
    if (tic % 7 == 3)
        cmd.button_bits |= BUTTON_USE;
    // Every fifth tic picks the next weapon key: tic 4 gives key 0, tic 9 key 1, tic 49 key 9, and
    // tic 54 wraps to key 0.
    if (tic % 5 == 4)
        cmd.button_bits |= BUTTON_WEAPON | (((tic / 5) % 10) << BUTTON_WEAPON_SHIFT);
    if (tic % 6 == 1)
        cmd.xbutton_bits |= XBUTTON_ALT_ATTACK;
    if (tic % 11 == 5)
        cmd.xbutton_bits |= XBUTTON_RELOAD;
    if (tic % 13 == 6)
        cmd.xbutton_bits |= XBUTTON_ZOOM;
    return cmd;
}

// The commands must be in place before P_Ticker runs; empty player slots are skipped.
void RunTic(int tic)
{
    for (player_s *p : players)
        if (p)
            p->cmd = PlayCommand(tic);
    P_Ticker();
}
}  // namespace krag_fuzz
