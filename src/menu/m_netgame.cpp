// The net-game pages: the host page that composes new-game parameters
// (game, level, mode, skill, bots, monsters, flags), the join page with its
// address and timers, and the player list that starts the game. The network
// layer exchanges no game data, so the game started here is local, with bots.
#include "src/menu/m_netgame.h"

#include <cstdio>
#include <cstring>

#include "qsl/games.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "qsl/styles.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_style.h"
#include "src/system/i_net.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/engine/n_network.h"
#include "src/play/p_bot.h"
#include "src/menu/wi_stuff.h"

// Runs three pages chosen by netgame_menuon: 1 composes a new game, 2 is the join page and 3 lists
// the players before the start. M_NetHostBegun or M_NetJoinBegun has to run when its page opens,
// because they create ng_params, the parameter set that the host page edits and the player list
// draws. Keys enter through M_NetGameResponder, which closes the menus on Escape and otherwise
// passes the key to the current page. Start on the host page fills in the players and moves to
// page 3, where Enter hands ng_params to the game as a deferred new game.
static newgame_params_c *ng_params = nullptr;

// Records which page was entered last. The player list accepts Enter, and shows its prompt, just
// for the host.
static bool netgame_we_are_host = false;

// Host page rows 0..8 and 9 for "Start"; join page rows 0..3.
static int host_pos = 0;
static int join_pos = 0;
// Start counts as a row, so HOST_ROWS - 1 is row 9. A new row needs a matching case in
// M_NetHostResponder and a matching index in M_DrawHostMenu.
static constexpr int HOST_ROWS = 10;
static constexpr int JOIN_ROWS = 4;

// Zero means that no port is set yet. The routine that enters the page then puts in base_port, and
// a port already set survives reopening the page.
static int hosting_port = 0;
static int joining_port = 0;

// Kept apart from ng_params until Start, when SinglePlayer receives it.
static int host_want_bots = 0;

// Owned here, and null unless -connect gave an address.
static net_address_c *join_addr = nullptr;

// Both timers count tics and rest at 0. A running connect timer blocks the row actions of the join
// page and takes over its status line.
static int join_discover_timer = 0;
static int join_connect_timer = 0;
// Eleven seconds of tics.
static constexpr int JOIN_WAIT = 385;

static style_c *ng_host_style;
static style_c *ng_join_style;
static style_c *ng_list_style;

// Tries the page's own style, then OPTIONS, then default_style, so a missing definition changes
// the look of a page but does not stop it.
static style_c *NetStyle(const char *name)
{
    styledef_c *def = styledefs.Lookup(name);
    if (!def)
        def = styledefs.Lookup("OPTIONS");
    if (!def)
        def = default_style;
    return hu_styles.Lookup(def);
}

// Closes the pages and resolves their styles once, so the style definitions have to be loaded
// before this runs.
void M_NetGameInit()
{
    netgame_menuon = 0;
    host_pos = 0;
    join_pos = 0;
    joining_port = 0;
    hosting_port = 0;

    ng_host_style = NetStyle("HOST NETGAME");
    ng_join_style = NetStyle("JOIN NETGAME");
    ng_list_style = NetStyle("NET PLAYER LIST");

    // Deleting first lets this routine run again without leaking the earlier address, and the null
    // marks the case where -connect is absent.
    delete join_addr;
    join_addr = nullptr;
    if (const char *text = M_GetParm("-connect"))
    {
        join_addr = new net_address_c();
        // Text that does not parse is reported here at start-up, not when the player later picks
        // Connect.
        if (!join_addr->FromString(text))
            I_Error("Bad IP address for -connect: %s\n", text);
    }
}

// Each visit to a page starts from a new set, so choices left over from an earlier visit are
// dropped. Pointers into the old set are invalid after this call.
static void NewParams()
{
    delete ng_params;
    ng_params = new newgame_params_c();
}

// Prepares page 1. The caller sets netgame_menuon; this routine supplies the state that the
// responder and drawer of that page dereference.
void M_NetHostBegun()
{
    netgame_we_are_host = true;
    if (hosting_port <= 0)
        hosting_port = base_port;
    host_pos = 0;

    NewParams();
    // The host page starts from the same global_flags that the gameplay option page edits.
    ng_params->CopyFlags(&global_flags);
    // Level 1 is preferred, then the first definition in the table. With no levels defined the map
    // stays null, which ChangeGame, ChangeLevel and the drawer each test for.
    ng_params->map = G_LookupMap("1");
    if (!ng_params->map && mapdefs.GetSize() > 0)
        ng_params->map = mapdefs[0];

    // The number of bots starts again at 0, while bot_skill is a global that this routine leaves
    // as it was.
    host_want_bots = 0;
}

