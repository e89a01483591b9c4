// Worlds for the game flow's tests. A bare one: player things for the
// sixteen player numbers and a deathmatch start, without archives. A real
// one: Freedoom's IWAD with the engine's content, and small test levels
// from a PWAD (MAP01-MAP03, E2M2, E2M4: one room with four player starts
// and two deathmatch starts; MAP04: a hub level).
#ifndef KRAG_TESTS_G_HARNESS_H
#define KRAG_TESTS_G_HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "qsl/levels.h"
#include "qsl/main.h"
#include "qsl/things.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/engine/w_wad.h"
#include "tests/support/mount.h"
#include "tests/support/box_level.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace krag_test
{
// The game's globals as start-up leaves them.
inline void ResetGame()
{
    gameaction = GA_NONE;
    gamestate = GS_NONE;
    currmap = nextmap = curr_hub_first = nullptr;
    curr_hub_tag = 0;
    exittime = EXIT_TIME_NONE;
    exit_skipall = false;
    exit_hub_tag = 0;
    deathmatch = 0;
    gameskill = 2;
    paused = false;
    leveltime = 0;
    level_flags = default_gameflags;
    // No window: a wipe would draw a frame.
    wipe_method = 0;
}

// Mounts the IWAD, the engine's resource WAD and the PWAD (when given) and
// reads every definition kind the way start-up does.
inline void MountWithContent(const char *iwad, const std::string &pwad, const std::string &cache)
{
    std::vector<std::pair<std::string, int>> files = {
        {iwad, FILEKIND_IWAD}, {std::string(KRAG_GAME_DIR) + "/KRAG2.wad", FILEKIND_KRAG}};
    if (!pwad.empty())
        files.push_back({pwad, FILEKIND_PWAD});
    Mount(files, cache);
    Printed([] {
        QSL_Init(204);
        QSL_SetWhere(std::string(KRAG_GAME_DIR) + "/vorn_qsl");
        W_ReadQSL();
        QSL_CleanUp();
    });
}

// Starts a new game on `map` and carries it out: the level is loaded at
// once, or after its pre-level finale when it has one.
inline void StartGame(mapdef_c *map, int bots, int mode)
{
    newgame_params_c params;
    params.map = map;
    params.game_mode = mode;
    params.SinglePlayer(bots);
    G_DeferredNewGame(params);
    G_BigStuff();
}

class bare_world_c : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int n = 1; n <= MAXPLAYERS; n++)
        {
            mobjtype_c *type = new mobjtype_c(("PLAYER" + std::to_string(n)).c_str());
            type->playernum = n;
            type->height = 56;
            type->viewheight = 0.75f;
            type->spawnhealth = 100;
            type->radius = 16;
            type->spawn_state = krag_test::ForeverState();
            mobjtypes.Append(type);
            player_types.push_back(type);
        }
        dm_type = new mobjtype_c("DM_START");
        dm_type->playernum = -1;
        dm_type->spawn_state = krag_test::ForeverState();
        mobjtypes.Append(dm_type);
        // Bodies need a world to stand in.
        krag_test::MakeBoxLevel();
        ResetGame();
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        G_ClearPlayerStarts();
        G_ClearBodyQueue();
        krag_test::FreeBoxLevel();
    }

    // A start of player number `n`, or a deathmatch start for 0.
    spawnpoint_t Start(int n, float x, float y, int tag = 0) const
    {
        spawnpoint_t point = {};
        point.x = x;
        point.y = y;
        point.info = n > 0 ? player_types[n - 1] : dm_type;
        point.tag = tag;
        return point;
    }

    // A game of one local player and `bots` bots, whose players the level
    // set-up has marked for a new life.
    static void NewGame(int bots, int mode = 0)
    {
        newgame_params_c params;
        params.game_mode = mode;
        params.SinglePlayer(bots);
        InitNew(params);
        for (player_s *p : players)
            if (p)
                p->playerstate = PS_REBORN;
    }

    std::vector<mobjtype_c *> player_types;
    mobjtype_c *dm_type = nullptr;
};

class game_world_c : public ::testing::Test
{
protected:
    static constexpr int HUB_SECTOR = 77;

    void SetUp() override
    {
        if (!HaveFile(FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";

        map_builder_c room({"aaaa", "aaaa", "aaaa", "aaaa"});
        for (int n = 1; n <= 4; n++)
            room.Thing(64 * n - 32, 32, n);
        room.Thing(32, 224, 11);
        room.Thing(224, 224, 11);
        wad_writer_c wad;
        for (const char *name : {"MAP01", "MAP02", "MAP03", "E2M2", "E2M4"})
            room.AddTo(wad, name);

        // MAP04 is a hub level: two hub sectors, tagged 5 and 6, each with
        // the starts of players 1 and 2.
        map_builder_c hub({"aabb", "aabb", "aabb", "aabb"});
        hub.SetSector(0, 0, 128, HUB_SECTOR, 5);
        hub.SetSector(1, 0, 128, HUB_SECTOR, 6);
        for (int x : {32, 96, 160, 224})
            hub.Thing(x, 32, (x / 64) % 2 + 1);
        hub.AddTo(wad, "MAP04");
        wad.Add("QSLSECT", "<SECTORS>\n[" + std::to_string(HUB_SECTOR) + "]\nHUB=TRUE;\n");
        std::string pwad = dir.Path() + "/levels.wad";
        ASSERT_TRUE(wad.WriteTo(pwad));

        MountWithContent(FREEDOOM2, pwad, dir.Path());
        // Hub and slot saves go to the test's own folder.
        save_dir = dir.Path() + "/savegame";
        mkdir(save_dir.c_str(), 0755);
        ResetGame();
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }

    static mapdef_c *Level(const char *name) { return G_LookupMap(name); }

    // A game on `first`; a pre-level finale is left showing.
    static void Play(const char *first, int bots = 0, int mode = 0)
    {
        ASSERT_NE(Level(first), nullptr) << first;
        StartGame(Level(first), bots, mode);
    }

    temp_dir_c dir;
};
}

#endif
