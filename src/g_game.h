// The game state machine: game states, deferred game actions and the
// requests that set them.
#ifndef KRAG_G_GAME_H
#define KRAG_G_GAME_H

#include "src/e_player.h"

struct event_t;

// The game is paused: by the pause key, or while the console is open.
extern bool paused;

// Set by G_DeferredScreenShot; the next drawn frame is saved.
extern bool m_screenshot_required;

void G_DeferredScreenShot();

// The game's responder: in a level the scripts, automap, HUD and cheats
// see the event first; the input responder always comes last.
bool G_Responder(event_t *ev);

#endif
