// The net-game pages: host settings, joining and the player list.
#ifndef KRAG_M_NETGAME_H
#define KRAG_M_NETGAME_H

struct event_t;

void M_NetGameInit();
// Entering the host or join page.
void M_NetHostBegun();
void M_NetJoinBegun();
bool M_NetGameResponder(event_t *ev, int key);
void M_NetGameDrawer();
void M_NetGameTicker();

#endif
