// The game state machine: which screen the game is on, the deferred game
// actions that change it (carried out only by G_BigStuff, between tics),
// the game tic and responder, level loading with hub revisits, the exits
// and the rule that follows a completed level, and the map lookup.
#include "src/engine/g_game.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plib/file.h"
#include "qsl/fields.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/e_loop.h"
#include "src/menu/f_finale.h"
#include "src/engine/g_save.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/menu/m_cheat.h"
#include "src/menu/m_menu.h"
#include "src/engine/n_network.h"
#include "src/play/p_bot.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_tick.h"
#include "src/render/r_main.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/save/sv_main.h"
#include "src/render/v_colour.h"
#include "src/hud/vm_load.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"
#include "src/menu/wi_stuff.h"

int gamestate = GS_NONE;
int gameaction = GA_NONE;
bool nodrawers = false;
bool precache = true;
bool paused = false;
bool m_screenshot_required = false;
int key_pause = 0xFF;

mapdef_c *currmap = nullptr;
mapdef_c *nextmap = nullptr;
int curr_hub_tag = 0;
mapdef_c *curr_hub_first = nullptr;

int exittime = EXIT_TIME_NONE;
bool exit_skipall = false;
int exit_hub_tag = 0;

int gameskill = 2;
int deathmatch = 0;

static newgame_params_c *defer_params = nullptr;
static int defer_load_slot;
static int defer_save_slot;
static char defer_save_desc[32];

// A view z that no tic has set yet.
static constexpr uint32_t VIEWZ_UNSET_BITS = 0x404B928D;

static constexpr int KEY_F12 = 216;

// The working slot that holds the running game's hub saves.
static const char *const CURRENT_SLOT = "current";
static const char *const HEAD_FILE = "head";
static const char *const HUB_SAVE_DESC = "__HUB_SAVE__";

void G_DeferredScreenShot()
{
    m_screenshot_required = true;
}

// A second request before the first is carried out replaces it.
void G_DeferredNewGame(const newgame_params_c &params)
{
    SYS_ASSERT(params.map);
    delete defer_params;
    defer_params = new newgame_params_c(params);
    gameaction = GA_NEW_GAME;
}

void G_DeferredLoadGame(int slot)
{
    defer_load_slot = slot;
    gameaction = GA_LOAD_GAME;
}

void G_DeferredSaveGame(int slot, const char *description)
{
    defer_save_slot = slot;
    snprintf(defer_save_desc, sizeof(defer_save_desc), "%s", description ? description : "");
    gameaction = GA_SAVE_GAME;
}

void G_DeferredEndGame()
{
    if (gamestate == GS_PLAYING || gamestate == GS_INTERMISSION ||
        gamestate == GS_FINALE)
        gameaction = GA_END_GAME;
}

//
// The actions
//

static void DoNewGame()
{
    SYS_ASSERT(defer_params);

    E_ForceWipe();
    SV_ClearSlot(CURRENT_SLOT);
    quickSaveSlot = -1;

    InitNew(*defer_params);
    delete defer_params;
    defer_params = nullptr;

    F_StartFinale(&currmap->f_pre, GA_LOAD_LEVEL);
}

// The slot's own file is checked and loaded, and "current" takes the
// slot's files only once the load went through: a slot that fails leaves
// game, "current" and slot as they were. False with the reason.
static bool LoadSlot(const char *name, std::string *why)
{
    const std::string path = SV_FileName(name, HEAD_FILE);
    if (!G_CheckGameFile(path.c_str()))
    {
        *why = G_LoadRefusal();
        return false;
    }
    if (!SV_PrepareSlotCopy(name, CURRENT_SLOT))
    {
        *why = "LOAD-GAME: cannot copy " + SV_DirName(name);
        I_Printf("%s\n", why->c_str());
        return false;
    }
    if (!G_LoadGameFromFile(path.c_str(), false))
    {
        SV_AbandonSlotCopy(CURRENT_SLOT);
        *why = G_LoadRefusal();
        return false;
    }
    SV_CommitSlotCopy(CURRENT_SLOT);
    return true;
}

