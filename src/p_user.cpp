// Player records of the play simulation: creating and freeing them, and the
// tic-command builder of local players.
#include "src/p_player.h"

#include <cstdio>
#include <cstring>

#include "qsl/language.h"
#include "qsl/sounds.h"
#include "src/e_input.h"
#include "src/i_system.h"
#include "src/p_bot.h"

// These stay null until a first player is created, and P_DestroyAllPlayers nulls them, so the next
// creation looks them up afresh.
sfx_s *sfx_jpidle, *sfx_jpmove, *sfx_jprise, *sfx_jpdown, *sfx_jpflow;

static void LookupJetpackSounds()
{
    sfx_jpidle = sfxdefs.GetEffect("JPIDLE");
    sfx_jpmove = sfxdefs.GetEffect("JPMOVE");
    sfx_jprise = sfxdefs.GetEffect("JPRISE");
    sfx_jpdown = sfxdefs.GetEffect("JPDOWN");
    sfx_jpflow = sfxdefs.GetEffect("JPFLOW");
}

void P_CreatePlayer(int pnum, bool is_bot)
{
    SYS_ASSERT(0 <= pnum && pnum < MAXPLAYERS);
    if (players[pnum])
        I_Error("P_CreatePlayer: %d already there", pnum);

    player_s *p = new player_s{};
    p->pnum = pnum;
    p->playerstate = PS_DEAD;
    players[pnum] = p;
    numplayers++;
    if (is_bot)
        numbots++;

    // Names count from 1 while slots count from 0: slot 0 asks the language for Player1Name and,
    // without such an entry, is called Player1.
    char ref[32];
    snprintf(ref, sizeof(ref), "Player%dName", pnum + 1);
    if (language.IsValidRef(ref))
        snprintf(p->playername, sizeof(p->playername), "%s", language[ref]);
    else
        snprintf(p->playername, sizeof(p->playername), "Player%d", pnum + 1);

    if (is_bot)
        P_BotCreate(p, false);

    for (int16_t &c : p->consistency)
        c = -1;

    // One pointer stands for all five: while sfx_jpidle is set, none of them is looked up again.
    if (!sfx_jpidle)
        LookupJetpackSounds();
}

void P_DestroyAllPlayers()
{
    // The loop variable is a reference, so the slot itself is nulled and P_CreatePlayer can use it
    // again. Deleting an empty slot's null pointer does nothing.
    for (player_s *&p : players)
    {
        delete p;
        p = nullptr;
    }
    numplayers = 0;
    numbots = 0;
    consoleplayer1 = -1;
    consoleplayer2 = -1;
    displayplayer = -1;

    sfx_jpidle = sfx_jpmove = sfx_jprise = sfx_jpdown = sfx_jpflow = nullptr;
}

void P_ConsolePlayerBuilder(const player_s *p, void *, ticcmd_t *cmd)
{
    // The slot number is filled in here because E_BuildTiccmd gets only the command, not the
    // player.
    cmd->player_num = static_cast<int16_t>(p->pnum);
    E_BuildTiccmd(cmd);
}

// not built yet: the player think; players do nothing.
void P_PlayerThink(player_s *)
{
}

// not built yet: jumping.
void P_PlayerJump(player_s *, float, int)
{
}
