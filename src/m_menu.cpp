// The menus and option pages.
#include "src/m_menu.h"

#include "src/con_var.h"
#include "src/e_loop.h"
#include "src/i_system.h"
#include "src/m_misc.h"

// not built yet: the menus; only the language variable, a quit that asks nothing, a responder that takes nothing and the placeholders below are here.
cvar_c m_language;

bool menuactive = false;

bool M_Responder(event_t *)
{
    return false;
}

// not built yet: the quit confirmation box; the quit is carried out at once.
void M_QuitKRAG(int)
{
    I_Printf("Saving system defaults...\n");
    M_SaveDefaults();
    I_Printf("Exiting...\n");
    E_EngineShutdown();
    I_SystemShutdown();
    I_DisplayExitScreen();
    I_CloseProgram(0);
}

int save_page = 0;

// not built yet: the menus' start-up, tic and drawing.
void M_Init()
{
}

void M_Ticker()
{
}

void M_Drawer()
{
}

// not built yet: the menus; the main menu never opens and has no sound.
int quickSaveSlot = -1;
sfx_s *sfx_swtchn = nullptr;

void M_StartControlPanel()
{
}

// not built yet: the message boxes, closing, the end-game question and the slider.
int option_menuon = 0;
int netgame_menuon = 0;

void M_ClearMenus()
{
    menuactive = false;
}

void M_StartMessage(const char *, void (*)(int), bool)
{
}

void M_StartMessageInput(const char *, void (*)(const char *))
{
}

void M_EndGame(int)
{
}

void M_DrawThermo(int, int, int, int, int)
{
}
