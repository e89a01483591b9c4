// The game state machine: game states, deferred game actions and the
// requests that set them.
#ifndef KRAG_G_GAME_H
#define KRAG_G_GAME_H

#include "src/e_player.h"

struct event_t;
class mapdef_c;
class net_node_c;

enum gamestate_e
{
    GS_NOTHING = 0,
    GS_TITLESCREEN = 1,
    GS_LEVEL = 2,
    GS_INTERMISSION = 3,
    GS_FINALE = 4
};
extern int gamestate;

// The deferred game action that G_BigStuff carries out next.
enum gameaction_e
{
    ga_nothing = 0,
    ga_newgame,
    ga_loadlevel,
    ga_loadgame,
    ga_savegame,
    ga_levelcompleted,
    ga_nextmap,
    ga_endgame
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

#endif