// The refusal in a box over the game or the title; the box names files
// below the save directory by the slot, not by the whole path.
static void ShowLoadRefusal(std::string why)
{
    const std::string dir = save_dir + "/";
    for (size_t at; (at = why.find(dir)) != std::string::npos;)
        why.erase(at, dir.size());
    const size_t colon = why.find(": ");
    if (colon != std::string::npos)
        why.replace(colon, 2, ":\n");
    M_StartMessage((why + "\n\nPress a key.").c_str(), nullptr, false);
}

static void DoLoadGame()
{
    E_ForceWipe();

    std::string why;
    bool loaded = false;
    if (defer_load_slot < 0 || defer_load_slot >= SAVE_NUMSLOTS)
    {
        char text[64];
        snprintf(text, sizeof(text), "LOAD-GAME: No save slot %d", defer_load_slot);
        why = text;
        I_Printf("%s\n", text);
    }
    else
    {
        const char *name = SV_SlotName(defer_load_slot);
        I_Debugf("G_DoLoadGame : %s\n", name);
        loaded = LoadSlot(name, &why);
    }

    if (loaded)
    {
        HU_Start();
        V_SetPalette(0, 0);
        return;
    }
    // A slot that fails to load at start-up (-loadgame) leaves nothing
    // running: the title is shown instead of an empty screen.
    if (gamestate == GS_NONE)
        E_StartTitle();
    ShowLoadRefusal(why);
}

// The chosen slot is replaced whole, and only by a complete save; the game
// is said to be saved only once the slot holds it, and a failure says only
// that, in the log and on the message line.
static void DoSaveGame()
{
    const std::string path = SV_FileName(CURRENT_SLOT, HEAD_FILE);
    const char *slot = SV_SlotName(defer_save_slot);
    bool saved = G_WriteGameToFile(path.c_str(), defer_save_desc);
    if (saved && !SV_CopySlot(CURRENT_SLOT, slot))
    {
        I_Printf("Unable to copy savegame into %s\n", SV_DirName(slot).c_str());
        saved = false;
    }
    if (saved)
    {
        G_ReportGameSaved(SV_FileName(slot, HEAD_FILE).c_str());
        CON_Printf("%s", language["GameSaved"]);
    }
    else
        CON_Message("Game not saved!");
    defer_save_desc[0] = 0;
}

// The end-of-level finale leads to the next level, or, after the last
// one, back to the title: nothing else would ever leave the finished level.
static gameaction_e AfterEndFinale()
{
    return nextmap ? GA_NEXT_MAP : GA_END_GAME;
}

static void DoCompleted()
{
    SYS_ASSERT(currmap);

    E_ForceWipe();
    exittime = EXIT_TIME_NONE;

    for (player_s *p : players)
    {
        if (!p)
            continue;
        p->level_time = leveltime;
        G_PlayerFinishLevel(p, exit_hub_tag > 0);
    }

    if (automapactive)
        AM_Stop();
    if (rts_menuactive)
        RAD_FinishMenu(0);
    BOT_EndLevel();
    automapactive = false;

    if (!exit_skipall)
    {
        if (currmap->wistyle == WISTYLE_None)
        {
            F_StartFinale(&currmap->f_end, AfterEndFinale());
            return;
        }
        wi_stats.cur = currmap;
        wi_stats.next = nextmap;
        gamestate = GS_INTERMISSION;
        WI_Start();
        return;
    }

    if (!nextmap)
    {
        F_StartFinale(&currmap->f_end, AfterEndFinale());
        return;
    }

    if (exit_hub_tag > 0)
    {
        I_Printf("Saving HUB...\n");
        G_MarkPlayerAvatars();
        std::string path = SV_FileName(CURRENT_SLOT, SV_MapName(currmap));
        if (!G_SaveGameToFile(path.c_str(), HUB_SAVE_DESC))
            I_Error("SAVE-HUB failed with filename: %s\n", path.c_str());
        if (!curr_hub_first)
            curr_hub_first = currmap;
    }
    else
        curr_hub_first = nullptr;

    currmap = nextmap;
    curr_hub_tag = exit_hub_tag;
    gameaction = GA_LOAD_LEVEL;
}

