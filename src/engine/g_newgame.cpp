// New games: the game-play flag sets, the parameters of a new game and
// setting a game up from them (players, console and display players, skill,
// mode, flags, random state).
#include "src/engine/g_game.h"

#include "src/menu/am_map.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_player.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"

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

// More bots than the slots after the local player's are not made.
void newgame_params_c::SinglePlayer(int num_bots)
{
    if (num_bots < 0)
        num_bots = 0;
    if (num_bots > MAXPLAYERS - 1)
        num_bots = MAXPLAYERS - 1;

    player_count = 1 + num_bots;
    player_words[0] = 0;
    player_nodes[0] = nullptr;
    for (int i = 1; i <= num_bots; i++)
    {
        player_words[i] = PFLAG_BOT;
        player_nodes[i] = nullptr;
    }
}

void newgame_params_c::Splitscreen()
{
    player_count = 2;
    for (int i = 0; i < 2; i++)
    {
        player_words[i] = 1;
        player_nodes[i] = nullptr;
    }
}

void newgame_params_c::CopyFlags(const gameflags_s *flags)
{
    delete game_flags;
    game_flags = flags ? new gameflags_s(*flags) : nullptr;
}

static bool IsLocalHuman(int word)
{
    return !(word & (PFLAG_BOT | PFLAG_REMOTE));
}

// The first local human drives console player 1; a second one, when the
// record has one, is console player 2 on the split screen. Games are
// local, so no player keeps a network node.
static void CreatePlayers(const newgame_params_c &params)
{
    P_DestroyAllPlayers();

    for (int slot = 0; slot < MAXPLAYERS; slot++)
    {
        int word = params.player_words[slot];
        if (word == PFLAG_EMPTY_SLOT)
            continue;

        P_CreatePlayer(slot, (word & PFLAG_BOT) != 0);
        if (IsLocalHuman(word))
        {
            if (consoleplayer1 < 0)
                G_SetConsolePlayer(slot);
            else if (consoleplayer2 < 0)
                G_SetConsole2_Player(slot);
        }
    }

    if (params.player_count != numplayers)
        I_Error("Internal Error: InitNew: player miscount (%d != %d)\n",
                numplayers, params.player_count);
}

void InitNew(newgame_params_c &params)
{
    CreatePlayers(params);

    if (consoleplayer1 < 0)
        I_Error("Internal Error: InitNew: no local players!\n");
    G_SetDisplayPlayer(consoleplayer1);

    if (paused)
    {
        paused = false;
        S_ResumeMusic();
        S_ResumeSound();
    }

    currmap = params.map;
    curr_hub_tag = 0;
    curr_hub_first = nullptr;

    // A save file's skill is outside data, so both ends are bounded.
    if (params.skill > 4)
        params.skill = 4;
    if (params.skill < 0)
        params.skill = 0;

    P_WriteRandomState(params.random_state);
    automapactive = false;

    gameskill = params.skill;
    deathmatch = params.game_mode;

    level_flags = params.game_flags ? *params.game_flags : global_flags;
    if (gameskill == 4)
    {
        level_flags.fastparm = true;
        level_flags.respawn = true;
    }

    N_ResetTics();
}
