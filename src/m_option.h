// The option pages, shown inside an open menu while option_menuon is set.
#ifndef KRAG_M_OPTION_H
#define KRAG_M_OPTION_H

struct event_t;

void M_OptMenuInit();
// The main menu's options entry and F5.
void M_Options(int);
// Adapts the multiplayer rows of the main options page to the game state.
void M_OptCheckNetgame();
bool M_OptResponder(event_t *ev, int key);
void M_OptDrawer();
void M_OptTicker();
// Leave the option pages for the host or join page.
void M_HostNetGame(int);
void M_JoinNetGame(int);

#endif
