// Input for headless play: tic commands from a table of rows, or the
// recorded input of a classic demo lump (DEMOn) as realistic human input,
// each fed through the player's builder and build_data the way the tic
// layer feeds local players. The engine plays no demos itself.
#ifndef KRAG_TESTS_PLAY_INPUT_H
#define KRAG_TESTS_PLAY_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "src/engine/e_ticcmd.h"

struct player_s;

namespace krag_test
{

// The command for the level tics first..last (inclusive).
struct tic_row_s
{
    int first, last;
    ticcmd_t cmd;
};

class tic_script_c
{
public:
    explicit tic_script_c(std::vector<tic_row_s> rows) : rows(std::move(rows)) {}
    // Makes this script the player's builder.
    void Attach(player_s *p);

private:
    static void Build(const player_s *p, void *data, ticcmd_t *cmd);
    std::vector<tic_row_s> rows;
};

// A classic demo: its header and every player's commands tic by tic,
// already in this engine's form (turning right is positive, weapon keys
// counted from 1).
struct demo_s
{
    int version = 0;
    int skill = 0;
    int episode = 1;
    int map = 1;
    int deathmatch = 0;
    bool respawn = false, fast = false, nomonsters = false;
    int consoleplayer = 0;
    bool ingame[4] = {};
    // tics[t][n]: the command of the n-th player in the game at tic t.
    std::vector<std::vector<ticcmd_t>> tics;

    int NumPlayers() const;
    // "MAP%02d", or "E%dM%d" for an IWAD of episodes.
    std::string MapName(bool episodes) const;
};

// False with a reason for data that is not a whole demo.
bool ReadDemo(const uint8_t *data, size_t length, demo_s *demo, std::string *error);
// The demo lump of that name from the mounted files.
bool ReadDemoLump(const char *name, demo_s *demo, std::string *error);

// Feeds one player of a demo, a tic per build; after the last tic the
// commands are empty.
class demo_input_c
{
public:
    demo_input_c(const demo_s &demo, int player) : demo(demo), player(player) {}
    void Attach(player_s *p);
    bool Finished() const { return next >= demo.tics.size(); }

private:
    static void Build(const player_s *p, void *data, ticcmd_t *cmd);
    const demo_s &demo;
    int player;
    size_t next = 0;
};

// One tic of the running level: every player's builder fills its command,
// then the play tic runs.
void RunPlayTic();

}  // namespace krag_test

#endif
