// The finale screens.
#ifndef KRAG_F_FINALE_H
#define KRAG_F_FINALE_H

#include "src/g_game.h"

class map_finaledef_c;
struct event_t;

// Starts the finale; one with nothing to show sets `next` as the game
// action at once (unless it is none) and leaves the game state alone.
// `next` follows the finale's last stage.
void F_StartFinale(const map_finaledef_c *f, gameaction_e next);
void F_Ticker();
bool F_Responder(event_t *ev);

void F_Drawer();

#endif
