// The intermission screen.
#include "src/wi_stuff.h"

#include "qsl/levels.h"
#include "src/f_finale.h"
#include "src/g_game.h"

wi_stats_s wi_stats;
mobj_s *background_camera_mo = nullptr;

// not built yet: the intermission's statistics; it ends at its first tic.
void WI_Start()
{
}

void WI_Ticker()
{
    F_StartFinale(&wi_stats.cur->f_end, wi_stats.next ? GA_NEXT_MAP : GA_END_GAME);
}

// not built yet: drawing it.
void WI_Drawer()
{
}

// not built yet: the world-map state it forgets.
void WI_Clear()
{
}
