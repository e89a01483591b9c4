// A headless world for play tests: an IWAD mounted with the resource WAD,
// its GL nodes built into a cache, its DeHackEd lump converted and every
// definition kind read the way start-up does; then levels started from it.
#ifndef KRAG_TESTS_PLAY_WORLD_H
#define KRAG_TESTS_PLAY_WORLD_H

#include <string>
#include <vector>

namespace krag_test
{

constexpr const char *FREEDOOM1_WAD = "/usr/share/games/doom/freedoom1.wad";
constexpr const char *FREEDOOM2_WAD = "/usr/share/games/doom/freedoom2.wad";

bool HaveIwad(const char *path);

// Mounts `iwad` and everything the engine needs with it, once per process.
// GWA and converted patches go to `cache`, which may be shared by several
// processes: a complete GWA found there is reused. False when the process
// already holds another IWAD's world: each ctest case runs in a process of
// its own, a program run by hand may not. The PWADs, when given, are mounted
// after the engine's own WAD, as `-file` does.
bool LoadWorld(const std::string &iwad, const std::string &cache,
               const std::vector<std::string> &pwads = {});

// The maps of the mounted IWAD, in lump order.
std::vector<std::string> MapNames();

// Starts the named map as the game does at level start.
void StartLevel(const std::string &map);

// A new game of one local player on the named map, carried out at once:
// the level is loaded and the player put at a start. False when the map
// does not exist or the level did not start.
bool StartNewGame(const std::string &map, int skill, int game_mode = 0);
// The same with the play random's starting state chosen too; the game
// flags are those of global_flags.
struct new_game_s
{
    int skill = 2;
    int game_mode = 0;
    int random_state = 0;
    // Bots beside the local player, at most 15.
    int bots = 0;
};
bool StartNewGame(const std::string &map, const new_game_s &game);

// Runs the finale being shown to its end (a text or picture finale ends by
// itself) and carries out the game action that follows it.
void LeaveFinale();

// A cache directory under the build tree shared by the test programs, so
// that each IWAD's GL nodes are built once.
std::string SharedCacheDir();

}  // namespace krag_test

#endif
