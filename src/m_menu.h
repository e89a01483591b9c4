// The menus and option pages.
#ifndef KRAG_M_MENU_H
#define KRAG_M_MENU_H

// Opens the quit confirmation box; the argument is not used.
void M_QuitKRAG(int);

struct event_t;

struct sfx_s;

// Opens the main menu.
void M_StartControlPanel();
// The slot of the quick save; -1 for none.
extern int quickSaveSlot;
// The menu sound.
extern sfx_s *sfx_swtchn;

// A menu is open.
extern bool menuactive;
bool M_Responder(event_t *ev);

// Configuration setting: the page of the save and load menus.
extern int save_page;

void M_Init();
void M_Ticker();
void M_Drawer();

#endif