static void DoNextMap()
{
    SYS_ASSERT(nextmap);

    currmap = nextmap;
    curr_hub_tag = 0;
    curr_hub_first = nullptr;
    F_StartFinale(&currmap->f_pre, GA_LOAD_LEVEL);
}

static void DoEndGame()
{
    E_ForceWipe();
    P_DestroyAllPlayers();
    SV_ClearSlot(CURRENT_SLOT);
    if (gamestate == GS_PLAYING)
        BOT_EndLevel();
    gamestate = GS_NONE;
    V_SetPalette(0, 0);
    E_StartTitle();
}

void G_BigStuff()
{
    for (int action = gameaction; action != GA_NONE; action = gameaction)
    {
        gameaction = GA_NONE;
        switch (action)
        {
        case GA_NEW_GAME: DoNewGame(); break;
        case GA_LOAD_LEVEL: G_DoLoadLevel(); break;
        case GA_LOAD_GAME: DoLoadGame(); break;
        case GA_SAVE_GAME: DoSaveGame(); break;
        case GA_LEVEL_DONE: DoCompleted(); break;
        case GA_NEXT_MAP: DoNextMap(); break;
        case GA_END_GAME: DoEndGame(); break;
        case 5:
        case 6: break;
        default: I_Error("G_BigStuff: Unknown gameaction %d", action);
        }
    }
}

//
// Loading a level
//

void G_DoLoadLevel()
{
    HU_Start();

    // Outside a hub the working slot holds no hub saves.
    if (curr_hub_tag == 0)
        SV_ClearSlot(CURRENT_SLOT);

    if (curr_hub_tag > 0)
    {
        std::string path = SV_FileName(CURRENT_SLOT, SV_MapName(currmap));
        if (plib::FS_Access(path.c_str(), plib::FS_OPEN_READ))
        {
            I_Printf("Loading HUB...\n");
            if (!G_LoadGameFromFile(path.c_str(), true))
                I_Error("LOAD-HUB failed with filename: %s\n", path.c_str());
            // The save holds the level's voodoo dolls already; only the
            // players come in anew.
            SpawnInitialPlayers(false);
            G_RemoveOldAvatars();
            P_HubFastForward();
            return;
        }
    }

    LoadLevel_Bits();
    SpawnInitialPlayers(true);
}

// Each row: the level's forcing bit and the flag it forces on or off.
struct forced_flag_s
{
    int bit;
    bool gameflags_s::*flag;
};

static const forced_flag_s forced_flags[] = {
    {MPF_Jumping, &gameflags_s::jumping},
    {MPF_Crouching, &gameflags_s::crouching},
    {MPF_Mlook, &gameflags_s::mlook},
    {MPF_ItemRespawn, &gameflags_s::itemrespawn},
    {MPF_FastParm, &gameflags_s::fastparm},
    {MPF_True3D, &gameflags_s::true3dgameplay},
    {MPF_MoreBlood, &gameflags_s::blood},
    {MPF_Cheats, &gameflags_s::cheats},
    {MPF_Respawn, &gameflags_s::respawn},
    {MPF_ResRespawn, &gameflags_s::resurrect_respawn},
    {MPF_Extras, &gameflags_s::extra},
    {MPF_LimitZoom, &gameflags_s::limit_zoom},
    {MPF_Shadows, &gameflags_s::shadows},
    {MPF_Halos, &gameflags_s::halos},
    {MPF_Kicking, &gameflags_s::weaponkick},
    // Forced by no keyword of the level definitions.
    {0x400000, &gameflags_s::weaponswitch},
    {0x1000000, &gameflags_s::shootthru_scenery},
    {0x2000000, &gameflags_s::friendly_fire},
};

