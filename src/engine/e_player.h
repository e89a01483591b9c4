// The player record: one of at most 16 participants, local or bot, with
// everything that outlives its body, and the players array that holds them.
#ifndef KRAG_E_PLAYER_H
#define KRAG_E_PLAYER_H

#include <cstdint>

#include "qsl/benefits.h"
#include "qsl/weapons.h"
#include "src/engine/e_ticcmd.h"

struct mobj_s;
class mobjtype_c;
class colourmap_c;

constexpr int MAXPLAYERS = 16;

// Tic commands are built ahead into a ring of this many entries, indexed by
// tic modulo its size.
constexpr int BACKUPTICS = 12;

constexpr int NUMARMOUR = 5;
constexpr int MAXWEAPONS = 64;
constexpr int NUMWEAPONKEYS = 10;
constexpr int NUMPSPRITES = 4;

enum
{
    PS_ALIVE = 0,
    // Dead; also the state of a newly created player.
    PS_DEAD = 1,
    // To be put into the level again at the next tic.
    PS_REBORN = 2
};

enum
{
    PFLAG_CONSOLE = 1,
    PFLAG_DISPLAY = 2,
    PFLAG_BOT = 4,
    PFLAG_REMOTE = 8
};

struct playerweapon_t
{
    const weapondef_c *info;
    bool owned;
    // Bit 0: being taken away while still in hand.
    int flags;
    int clip_size;
    int sa_clip_size;
    int model_skin;
};

struct playerammo_t
{
    int num;
    int max;
};

struct pspdef_t
{
    state_s *state;
    state_s *next_state;
    int tics;
    float sx, sy;
    float visibility;
    float vis_target;
};

struct player_s;

// Fills one tic command of the player; `data` is the player's build_data.
typedef void (*ticcmd_builder_t)(const player_s *player, void *data,
                                 ticcmd_t *cmd);

struct player_s
{
    int pnum;
    // The command executed this tic, handed in before the player thinks.
    ticcmd_t cmd;
    int playerstate;
    int playerflags;
    mobj_s *mo;
    char playername[32];

    float actual_speed;
    float viewz;
    float prev_viewz;
    float viewheight;
    float deltaviewheight;
    float std_viewheight;
    float bob;
    float kick_offset;
    int zoom_fov;

    float health;
    float armours[NUMARMOUR];
    const mobjtype_c *armour_types[NUMARMOUR];
    float totalarmour;
    // Tics left per power; negative: held indefinitely.
    float powers[NUMPOWERS];
    int keep_powers;
    int cards;

    int ready_wp;
    // -1 none, -2 no change asked.
    int pending_wp;
    playerweapon_t weapons[MAXWEAPONS];
    int key_choices[NUMWEAPONKEYS];
    int avail_weapons[NUMWEAPONKEYS];
    playerammo_t ammo[NUMAMMO];

    bool attackdown[2];
    bool usedown;
    bool actiondown[2];
    int cheats;
    int refire;

    int frags;
    int totalfrags;
    int killcount, itemcount, secretcount;
    // The level time when the level was left.
    int level_time;

    int damagecount;
    int bonuscount;
    mobj_s *attacker;
    float damage_pain;
    int extralight;
    bool flash;
    const colourmap_c *effect_colourmap;
    int effect_left;

    pspdef_t psprites[NUMPSPRITES];
    int action_psp;

    int jumpwait;
    int idlewait;
    int splash_wait;
    int air_in_lungs;
    bool underwater;
    bool swimming;
    bool wet_feet;
    int grin_count;
    int attackdown_count;
    int remember_atk[2];
    int weapon_last_frame;

    // Built ahead by the tic layer, indexed by tic modulo BACKUPTICS; each
    // built command takes its tic's consistency value.
    int16_t consistency[BACKUPTICS];
    ticcmd_t in_cmds[BACKUPTICS];
    int in_tic;
    int node;

    // Null for a player without input.
    ticcmd_builder_t builder;
    void *build_data;

    // Resets the player for a new life; number, flags, name, scores, view
    // heights, commands and builder stay.
    void Reborn();
};

// Null for an empty slot; a slot's index is the player's number.
extern player_s *players[MAXPLAYERS];
extern int numplayers;
extern int numbots;

// The local players (the second only in split-screen play) and the player
// whose view is drawn; -1 when there is none.
extern int consoleplayer1;
extern int consoleplayer2;
extern int displayplayer;

#endif