// Opening the page starts the LAN search countdown at once, without waiting for "Search LAN
// again".
void M_NetJoinBegun()
{
    netgame_we_are_host = false;
    if (joining_port <= 0)
        joining_port = base_port;
    join_pos = 0;
    join_discover_timer = JOIN_WAIT;

    NewParams();
}

//----------------------------------------------------------------------------
// Choosing games and levels by name

// The name after `current` in the direction (the least one beyond it);
// when none lies beyond, the far end on the other side, so the order
// wraps. `names` excludes `current` itself.
struct name_choice_s
{
    // Both are indexes into the scanned table, and -1 means that no entry qualified on that side.
    int closest = -1;
    int furthest = -1;
};

// Finds the neighbour in one pass over an unsorted table. With MAP01, MAP02 and MAP03 and current
// MAP03, dir +1 finds nothing beyond, so closest stays -1 and furthest ends as MAP01. From MAP02
// the same call gives closest MAP03. name_of may be called again for a stored index, so it must
// keep returning the same name for it.
template <typename NAME_OF>
static name_choice_s ChooseByName(const char *current, int dir, int count, NAME_OF name_of)
{
    name_choice_s choice;
    for (int i = 0; i < count; i++)
    {
        // A null name is how the callers' filters leave an entry out.
        const char *name = name_of(i);
        if (!name)
            continue;
        // Multiplying by dir reverses the order for a backward step, so the same two tests serve
        // both directions.
        int cmp = QSL_CompareName(name, current) * dir;
        if (cmp > 0)
        {
            if (choice.closest < 0 || QSL_CompareName(name, name_of(choice.closest)) * dir < 0)
                choice.closest = i;
        }
        else if (choice.furthest < 0 || QSL_CompareName(name, name_of(choice.furthest)) * dir < 0)
            choice.furthest = i;
    }
    return choice;
}

static const char *NameOrNone(const char *name)
{
    return name ? name : "none";
}

static const char *GameNameOf(gamedef_c *game)
{
    return game ? QSL_NameText(game->name) : "";
}

// Steps to the neighbouring game by name and puts the level back to that game's first map. With no
// map selected the current name is empty.
static void ChangeGame(int dir)
{
    const char *current = ng_params->map ? GameNameOf(ng_params->map->episode) : "";
    int count = gamedefs.GetSize();

    // Games whose first level is there to play, other than the current one.
    auto name_of = [current](int i) -> const char * {
        gamedef_c *game = gamedefs[i];
        mapdef_c *first = mapdefs.Lookup(game->firstmap);
        // A game can be defined without its levels being present, so its first map has to exist
        // before the game is offered.
        if (!first || !G_MapExists(first))
            return nullptr;
        if (QSL_CompareName(QSL_NameText(game->name), current) == 0)
            return nullptr;
        return QSL_NameText(game->name);
    };
    name_choice_s choice = ChooseByName(current, dir, count, name_of);

    I_Debugf("DIR: %d  CURRENT: %s   CLOSEST: %s   FURTHEST: %s\n", dir, current,
             NameOrNone(choice.closest >= 0 ? name_of(choice.closest) : nullptr),
             NameOrNone(choice.furthest >= 0 ? name_of(choice.furthest) : nullptr));

    // A closest entry wins, and furthest supplies the wrap-around. If both are -1 there is no
    // other playable game, and the selection stays.
    int chosen = choice.closest >= 0 ? choice.closest : choice.furthest;
    if (chosen < 0)
        return;
    // The filter has already looked up this same first map successfully, which is why the result
    // can be asserted.
    ng_params->map = mapdefs.Lookup(gamedefs[chosen]->firstmap);
    SYS_ASSERT(ng_params->map);
}

// Steps through the levels of the current game by name, and does nothing while no map is selected.
static void ChangeLevel(int dir)
{
    mapdef_c *map = ng_params->map;
    if (!map)
        return;
    const char *current = QSL_NameText(map->name);
    gamedef_c *episode = map->episode;

    auto name_of = [map, episode](int i) -> const char * {
        mapdef_c *other = mapdefs[i];
        // Levels of other games are left out, so moving between games is left to ChangeGame.
        if (other == map || other->episode != episode)
            return nullptr;
        return QSL_NameText(other->name);
    };
    name_choice_s choice = ChooseByName(current, dir, mapdefs.GetSize(), name_of);

    int chosen = choice.closest >= 0 ? choice.closest : choice.furthest;
    if (chosen >= 0)
        ng_params->map = mapdefs[chosen];
}

