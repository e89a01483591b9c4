// The blockmap and the thing positions.
#include "src/p_blockmap.h"

// not built yet: the blockmap; nothing is built or freed.
void P_GenerateBlockMap(int, int, int, int)
{
}

void P_CreateThingBlockMap()
{
}

void P_DestroyBlockMap()
{
}

void P_FreeSectorTouchNodes(sector_s *)
{
}
