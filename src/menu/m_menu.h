// The picture menus and their message boxes: the menu machinery that owns
// the keyboard while a menu is open, and the game's pages behind it.
#ifndef KRAG_M_MENU_H
#define KRAG_M_MENU_H

// Opens the quit confirmation box; the argument is not used.
void M_QuitKRAG(int);

struct event_t;

struct sfx_s;

// Opens the main menu.
void M_StartControlPanel();
// The row of the quick-save slot: -1 none chosen, -2 the next save
// chooses it.
extern int quickSaveSlot;
// The sound of a menu or page being opened.
extern sfx_s *sfx_swtchn;

// A menu is open.
extern bool menuactive;
bool M_Responder(event_t *ev);

// Configuration setting: the page of the save and load menus.
extern int save_page;

void M_Init();
void M_Ticker();
void M_Drawer();

// Closes every menu, writing the configuration when one was open.
void M_ClearMenus();
// A message box answered by a key; with needs_input only Space, "n", "y" and
// Escape close it.
void M_StartMessage(const char *text, void (*routine)(int), bool needs_input);
// A message box taking a line of text; the routine gets null when cancelled.
void M_StartMessageInput(const char *text, void (*routine)(const char *));
// The end-game question (F7 and the options' "Leave Game" row).
void M_EndGame(int);
// A slider shared by the sound page and the option pages.
void M_DrawThermo(int x, int y, int width, int value, int div);

// Nonzero while the option pages are shown.
extern int option_menuon;
// 0 none, 1 host page, 2 join page, 3 player list.
extern int netgame_menuon;

#endif
