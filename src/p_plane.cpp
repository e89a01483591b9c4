// Moving floors and ceilings, donuts and sliding doors.
#include "src/p_plane.h"

// not built yet: moving planes; none moves.
void P_RunActivePlanes()
{
}

// not built yet: sliding doors; none moves.
void P_RunActiveSliders()
{
}

// not built yet: moving planes; no floor is ever lowering.
bool P_SectorIsLowering(sector_s *)
{
    return false;
}