static void ApplyForcedFlags(int force_on, int force_off)
{
    for (const forced_flag_s &row : forced_flags)
    {
        if (force_on & row.bit)
            level_flags.*row.flag = true;
        else if (force_off & row.bit)
            level_flags.*row.flag = false;
    }

    // Compatibility is the inverse of the engine's own behaviour.
    if (force_on & MPF_BoomCompat)
        level_flags.kcompat = false;
    else if (force_off & MPF_BoomCompat)
        level_flags.kcompat = true;

    if (force_on & MPF_AutoAim)
        level_flags.autoaim = (force_on & MPF_AutoAimMlook) ? 2 : 1;
    else if (force_off & MPF_AutoAim)
        level_flags.autoaim = 0;
}

static void MarkViewUnset(int pnum)
{
    if (pnum < 0 || !players[pnum])
        return;
    float unset;
    memcpy(&unset, &VIEWZ_UNSET_BITS, sizeof(unset));
    players[pnum]->viewz = unset;
    players[pnum]->prev_viewz = unset;
}

void LoadLevel_Bits()
{
    if (!currmap)
        I_Error("G_DoLoadLevel: No Current Map selected");

    sky_image = W_ImageLookup(currmap->sky, INS_Texture, 0);

    gamestate = GS_NONE;
    background_camera_mo = nullptr;

    for (player_s *p : players)
    {
        if (!p)
            continue;
        if (p->playerstate == PS_DEAD || (currmap->force_on & MPF_ResetPlayer))
            p->playerstate = PS_REBORN;
        p->frags = 0;
    }

    ApplyForcedFlags(currmap->force_on, currmap->force_off);

    RAD_ClearTriggers();
    RAD_FinishMenu(0);

    wi_stats.total_kills = wi_stats.total_items = wi_stats.total_secrets = 0;
    for (player_s *p : players)
    {
        if (!p)
            continue;
        p->killcount = p->itemcount = p->secretcount = 0;
        p->mo = nullptr;
    }

    // The play simulation runs the level's first tic even under an open
    // menu while the first console player's view is still unset.
    MarkViewUnset(consoleplayer1);
    MarkViewUnset(consoleplayer2);

    leveltime = 0;
    P_SetupLevel();
    RAD_SpawnTriggers(currmap->name);

    exittime = EXIT_TIME_NONE;
    exit_skipall = false;
    exit_hub_tag = 0;

    VM_BeginLevel();
    BOT_BeginLevel();

    gamestate = GS_PLAYING;
    CON_SetVisible(vs_notvisible);
    paused = false;
    E_ClearInput();
}

//
// The game tic
//

// Single-player death reloads the level (the whole hub from its first
// level); other players are put back at once and their corpses stay.
static void RebirthPlayers()
{
    for (player_s *p : players)
    {
        if (!p || p->playerstate != PS_REBORN)
            continue;

        if (deathmatch == 0 && numplayers <= 1)
        {
            E_ForceWipe();
            gameaction = GA_LOAD_LEVEL;
            if (curr_hub_first)
            {
                currmap = curr_hub_first;
                curr_hub_tag = 0;
                curr_hub_first = nullptr;
            }
            return;
        }

        if (p->mo)
        {
            p->mo->player = nullptr;
            G_AddBodyToQueue(p->mo);
            p->mo = nullptr;
        }

        if (deathmatch > 0)
            G_DeathMatchSpawnPlayer(p);
        else if (curr_hub_tag > 0)
            G_HubSpawnPlayer(p, curr_hub_tag);
        else
            G_CoopSpawnPlayer(p);
    }
}

