// Leaving: the end-game question and the quit question with its farewell
// sound and the orderly shut-down of the program.
#include <cstdio>
#include <string>

#include "qsl/language.h"
#include "qsl/sounds.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/engine/w_wad.h"

// Both questions open a message box whose routine acts only on 'y'. Ending a game is deferred, and
// it is refused outside play and in a net game. Quitting shows a randomly picked farewell text
// when the language has any, and the answer then runs the shut-down steps in a fixed order.
static void EndGameResponse(int key)
{
    if (key != 'y')
        return;
    G_DeferredEndGame();
    // The cursor row is stored before the menus close, so the page reopens on it.
    currentMenu->last_choice = itemOn;
    M_ClearMenus();
}

void M_EndGame(int)
{
    if (gamestate != GS_PLAYING)
    {
        M_Sound(sfx_oof);
        return;
    }
    // The option and net game pages are left before either message box opens.
    option_menuon = 0;
    netgame_menuon = 0;
    if (netgame)
    {
        M_StartMessage(language["EndNetGame"], nullptr, false);
        return;
    }
    M_StartMessage(language["EndGameCheck"], EndGameResponse, true);
}

// How many language entries `format` names with 1, 2, ... in a row.
static int CountNumberedEntries(const char *format)
{
    char ref[32];
    int n = 0;
    for (;;)
    {
        snprintf(ref, sizeof(ref), format, n + 1);
        // Counting stops at the first gap: with entries 1, 2 and 4 the result is 2.
        if (!language.IsValidRef(ref))
            return n;
        n++;
    }
}

// A farewell sound: from a random entry on, the first "QuitSnd" entry
// whose sound lump exists.
static void PlayQuitSound()
{
    const int n = CountNumberedEntries("QuitSnd%d");
    if (n == 0)
        return;
    const int start = M_Random() % n;
    for (int i = 0; i < n; i++)
    {
        char ref[32];
        // Wraps round so that each entry is tried once: with n = 3 and start = 2 the order is 3,
        // 1, 2.
        snprintf(ref, sizeof(ref), "QuitSnd%d", (start + i) % n + 1);
        const char *name = language[ref];
        char lump[32];
        snprintf(lump, sizeof(lump), "DS%s", name);
        if (W_CheckNumForName2(lump) < 0)
            continue;
        M_Sound(sfxdefs.GetEffect(name, true));
        return;
    }
}

static void QuitResponse(int key)
{
    if (key != 'y')
        return;
    if (!netgame)
        PlayQuitSound();

    I_Printf("Saving system defaults...\n");
    // The settings are written while the engine is still running, before the shut-down calls.
    M_SaveDefaults();
    I_Printf("Exiting...\n");
    E_EngineShutdown();
    I_SystemShutdown();
    I_DisplayExitScreen();
    I_CloseProgram(0);
}

void M_QuitKRAG(int)
{
    const int n = CountNumberedEntries("QUITMSG%d");
    std::string text;
    if (n == 0)
    {
        text = language["PressToQuit"];
    }
    else
    {
        char ref[32];
        // The remainder is 0 to n - 1, so adding 1 gives a number that was counted above.
        snprintf(ref, sizeof(ref), "QUITMSG%d", M_Random() % n + 1);
        text = std::string(language[ref]) + "\n\n" + language["PressToQuit"];
    }
    M_StartMessage(text.c_str(), QuitResponse, true);
}
