// The base game for the targets that play it: freedoom2 mounted with the
// engine's resource WAD and definitions and read as start-up reads them,
// headless; new games on it and tic commands that exercise a player.
#ifndef KRAG_FUZZ_GAME_H
#define KRAG_FUZZ_GAME_H

#include "src/engine/e_ticcmd.h"

namespace krag_fuzz
{
// Reads what start-up reads from the files mounted already (the palette,
// flats, textures, our definitions, sprites, the play tables and the
// switches), headless: the level target mounts a PWAD of its own first.
void ReadBaseDefinitions();

// Mounts and reads everything, once; the GL nodes built for freedoom2 go to
// a folder of the process's own, removed when it ends. False when freedoom2
// is not installed or did not load.
bool LoadBaseGame();

// A new game of one player on MAP01, carried out at once; false when it did
// not start.
bool StartBaseLevel();

// The command of tic `tic` of a run: walking, turning, firing both attacks,
// using, reloading, zooming, jumping and picking weapons by their keys in
// turn.
ticcmd_t PlayCommand(int tic);

// One tic of play with every player given PlayCommand(tic).
void RunTic(int tic);
}  // namespace krag_fuzz

#endif
