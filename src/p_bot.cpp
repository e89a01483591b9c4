// Bots: players that the machine drives.
#include "src/p_bot.h"

#include <cstdio>

#include "src/e_player.h"

// not built yet: the bots read no skill.
int bot_skill = 1;

// not built yet: bots; a bot is only flagged and named, and has no builder, so it stands still.
void P_BotCreate(player_s *p, bool)
{
    p->playerflags |= PFLAG_BOT;
    snprintf(p->playername, sizeof(p->playername), "Bot%d", p->pnum + 1);
}

void BOT_BeginLevel()
{
}

void BOT_EndLevel()
{
}
