// The game state machine: game states, deferred game actions and the
// requests that set them.
#include "src/g_game.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qsl/levels.h"
#include "src/e_input.h"
#include "src/e_loop.h"
#include "src/i_system.h"
#include "src/w_wad.h"

// not built yet: the game state machine; only the flags the console uses, the players array, the game-play flags, new-game parameters, the map lookup and a responder that passes every event to the input layer are here.
bool paused = false;
bool m_screenshot_required = false;

player_s *players[MAXPLAYERS];
int numplayers = 0;
int numbots = 0;
int consoleplayer1 = -1;
int consoleplayer2 = -1;
int displayplayer = -1;

void G_DeferredScreenShot()
{
    m_screenshot_required = true;
}

bool G_Responder(event_t *ev)
{
    return INP_Responder(ev);
}

int gamestate = GS_NONE;
int gameaction = GA_NONE;
bool nodrawers = false;
int key_pause = 0xFF;

const gameflags_s default_gameflags = {
    false,  // no_monsters
    false,  // fastparm
    false,  // respawn
    false,  // resurrect_respawn
    false,  // itemrespawn
    false,  // true3dgameplay
    8,      // grav
    false,  // blood
    true,   // jumping
    true,   // crouching
    true,   // mlook
    1,      // autoaim
    true,   // cheats
    true,   // extra
    false,  // limit_zoom
    true,   // shadows
    false,  // halos
    false,  // kcompat
    true,   // weaponkick
    true,   // weaponswitch
    true,   // shootthru_scenery
    false   // friendly_fire
};
gameflags_s global_flags = default_gameflags;
gameflags_s level_flags = default_gameflags;

newgame_params_c::newgame_params_c()
{
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        player_words[i] = PFLAG_EMPTY_SLOT;
        player_nodes[i] = nullptr;
    }
}

newgame_params_c::newgame_params_c(const newgame_params_c &other)
    : skill(other.skill), game_mode(other.game_mode), map(other.map),
      random_state(other.random_state), player_count(other.player_count)
{
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        player_words[i] = other.player_words[i];
        player_nodes[i] = other.player_nodes[i];
    }
    CopyFlags(other.game_flags);
}

newgame_params_c::~newgame_params_c()
{
    delete game_flags;
}

void newgame_params_c::SinglePlayer(int num_bots)
{
    player_count = 1 + num_bots;
    player_words[0] = 0;
    for (int i = 1; i <= num_bots && i < MAXPLAYERS; i++)
        player_words[i] = PFLAG_BOT;
}

void newgame_params_c::Splitscreen()
{
    player_count = 2;
    player_words[0] = 0;
    player_words[1] = 0;
}

void newgame_params_c::CopyFlags(const gameflags_s *flags)
{
    delete game_flags;
    game_flags = flags ? new gameflags_s(*flags) : nullptr;
}

// not built yet: the deferred game actions; there is never one to carry out.
void G_BigStuff()
{
}

// not built yet: the game tic; only the title cycle runs.
void G_Ticker()
{
    if (gamestate == GS_TITLE)
        E_TitleTicker();
}

// not built yet: loading a saved game is only logged.
void G_DeferredLoadGame(int slot)
{
    I_Debugf("G_DeferredLoadGame: slot %d (saves are not built yet)\n", slot);
}

// not built yet: starting a new game is only logged.
void G_DeferredNewGame(const newgame_params_c &params)
{
    I_Debugf("G_DeferredNewGame: skill %d mode %d (levels are not built yet)\n",
             params.skill, params.game_mode);
}

// A level definition whose lump is loaded: by name, or for a number of one
// or two digits the level "MAPnn", else "EnMn".
mapdef_c *G_LookupMap(const char *name)
{
    mapdef_c *map = mapdefs.Lookup(name);
    if (G_MapExists(map))
        return map;

    size_t len = strlen(name);
    if (len < 1 || len > 2 || !isdigit((unsigned char)name[0]) ||
        (len == 2 && !isdigit((unsigned char)name[1])))
        return nullptr;

    int n = atoi(name);
    char buf[16];
    snprintf(buf, sizeof(buf), "MAP%02d", n);
    map = mapdefs.Lookup(buf);
    if (G_MapExists(map))
        return map;

    if (n >= 1 && n <= 9)
        n += 10;
    snprintf(buf, sizeof(buf), "E%dM%d", n / 10, n % 10);
    map = mapdefs.Lookup(buf);
    return G_MapExists(map) ? map : nullptr;
}

bool G_MapExists(const mapdef_c *map)
{
    return map && W_CheckNumForName2(map->lump) >= 0;
}
