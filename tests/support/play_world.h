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

// Mounts `iwad` and everything the engine needs with it, once per process
// (one IWAD per process: each ctest case runs in its own).
// GWA and converted patches go to `cache`, which may be shared by several
// processes: a complete GWA found there is reused.
void LoadWorld(const std::string &iwad, const std::string &cache);

// The maps of the mounted IWAD, in lump order.
std::vector<std::string> MapNames();

// Starts the named map as the game does at level start.
void StartLevel(const std::string &map);

// A cache directory under the build tree shared by the test programs, so
// that each IWAD's GL nodes are built once.
std::string SharedCacheDir();

}  // namespace krag_test

#endif
