// The headless world for play tests: mounting, definitions, level start.
#include "tests/support/play_world.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "plib/file.h"
#include "plib/filesys.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "src/engine/e_dirs.h"
#include "src/engine/g_game.h"
#include "src/play/p_setup.h"
#include "src/play/p_switch.h"
#include "src/render/v_colour.h"
#include "src/render/r_model.h"
#include "src/render/w_image.h"
#include "src/render/w_sprite.h"
#include "src/render/w_texture.h"
#include "src/engine/w_wad.h"
#include "tests/support/fatal.h"

namespace krag_test
{

bool HaveIwad(const char *path) { return plib::FS_Access(path, plib::FS_OPEN_READ); }

bool LoadWorld(const std::string &iwad, const std::string &cache,
               const std::vector<std::string> &pwads)
{
    static std::string loaded;
    if (!loaded.empty())
        return loaded == iwad;
    loaded = iwad;

    const std::string game_dir = KRAG_GAME_DIR;
    cache_dir = cache;
    plib::FS_MakeDir(cache.c_str());
    W_AddRawFilename(iwad.c_str(), FILEKIND_IWAD);
    W_AddRawFilename((game_dir + "/KRAG2.wad").c_str(), FILEKIND_KRAG);
    for (const std::string &pwad : pwads)
        W_AddRawFilename(pwad.c_str(), FILEKIND_PWAD);
    {
        // Test programs run in parallel and share the cache: the first to
        // mount builds the GL nodes and converts the patches, the others
        // wait and reuse them.
        const int lock = open((cache + "/mount.lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock >= 0)
            flock(lock, LOCK_EX);
        W_InitMultipleFiles();
        if (lock >= 0)
            close(lock);
    }

    V_InitPalette();
    W_InitFlats();
    W_InitTextures();

    QSL_Init(204);
    QSL_SetWhere(game_dir + "/vorn_qsl");
    W_ReadQSL();
    QSL_CleanUp();

    W_ImageCreateUser();
    W_InitSprites();
    W_InitModels();
    P_Init();
    P_InitSwitchList();
    return true;
}

// The definition of the map whose lump is `lump`.
static mapdef_c *MapByLump(const std::string &lump)
{
    for (int i = 0; i < mapdefs.GetSize(); i++)
        if (strcasecmp(mapdefs[i]->lump, lump.c_str()) == 0)
            return mapdefs[i];
    return nullptr;
}

std::vector<std::string> MapNames()
{
    std::vector<std::pair<int, std::string>> found;
    for (int i = 0; i < mapdefs.GetSize(); i++)
    {
        const int lump = W_CheckNumForName2(mapdefs[i]->lump);
        if (lump >= 0)
            found.push_back({lump, mapdefs[i]->lump});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto &f : found)
        names.push_back(f.second);
    return names;
}

void StartLevel(const std::string &map)
{
    currmap = MapByLump(map);
    ASSERT_NE(currmap, nullptr) << map;
    P_SetupLevel();
}

bool StartNewGame(const std::string &map, int skill, int game_mode)
{
    new_game_s game;
    game.skill = skill;
    game.game_mode = game_mode;
    return StartNewGame(map, game);
}

bool StartNewGame(const std::string &map, const new_game_s &game)
{
    mapdef_c *def = G_LookupMap(map.c_str());
    if (!def)
        return false;
    // Headless: no frame is drawn, not even the wipe of a new game.
    nodrawers = true;
    newgame_params_c params;
    params.map = def;
    params.skill = game.skill;
    params.game_mode = game.game_mode;
    params.random_state = game.random_state;
    params.SinglePlayer(game.bots);
    G_DeferredNewGame(params);
    G_BigStuff();
    // A level with a pre-level finale loads once the finale is left.
    LeaveFinale();
    return gamestate == GS_PLAYING;
}

void LeaveFinale()
{
    for (int tic = 0; tic < 100000 && gamestate == GS_FINALE && gameaction == GA_NONE; tic++)
        G_Ticker();
    G_BigStuff();
}

std::string SharedCacheDir()
{
    return std::string(KRAG_TEST_CACHE_DIR);
}

}  // namespace krag_test
