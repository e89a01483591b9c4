// The menus and option pages.
#ifndef KRAG_M_MENU_H
#define KRAG_M_MENU_H

// Opens the quit confirmation box; the argument is not used.
void M_QuitKRAG(int);

struct event_t;

// A menu is open.
extern bool menuactive;
bool M_Responder(event_t *ev);

#endif