// Going past one end lands on the other, whatever the overshoot: Wrap(5, 0, 4) gives 0 and
// Wrap(-1, 0, 4) gives 4.
static int Wrap(int value, int low, int high)
{
    if (value < low)
        return high;
    if (value > high)
        return low;
    return value;
}

// ON: both flags clear; FAST: fast monsters; OFF: no monsters. Forward
// runs ON, FAST, OFF; backward ON, OFF, FAST.
static void ChangeMonsters(int dir)
{
    gameflags_s *flags = ng_params->game_flags;
    // OFF is tested first, so it wins if both flags happen to be set.
    int state = flags->no_monsters ? 2 : flags->fastparm ? 1 : 0;
    // Adding 2 modulo 3 steps back by one without going negative: from ON, (0 + 2) % 3 is 2, which
    // is OFF.
    state = (state + (dir > 0 ? 1 : 2)) % 3;
    // Both flags are rewritten from the one state, so at most one of them is set afterwards.
    flags->no_monsters = (state == 2);
    flags->fastparm = (state == 1);
}

//----------------------------------------------------------------------------
// Responders

// Down and Up move a page's cursor, wrapping; true when the key did.
static bool MoveCursor(int key, int *pos, int rows)
{
    // Adding rows before the modulo keeps Up from going negative: from row 0 of 10, (0 + 10 - 1) %
    // 10 is 9.
    if (key == KEYD_DOWNARROW || key == KEYD_WHEEL_DN)
        *pos = (*pos + 1) % rows;
    else if (key == KEYD_UPARROW || key == KEYD_WHEEL_UP)
        *pos = (*pos + rows - 1) % rows;
    else
        return false;
    return true;
}

// Left steps a row's value back, Right and Enter forward; 0 for other keys.
static int StepDirection(int key)
{
    if (key == KEYD_LEFTARROW)
        return -1;
    if (key == KEYD_RIGHTARROW || key == KEYD_ENTER)
        return +1;
    return 0;
}

static bool M_NetHostResponder(int key)
{
    if (MoveCursor(key, &host_pos, HOST_ROWS))
        return true;

    // Start has to be caught before StepDirection, which would treat Enter as a forward step. The
    // players are set up before the switch to page 3, since that page draws them.
    if (key == KEYD_ENTER && host_pos == HOST_ROWS - 1)
    {
        ng_params->SinglePlayer(host_want_bots);
        netgame_menuon = 3;
        M_Sound(sfx_swtchn);
        return true;
    }

    int dir = StepDirection(key);
    if (dir == 0)
        return false;

    switch (host_pos)
    {
    case 0:
        ChangeGame(dir);
        break;
    case 1:
        ChangeLevel(dir);
        break;
    case 2:
        // The range stops at 2, so the last two names in ModeName are not reachable from this row.
        ng_params->game_mode = Wrap(ng_params->game_mode + dir, 0, 2);
        break;
    case 3:
        ng_params->skill = Wrap(ng_params->skill + dir, 0, 4);
        break;
    case 4:
        host_want_bots = Wrap(host_want_bots + dir, 0, 15);
        break;
    case 5:
        // Changes the global bot skill directly; it is not part of ng_params.
        bot_skill = Wrap(bot_skill + dir, 0, 2);
        break;
    case 6:
        ChangeMonsters(dir);
        break;
    case 7:
        ng_params->game_flags->itemrespawn = !ng_params->game_flags->itemrespawn;
        break;
    case 8:
        ng_params->game_flags->friendly_fire = !ng_params->game_flags->friendly_fire;
        break;
    default:
        break;
    }
    return true;
}

static bool M_NetJoinResponder(int key)
{
    if (MoveCursor(key, &join_pos, JOIN_ROWS))
        return true;

    int dir = StepDirection(key);
    if (dir == 0)
        return false;

    // While a connection is being tried, Left, Right and Enter just sound a refusal. The cursor
    // was handled earlier, so it still moves.
    if (join_connect_timer > 0)
    {
        M_Sound(sfx_oof);
        return true;
    }

    switch (join_pos)
    {
    case 1:
        // Enter also yields a direction of +1, so it is excluded here to leave the port to the
        // arrow keys.
        if (key != KEYD_ENTER)
            joining_port += dir;
        break;
    case 2:
        join_discover_timer = JOIN_WAIT;
        break;
    case 3:
        // Without an address from -connect there is nothing to connect to, so no timer starts.
        if (!join_addr)
        {
            M_Sound(sfx_oof);
            break;
        }
        join_connect_timer = JOIN_WAIT;
        // Ends the search countdown, so the page does not fall back to the search message when the
        // connect timer runs out.
        join_discover_timer = 0;
        M_Sound(sfx_swtchn);
        break;
    default:
        break;
    }
    return true;
}

