// Bots: players that the machine drives.
#ifndef KRAG_P_BOT_H
#define KRAG_P_BOT_H

struct player_s;

// The bots' skill, 0..2; indexes the speed, attack and strafe tables.
extern int bot_skill;

// Turns the player into a bot: its state, its builder and the bot flag.
void P_BotCreate(player_s *p, bool recreate);

// Level start and end; bots keep nothing between levels.
void BOT_BeginLevel();
void BOT_EndLevel();

#endif
