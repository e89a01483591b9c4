// Player records of the play simulation: creating and freeing them, and the
// tic-command builder of local players.
#ifndef KRAG_P_PLAYER_H
#define KRAG_P_PLAYER_H

#include "src/engine/e_player.h"

struct sfx_s;

// Power indexes of `player_s::powers`, as the definitions name them.
enum
{
    PW_Invulnerable = 0,
    PW_Berserk = 1,
    PW_PartInvis = 2,
    PW_AcidSuit = 3,
    PW_AllMap = 4,
    PW_Infrared = 5,
    PW_Jetpack = 6,
    PW_NightVision = 7,
    PW_Scuba = 8
};

// Bits of `player_s::cheats`.
enum
{
    CF_NOCLIP = 1,
    CF_GODMODE = 2
};

// Bit of the body's `extendedflags`: shorter than halfway between its
// crouching and standing heights.
constexpr int EF_CROUCHING = 0x2000000;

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