static bool M_NetListResponder(int key)
{
    // Declines the key for anyone but the host, so a player who is not hosting cannot start the
    // game from here.
    if (key != KEYD_ENTER || !netgame_we_are_host)
        return false;

    M_Sound(sfx_swtchn);
    // The menus are closed and the WI state is cleared before the new game is requested with the
    // composed parameters.
    netgame_menuon = 0;
    M_ClearMenus();
    WI_Clear();
    G_DeferredNewGame(*ng_params);
    return true;
}

bool M_NetGameResponder(event_t *, int key)
{
    // Escape leaves the menus altogether from any of these pages; the player list does not return
    // to the host page.
    if (key == KEYD_ESCAPE)
    {
        netgame_menuon = 0;
        M_ClearMenus();
        M_Sound(sfx_swtchx);
        return true;
    }

    switch (netgame_menuon)
    {
    case 1:
        return M_NetHostResponder(key);
    case 2:
        return M_NetJoinResponder(key);
    case 3:
        return M_NetListResponder(key);
    default:
        return false;
    }
}

void M_NetGameTicker()
{
    // The countdowns belong to the join page and stand still while another page is showing.
    if (netgame_menuon != 2)
        return;
    if (join_discover_timer > 0)
        join_discover_timer--;
    if (join_connect_timer > 0)
        join_connect_timer--;
}

//----------------------------------------------------------------------------
// Drawing

static int TextWidth(style_c *style, int type, const char *text)
{
    // Measures with the style's own font for this text type, or the general HUD font if it has
    // none. With neither, the width counts as 0.
    font_c *font = style->fonts[type] ? style->fonts[type] : HUD_GetFont();
    return font ? font->StringWidth(text) : 0;
}

// A keyword ending at x 110 and its value from x 130; information rows
// have an index below 0, the row under the cursor is highlighted.
static void DrawKeyword(int index, style_c *style, int y, const char *keyword, const char *value)
{
    // The host and join pages share this routine, so the cursor to compare with depends on the
    // page being shown.
    int cursor = netgame_menuon == 1 ? host_pos : join_pos;
    // The width comes from type 0 even for highlighted rows, so a keyword does not shift sideways
    // when the cursor reaches it.
    int x = 110 - TextWidth(style, 0, keyword);
    int type = 0;
    if (index < 0)
        type = 3;
    else if (index == cursor)
    {
        type = 2;
        // The star is centred on x 120, midway between the end of the keyword and the start of the
        // value.
        HL_WriteText(style, 2, 120 - TextWidth(style, 2, "*") / 2, y, "*");
    }
    HL_WriteText(style, type, x, y, keyword);
    HL_WriteText(style, 1, 130, y, value);
}

static const char *ModeName(int mode)
{
    static const char *names[] = { "CO-OPERATIVE", "OLD DEATHMATCH", "NEW DEATHMATCH",
                                   "LAST MAN STANDING", "CATCH THE FLAG" };
    // The range check comes before the array access, so an unexpected mode shows as question
    // marks.
    return (mode >= 0 && mode <= 4) ? names[mode] : "????";
}

static const char *SkillName(int skill)
{
    static const char *names[] = { "I'm Too Young To Die", "Hey, Not Too Rough", "Hurt Me Plenty",
                                   "Ultra-Violence", "Nightmare!" };
    return (skill >= 0 && skill <= 4) ? names[skill] : "????";
}

static const char *BotSkillName(int skill)
{
    static const char *names[] = { "Low", "Medium", "High" };
    return (skill >= 0 && skill <= 2) ? names[skill] : "????";
}

