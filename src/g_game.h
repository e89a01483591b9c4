// The game state machine: game states, deferred game actions and the
// requests that set them.
#ifndef KRAG_G_GAME_H
#define KRAG_G_GAME_H

// The game is paused: by the pause key, or while the console is open.
extern bool paused;

// The local players' numbers; -1 when there is none.
extern int consoleplayer1;

// Set by G_DeferredScreenShot; the next drawn frame is saved.
extern bool m_screenshot_required;

void G_DeferredScreenShot();

#endif
