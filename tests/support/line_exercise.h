// Exercising every typed line of the running level as a player would: the
// console player, holding every key, is put in front of the line and
// crosses, shoots or uses it by its trigger kind; what changed is written
// down, and the level runs on for a while so that movers show where they
// go. The lines are taken in index order; in one running level a line may
// find the work of an earlier one (a door already open).
#ifndef KRAG_TESTS_LINE_EXERCISE_H
#define KRAG_TESTS_LINE_EXERCISE_H

#include <string>
#include <vector>

namespace krag_test
{

struct line_outcome_s
{
    int line;
    int type;
    // The line type's trigger kind: "walk", "shoot", "push", "manual" or
    // "none".
    std::string trigger;
    bool acted;
    // What changed, joined by '+': "floor", "ceiling", "light", "teleport",
    // "exit", "slider", "switch", "type" (the line's type changed),
    // "scroll" (a line without trigger that scrolls); or, when nothing
    // did, why: "no trigger", "not for players", "no tagged sector",
    // "sector busy", "nothing changed".
    std::string effect;
    // The first few moved planes: "s12 c 0->72" after the settling tics.
    std::string heights;
    // The player's spot after a teleport.
    float to_x, to_y;
};

// Every typed line of the running level; each activation is followed by
// `settle_tics` play tics. With a map name, a new game of that map at
// `skill` starts before each line, so that every line meets the level as
// it begins.
std::vector<line_outcome_s> ExerciseLines(int settle_tics, const std::string &restart_map = "",
                                          int skill = 2);

// The one line `line` on a new game of `map` at `skill`; false when the
// game does not start or the line has no type.
bool ExerciseLineAfresh(int line, int settle_tics, const std::string &map, int skill,
                        line_outcome_s *row);

// One row: number, type, trigger, effect, heights.
std::string FormatOutcome(const line_outcome_s &row);

}  // namespace krag_test

#endif
