// The game state machine: game states, deferred game actions and the
// requests that set them.
#include "src/g_game.h"

#include "src/e_input.h"

// not built yet: the game state machine; only the flags the console uses, the players array and a responder that passes every event to the input layer are here.
bool paused = false;
bool m_screenshot_required = false;

player_s *players[MAXPLAYERS];
int numplayers = 0;
int numbots = 0;
int consoleplayer1 = -1;
int consoleplayer2 = -1;
int displayplayer = -1;

void G_DeferredScreenShot()
{
    m_screenshot_required = true;
}

bool G_Responder(event_t *ev)
{
    return INP_Responder(ev);
}
