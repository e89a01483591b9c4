// The game state machine: game states, deferred game actions and the
// requests that set them.
#include "src/g_game.h"

// not built yet: the game state machine; only the flags the console uses are here.
bool paused = false;
int consoleplayer1 = -1;
bool m_screenshot_required = false;

void G_DeferredScreenShot()
{
    m_screenshot_required = true;
}
