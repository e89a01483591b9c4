// Player records of the play simulation: creating and freeing them, and the
// tic-command builder of local players.
#ifndef KRAG_P_PLAYER_H
#define KRAG_P_PLAYER_H

#include "src/e_player.h"

struct sfx_s;

// A new record in slot `pnum`, dead so that the first level start gives it
// a body; a bot gets the bot builder. A slot already in use is fatal.
void P_CreatePlayer(int pnum, bool is_bot);
// Frees every record: no players, bots, console or display player.
void P_DestroyAllPlayers();
// The builder of a player driven by this machine's input.
void P_ConsolePlayerBuilder(const player_s *p, void *data, ticcmd_t *cmd);

// One tic of one player, before the objects think.
void P_PlayerThink(player_s *p);
// The body jumps; `wait` tics pass before the next jump.
void P_PlayerJump(player_s *p, float unused, int wait);

// The jetpack's sounds, looked up at the first player creation.
extern sfx_s *sfx_jpidle, *sfx_jpmove, *sfx_jprise, *sfx_jpdown, *sfx_jpflow;

#endif
