// The game state machine: game states, deferred game actions and the
// requests that set them.
#ifndef KRAG_G_GAME_H
#define KRAG_G_GAME_H

#include <vector>

#include "src/engine/e_player.h"
#include "src/engine/m_math.h"

struct event_t;
class mapdef_c;
class net_node_c;

enum gamestate_e
{
    // Between actions, while a level loads, after an end of game.
    GS_NONE = 0,
    GS_TITLE = 1,
    GS_PLAYING = 2,
    GS_INTERMISSION = 3,
    GS_FINALE = 4
};
extern int gamestate;

// The deferred game action that G_BigStuff carries out next. 5 and 6 are
// not assigned and count as none.
enum gameaction_e
{
    GA_NONE = 0,
    GA_NEW_GAME = 1,
    GA_LOAD_LEVEL = 2,
    GA_LOAD_GAME = 3,
    GA_SAVE_GAME = 4,
    GA_LEVEL_DONE = 7,
    GA_NEXT_MAP = 8,
    GA_END_GAME = 9
};
extern int gameaction;

// No frame is drawn.
extern bool nodrawers;

// The game-play flags: the built-in initial values, what options, the
// configuration and the command line chose, and what holds for this level.
struct gameflags_s
{
    bool no_monsters;
    bool fastparm;
    bool respawn;
    bool resurrect_respawn;
    bool itemrespawn;
    bool true3dgameplay;
    int grav;
    bool blood;
    bool jumping;
    bool crouching;
    bool mlook;
    int autoaim;
    bool cheats;
    bool extra;
    bool limit_zoom;
    bool shadows;
    bool halos;
    bool kcompat;
    bool weaponkick;
    bool weaponswitch;
    bool shootthru_scenery;
    bool friendly_fire;
};
extern const gameflags_s default_gameflags;
extern gameflags_s global_flags;
extern gameflags_s level_flags;

constexpr int PFLAG_EMPTY_SLOT = 0xFFFF;

// The parameters of a new game; owns its flag set (null: global_flags).
class newgame_params_c
{
public:
    int skill = 2;
    int game_mode = 0;
    mapdef_c *map = nullptr;
    int random_state = 0;
    int player_count = 0;
    int player_words[MAXPLAYERS];
    net_node_c *player_nodes[MAXPLAYERS];
    gameflags_s *game_flags = nullptr;

    newgame_params_c();
    newgame_params_c(const newgame_params_c &other);
    ~newgame_params_c();
    newgame_params_c &operator=(const newgame_params_c &) = delete;

    // One local player, then `num_bots` bots (at most 15).
    void SinglePlayer(int num_bots);
    // Two local players sharing the screen.
    void Splitscreen();
    void CopyFlags(const gameflags_s *flags);
};

// The pause key.
extern int key_pause;

// Level flow: the level being played and the one to go to when it is left
// (null: none); the hub tag the current level was entered with and the
// hub's first level (0 and null outside a hub).
extern mapdef_c *currmap;
extern mapdef_c *nextmap;
extern int curr_hub_tag;
extern mapdef_c *curr_hub_first;

// The scheduled exit: the level time it happens at (EXIT_TIME_NONE: none),
// whether it skips intermission and finales, and its hub tag (0: normal).
constexpr int EXIT_TIME_NONE = 2147483647;
extern int exittime;
extern bool exit_skipall;
extern int exit_hub_tag;

// 0..4, and 0 single player or co-op, 1 deathmatch, 2 alternative
// deathmatch; copied from the new game.
extern int gameskill;
extern int deathmatch;
// Games are local: every player is on this machine or a bot.
constexpr bool netgame = false;

// Level set-up precaches graphics.
extern bool precache;

// Carries out the deferred game actions until none is left.
void G_BigStuff();
// One tic of the game in its current state.
void G_Ticker();
// Loads `currmap` (a hub revisit or a fresh level) and puts the players in.
void G_DoLoadLevel();
// Sets up `currmap` from its lumps; also used by the save-game loader.
void LoadLevel_Bits();

// Requests: each only records what is wanted; G_BigStuff carries it out.
void G_DeferredNewGame(const newgame_params_c &params);
void G_DeferredLoadGame(int slot);
// The description is cut to 31 characters.
void G_DeferredSaveGame(int slot, const char *description);
// Only from a level, the intermission or a finale.
void G_DeferredEndGame();

