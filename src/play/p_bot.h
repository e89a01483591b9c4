// Bots: players whose tic commands the machine builds. A bot looks at the
// world through sight checks and traced rays only, keeps a little state
// between tics and steers its body through the command it writes, which
// the ordinary player think then carries out.
#ifndef KRAG_P_BOT_H
#define KRAG_P_BOT_H

#include "src/engine/e_ticcmd.h"
#include "src/engine/m_math.h"

struct player_s;
struct mobj_s;
struct intercept_s;

// The bots' skill, 0..2; indexes the speed, attack and strafe tables.
extern int bot_skill;

// Zero-filled when made; lives as long as its player.
struct bot_s
{
    player_s *pl;
    // -1 scared, 0 neutral, +1 confident; recomputed every tic.
    int confidence;
    // Tics before looking for a new target.
    int patience;
    // The direction the bot wants to move along.
    angle_t angle;
    int weapon_count;
    int move_count;
    int use_count;
    float last_x, last_y;
    // Added to `angle` for this leg of movement.
    angle_t strafedir;

    // This tic's wishes, turned into the command at the end of the build.
    int cmd_speed;
    angle_t cmd_direction;
    mobj_s *face_mo;
    // Weapon slot wanted, -1 none.
    int new_weapon;
    bool attack;
    bool use;
};

// Makes the player a bot: its state, its builder and the bot flag. A new
// bot is named "Bot%d"; a recreated one (a loaded game) keeps its name.
void P_BotCreate(player_s *p, bool recreate);
// Frees the bot state of a player that has one; called when the player
// record goes.
void P_BotDestroy(player_s *p);
// The builder installed for every bot.
void P_BotPlayerBuilder(const player_s *p, void *bot, ticcmd_t *cmd);

// Level start and end; bots keep nothing that a level change would spoil.
void BOT_BeginLevel();
void BOT_EndLevel();

// The steps of the builder, for the tests.
//
// -1, 0 or +1 from the bot's health, powers and ammunition.
int BOT_Confidence(const bot_s *bot);
// Chooses the best weapon: `new_weapon` when it is neither in hand nor
// already asked for; then sets the next evaluation's delay.
void BOT_EvaluateWeapons(bot_s *bot);
// What a pick-up is worth to the bot; 0 or less is not worth chasing.
int BOT_EvaluateItem(const bot_s *bot, const mobj_s *item);
// A monster or player to fight among the things in sight; true when one
// became the body's target.
bool BOT_LookForEnemies(bot_s *bot);
// The best pick-up along 13 rays fanned around `angle`; true when one
// became the body's target.
bool BOT_LookForItems(bot_s *bot);
// The ray callback of the item search.
bool PTR_BotLook(intercept_s *in, void *data);
// A new `angle`: toward the target or the support object, a small turn
// when the bot is moving, any direction when it is stuck.
void BOT_NewChaseDir(bot_s *bot, bool moved);
// Writes the tic's wishes into the command.
void BOT_BuildCommand(const bot_s *bot, ticcmd_t *cmd);

#endif