static void M_DrawHostMenu()
{
    style_c *style = ng_host_style;
    char buffer[200];
    HL_WriteText(style, 2, 2, 10, "ADVANCED START GAME");

    DrawKeyword(-1, style, 30, "LOCAL ADDRESS", n_local_addr.TempString(false));
    snprintf(buffer, sizeof(buffer), "%d", hosting_port);
    DrawKeyword(-1, ng_join_style, 40, "LOCAL PORT", buffer);

    mapdef_c *map = ng_params->map;
    const gameflags_s *flags = ng_params->game_flags;

    // The index passed to each row must equal its case number in M_NetHostResponder, or the
    // highlight and the value being changed would part.
    DrawKeyword(0, style, 58, "GAME", map ? GameNameOf(map->episode) : "");
    DrawKeyword(1, style, 68, "LEVEL", map ? QSL_NameText(map->name) : "");
    DrawKeyword(2, style, 86, "MODE", ModeName(ng_params->game_mode));
    DrawKeyword(3, style, 96, "SKILL", SkillName(ng_params->skill));
    snprintf(buffer, sizeof(buffer), "%d", host_want_bots);
    DrawKeyword(4, style, 106, "BOTS", buffer);
    DrawKeyword(5, style, 116, "BOT SKILL", BotSkillName(bot_skill));
    DrawKeyword(6, style, 134, "MONSTERS",
                flags->no_monsters ? "OFF" : flags->fastparm ? "FAST" : "ON");
    DrawKeyword(7, style, 144, "ITEM RESPAWN", flags->itemrespawn ? "ON" : "OFF");
    DrawKeyword(8, style, 154, "TEAM DAMAGE", flags->friendly_fire ? "ON" : "OFF");

    // Start has no value, so it is written directly and compares the cursor itself.
    HL_WriteText(style, host_pos == HOST_ROWS - 1 ? 2 : 0, 120, 176, "Start");
}

static void M_DrawJoinMenu()
{
    style_c *style = ng_join_style;
    char buffer[200];
    HL_WriteText(style, 2, 80, 10, "JOIN NET GAME");

    // A running connect timer takes precedence over the search timer, for the message as well as
    // the number.
    int timer = join_connect_timer > 0 ? join_connect_timer : join_discover_timer;
    if (timer > 0)
    {
        HL_WriteText(style, 3, 30, 160,
                     join_connect_timer > 0 ? "Connecting to Host..." : "Looking for Host on LAN...");
        // Rounds up to whole seconds at 35 tics each: 385 tics show 11, and the last tic still
        // shows 1 rather than 0.
        snprintf(buffer, sizeof(buffer), "%d", (timer + 34) / 35);
        HL_WriteText(style, 1, 240, 160, buffer);
    }

    DrawKeyword(0, style, 30, "HOST ADDRESS", join_addr ? join_addr->TempString(true) : "???");
    snprintf(buffer, sizeof(buffer), "%d", joining_port);
    DrawKeyword(1, style, 40, "HOST PORT", buffer);

    HL_WriteText(style, join_pos == 2 ? 2 : 0, 30, 60, "Search LAN again");
    HL_WriteText(style, join_pos == 3 ? 2 : 0, 30, 80, "Connect to Host");
}

static void M_DrawPlayerList()
{
    style_c *style = ng_list_style;
    char buffer[200];
    HL_WriteText(style, 2, 80, 10, "PLAYER LIST");

    int humans = 0;
    for (int i = 0; i < ng_params->player_count; i++)
        if (!(ng_params->player_words[i] & PFLAG_BOT))
            humans++;

    int y = 30;
    int number = humans;
    for (int i = 0; i < ng_params->player_count; i++)
    {
        // Bots get no line of their own; they are counted on the line of the human who shares
        // their node.
        int word = ng_params->player_words[i];
        if (word & PFLAG_BOT)
            continue;
        net_node_c *node = ng_params->player_nodes[i];
        int type = (word & PFLAG_REMOTE) ? 0 : 3;

        snprintf(buffer, sizeof(buffer), "PLAYER_%d", ++number);
        HL_WriteText(style, type, 20, y, buffer);
        // A player without a node is shown as Local.
        HL_WriteText(style, 1, 100, y, node ? node->remote.TempString(true) : "Local");

        int bots = 0;
        // Comparing nodes also works for null, so bots without a node count towards the local
        // player.
        for (int j = 0; j < ng_params->player_count; j++)
            if ((ng_params->player_words[j] & PFLAG_BOT) && ng_params->player_nodes[j] == node)
                bots++;
        snprintf(buffer, sizeof(buffer), "%d BOTS", bots);
        HL_WriteText(style, type, 200, y, buffer);
        y += 10;
    }

    if (netgame_we_are_host)
        HL_WriteText(style, 2, 40, 140, "Press <ENTER> to Start Game");
}

void M_NetGameDrawer()
{
    // The dark box is translucent to dim what lies behind it, and alpha then returns to 1 so that
    // the page itself is drawn solid.
    HUD_SetAlpha(0.64f);
    HUD_SolidBox(0, 0, 320, 200, 0);
    HUD_SetAlpha(1.0f);

    switch (netgame_menuon)
    {
    case 1:
        M_DrawHostMenu();
        break;
    case 2:
        M_DrawJoinMenu();
        break;
    case 3:
        M_DrawPlayerList();
        break;
    default:
        // Reached when the drawer is called with no net-game page open, which callers must avoid.
        I_Error("INTERNAL ERROR: netgame_menuon=%d\n", netgame_menuon);
    }
}
