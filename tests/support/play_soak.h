// The soak: levels played for thousands of tics by bots (or by a demo's
// recorded input) through the game flow, the tic layer's ring and the
// rebirth of the dead included, with the invariant checker after every tic
// and the soak's own checks on top: objects inside the level's box and not
// sunk below their floors, no NaN or infinity in objects, sectors and
// players, movers agreeing with what points back at them, the removal
// queue emptying in time, living players' health matching their bodies.
// Each level gives one row of figures.
#ifndef KRAG_TESTS_PLAY_SOAK_H
#define KRAG_TESTS_PLAY_SOAK_H

#include <string>
#include <vector>

namespace krag_test
{

struct soak_config_s
{
    const char *name;
    int skill;
    // 0 co-op, 1 deathmatch, 2 deathmatch with item respawn.
    int game_mode;
    // Bots beside the console player, which plays as a bot too unless a
    // demo drives it.
    int bots;
    bool item_respawn;
    bool fast_monsters;
    bool respawn_monsters;
    // The console player alone, driven by the IWAD's DEMOn lumps in turn.
    bool demo;
    // A level the players leave is followed into the next one by the game
    // flow (intermission included), for the rest of the row's tics; players
    // still there at the end are sent on through the exit.
    bool follow_flow;
};

// Co-op, deathmatch, fast monsters, demo: the soak spreads them over the
// levels in this order.
const std::vector<soak_config_s> &SoakConfigs();
// The configuration of the n-th level of an IWAD.
const soak_config_s &SoakConfigFor(int level_index);

struct soak_row_s
{
    std::string map;
    std::string config;
    int tics = 0;
    // The level tic at which the players left the level, -1 when they did
    // not; with the game flow, the levels entered after it. Players who
    // follow the flow and stay in their level are sent on through its
    // exit when their tics are up, and play a while in the next.
    int left_at = -1;
    bool sent_on = false;
    std::string went_on;
    int peak_objects = 0;
    int kills = 0, total_kills = 0;
    int items = 0, total_items = 0;
    int secrets = 0, total_secrets = 0;
    int frags = 0;
    int bot_deaths = 0;
    // Lines that changed (type, count or switch texture) and movers
    // started, tic by tic.
    int activations = 0;
    double tics_per_second = 0;
    // Empty when every check held; else the first failure with its tic.
    std::string failure;
};

// Plays the map (a new game of it in that configuration) for `tics` tics,
// with every check after every tic when `check` is set; `level_index`
// chooses the demo of the demo configuration. The bots' skill is left as
// it is. The players and objects are gone afterwards.
soak_row_s SoakLevel(const std::string &map, int level_index, const soak_config_s &config,
                     int tics, bool check = true);

std::string SoakHeader();
std::string FormatSoakRow(const soak_row_s &row);

// One tic the way the main loop runs it: every player's builder fills its
// next command of the tic ring, the game ticks, and the deferred game
// actions are carried out.
void RunGameTic();

}  // namespace krag_test

#endif
