// The arena: a PWAD level for the second game's IWAD that puts many
// monsters in front of the player at once, for timing the play simulation
// where it is busiest and for the tests that check the level does wake.
// One square room of one sector, the player's start at the middle of its
// south wall facing north, and the monsters on a grid before it, all facing
// south, so that every one of them sees the player at its first look. The
// level carries complete classic lumps (segs, a subsector, no nodes, reject
// and blockmap), so that engines that do not build nodes play it too.
#ifndef KRAG_TESTS_ARENA_LEVEL_H
#define KRAG_TESTS_ARENA_LEVEL_H

#include <string>
#include <vector>

namespace krag_test
{

// Editor numbers of the monster kinds, dealt out in turn along the grid:
// the former human, the former sergeant, the heavy gunner, the imp, the
// demon and the floating head.
extern const std::vector<int> ARENA_KINDS;

// Grid spacing: wide enough for the widest of the kinds (radius 31).
constexpr int ARENA_SPACING = 64;

// The PWAD's bytes: MAP01 with `monsters` monsters (at least 0, at most
// ARENA_MAX_MONSTERS, beyond which the room leaves the map's 16-bit
// coordinates).
constexpr int ARENA_MAX_MONSTERS = 100000;
std::string ArenaWad(int monsters);

// A demo in the classic version 109 format in which the one player stands
// still for `tics` tics on MAP01 at `skill` (0 to 4).
std::string StandingDemo(int tics, int skill);

}  // namespace krag_test

#endif