// Sets up a new game from `params` (no level is loaded here); a skill
// above 4 is made 4 in the caller's record.
void InitNew(newgame_params_c &params);

// Exits in `time` tics: to the current level's next or secret level, or
// to a named level; a hub exit goes to the level of that name or number
// and enters it at the hub starts of `tag`.
void G_ExitLevel(int time);
void G_SecretExitLevel(int time);
void G_ExitToLevel(const char *name, int time, bool skip_all);
void G_ExitToHub(const char *name, int tag);
void G_ExitToHub(int map_number, int tag);

// The level named `name`, or null.
mapdef_c *G_LookupMap(const char *name);
bool G_MapExists(const mapdef_c *map);
// The appearance mask holds the current skill and game mode.
bool G_CheckWhenAppear(int mask);

// The game is paused: by the pause key, or while the console is open.
extern bool paused;

// Set by G_DeferredScreenShot; the next drawn frame is saved.
extern bool m_screenshot_required;

void G_DeferredScreenShot();

// The game's responder: in a level the scripts, automap, HUD and cheats
// see the event first; the input responder always comes last.
bool G_Responder(event_t *ev);

// A start or doll spot taken from a map thing: the thing's player number
// says whose start it is (below 0 a deathmatch start).
struct spawnpoint_t
{
    float x, y, z;
    angle_t angle;
    // Vertical view angle.
    angle_t slope;
    const mobjtype_c *info;
    // The thing's flags from the map.
    int flags;
    // The hub tag of a hub start.
    int tag;
};

// The start lists the level loader fills while it spawns the map's things:
// one co-op start per player number, the deathmatch starts, the hub starts
// and the spots of voodoo dolls.
extern std::vector<spawnpoint_t> coop_starts;
extern std::vector<spawnpoint_t> dm_starts;
extern std::vector<spawnpoint_t> hub_starts;
extern std::vector<spawnpoint_t> voodoo_dolls;

void G_ClearPlayerStarts();
void G_AddCoopStart(const spawnpoint_t &point);
void G_AddDeathmatchStart(const spawnpoint_t &point);
void G_AddHubStart(const spawnpoint_t &point);
void G_AddVoodooDoll(const spawnpoint_t &point);
// The co-op start of player number `playernum` (slot + 1), or null.
spawnpoint_t *G_FindCoopPlayer(int playernum);

// The ring of kept corpses: the last BODYQUEUE_SIZE bodies stay, an older
// one is removed when its slot is reused. `bodyqueue_size` counts every
// body ever queued since the level started.
constexpr int BODYQUEUE_SIZE = 50;
extern mobj_s *bodyqueue[BODYQUEUE_SIZE];
extern int bodyqueue_size;

void G_ClearBodyQueue();
// Keeps a corpse; the one queued BODYQUEUE_SIZE bodies ago is removed.
void G_AddBodyToQueue(mobj_s *mo);

// The players driven by this machine's input and the one whose view is
// drawn; each slot must hold a player.
void G_SetConsolePlayer(int pnum);
void G_SetConsole2_Player(int pnum);
void G_SetDisplayPlayer(int pnum);
// The next player after the display player, wrapping round.
void G_ToggleDisplayPlayer();

// Puts every player into a freshly loaded level, outside deathmatch with
// their voodoo dolls unless the level came from a hub save that holds them.
void SpawnInitialPlayers(bool spawn_dolls);
// Put one player into the level, also for a rebirth.
void G_DeathMatchSpawnPlayer(player_s *p);
void G_CoopSpawnPlayer(player_s *p);
void G_HubSpawnPlayer(player_s *p, int tag);
void G_SpawnVoodooDolls(player_s *p);

// The resets at the end of a level; powers and keys stay into a hub.
void G_PlayerFinishLevel(player_s *p, bool into_hub);

// The player objects a hub save holds become old avatars when the level
// is entered again: references move to the new bodies, the old ones go.
constexpr int HF_OLD_AVATAR = 0x1000;
void G_MarkPlayerAvatars();
void G_RemoveOldAvatars();

struct condition_check_s;
// Every condition of the chain holds for mo.
bool G_CheckConditions(mobj_s *mo, condition_check_s *chain);

#endif