void G_Ticker()
{
    W_UpdateImageAnims();

    switch (gamestate)
    {
    case GS_PLAYING:
        N_TiccmdTicker();
        P_Ticker();
        AM_Ticker();
        HU_Ticker();
        RAD_Ticker();
        RebirthPlayers();
        break;
    case GS_INTERMISSION:
        N_TiccmdTicker();
        WI_Ticker();
        break;
    case GS_FINALE:
        N_TiccmdTicker();
        F_Ticker();
        break;
    case GS_TITLE:
        E_TitleTicker();
        break;
    default:
        break;
    }
}

//
// The responder
//

static void TogglePause()
{
    paused = !paused;
    if (paused)
    {
        S_PauseMusic();
        S_PauseSound();
        I_GrabCursor(false);
    }
    else
    {
        S_ResumeMusic();
        S_ResumeSound();
        I_GrabCursor(true);
    }
    S_StartFX(sfx_swtchn, 0, nullptr, 0);
}

bool G_Responder(event_t *ev)
{
    bool key_down = ev->type == ev_keydown;

    if (gameaction == GA_NONE && gamestate == GS_TITLE)
    {
        if (!key_down)
            return false;
        M_StartControlPanel();
        S_StartFX(sfx_swtchn, 0, nullptr, 0);
        return true;
    }

    if (key_down && ev->value == KEY_F12 && gamestate == GS_PLAYING)
    {
        G_ToggleDisplayPlayer();
        return true;
    }

    if (key_down && E_MatchesKey(key_pause, ev->value))
    {
        TogglePause();
        return true;
    }

    if (gamestate == GS_PLAYING)
    {
        if (RAD_Responder(ev) || AM_Responder(ev) || HU_Responder(ev) ||
            M_CheatResponder(ev))
            return true;
    }
    else if (gamestate == GS_FINALE)
    {
        if (F_Responder(ev))
            return true;
    }

    return INP_Responder(ev);
}

//
// Exits
//

static void ScheduleExit(const char *name, int time, bool skip_all)
{
    nextmap = (name && name[0]) ? G_LookupMap(name) : nullptr;
    exit_skipall = skip_all;
    exit_hub_tag = 0;
    exittime = leveltime + time;
}

void G_ExitLevel(int time)
{
    ScheduleExit(currmap ? currmap->nextmapname : nullptr, time, false);
}

void G_SecretExitLevel(int time)
{
    ScheduleExit(currmap ? currmap->secretmapname : nullptr, time, false);
}

void G_ExitToLevel(const char *name, int time, bool skip_all)
{
    ScheduleExit(name, time, skip_all);
}

void G_ExitToHub(const char *name, int tag)
{
    if (tag <= 0)
        I_Error("Hub exit line/command: bad tag %d\n", tag);

    nextmap = G_LookupMap(name);
    if (!nextmap)
        I_Error("G_ExitToHub: No such map %s !\n", name);

    exit_hub_tag = tag;
    exit_skipall = true;
    exittime = leveltime + 5;
}

void G_ExitToHub(int map_number, int tag)
{
    SYS_ASSERT(currmap);

    const char *current = currmap->name;
    char name[32];
    if (current && toupper((unsigned char)current[0]) == 'E')
        snprintf(name, sizeof(name), "E%dM%d", map_number / 10 + 1, map_number % 10);
    else
        snprintf(name, sizeof(name), "MAP%02d", map_number);

    G_ExitToHub(name, tag);
}

//
// Queries
//

// A level definition whose lump is loaded: by name, or for a number of one
// or two digits the level "MAPnn", else "EnMn".
mapdef_c *G_LookupMap(const char *name)
{
    if (!name)
        return nullptr;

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

bool G_CheckWhenAppear(int mask)
{
    if (!(mask & (1 << gameskill)))
        return false;
    if (deathmatch > 0)
        return (mask & WNAP_DEATHMATCH) != 0;
    return (mask & (numplayers <= 1 ? WNAP_SINGLE : WNAP_COOP)) != 0;
}
