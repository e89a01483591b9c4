// The play simulation's tic.
#include "src/p_tick.h"

#include "src/g_game.h"
#include "src/p_setup.h"

// not built yet: the play tic; only the level time advances and the scheduled exit happens.
void P_Ticker()
{
    if (paused)
        return;
    leveltime++;
    if (leveltime >= exittime && gameaction == GA_NONE)
        gameaction = GA_LEVEL_DONE;
}

// not built yet: nothing of a restored hub level catches up.
void P_HubFastForward()
{
}
