// A level of one square room built straight into the level arrays, for
// tests of things that need a world to stand in but no map lumps: the
// game flow's spawning, hand-made thing types.
#ifndef KRAG_TESTS_BOX_LEVEL_H
#define KRAG_TESTS_BOX_LEVEL_H

namespace krag_test
{

// One sector from (-half, -half) to (half, half), floor and ceiling at
// those heights, walled by four one-sided lines, with its grids.
void MakeBoxLevel(float half = 2048, float floor_h = 0, float ceil_h = 256);
void FreeBoxLevel();

// A state that lasts for ever and does nothing, for thing types made by
// hand; without a state table one of a single such state is made.
int ForeverState();

}  // namespace krag_test

#endif
