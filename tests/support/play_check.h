// The headless play kit's checks on a running world: the invariant checker
// (reference counts recounted, links against positions, no pointer to a
// freed object) and the per-tic world hash of what a saved game restores,
// objects named by their place in the object list, never by address.
#ifndef KRAG_TESTS_PLAY_CHECK_H
#define KRAG_TESTS_PLAY_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace krag_test
{

// Empty when every invariant holds, else what broke, one line each.
std::string CheckWorld();

// The saved state of the world as named values, in a fixed order.
struct world_state_s
{
    std::vector<std::string> names;
    std::vector<std::string> values;
};

world_state_s TakeWorldState();
// The hash of the same values, made without naming them.
uint64_t HashWorld();
// Cosmetic effects draw from the miscellaneous random sequence, which no
// new game resets: this moves it on to the same place for every run.
void AlignMiscellaneousRandom();

// The first value that differs ("" when none), with both sides.
std::string FirstDifference(const world_state_s &a, const world_state_s &b);

}  // namespace krag_test

#endif
