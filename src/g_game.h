// The game state machine: game states, deferred game actions and the
// requests that set them.
#ifndef KRAG_G_GAME_H
#define KRAG_G_GAME_H

#include <vector>

#include "src/e_player.h"
#include "src/m_math.h"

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

    // One local player, then `num_bots` bots.
    void SinglePlayer(int num_bots);
    // Two local players sharing the screen.
    void Splitscreen();
    void CopyFlags(const gameflags_s *flags);
};

// The pause key.
extern int key_pause;

// Carries out the deferred game actions until none is left.
void G_BigStuff();
// One tic of the game in its current state.
void G_Ticker();
void G_DeferredLoadGame(int slot);
void G_DeferredNewGame(const newgame_params_c &params);
// The level named `name`, or null.
mapdef_c *G_LookupMap(const char *name);
bool G_MapExists(const mapdef_c *map);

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

#endif
