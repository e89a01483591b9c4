// The net-game pages.
#include "src/m_netgame.h"

// not built yet: the net-game pages; they never open.
void M_NetGameInit()
{
}

void M_NetHostBegun()
{
}

void M_NetJoinBegun()
{
}

bool M_NetGameResponder(event_t *, int)
{
    return false;
}

void M_NetGameDrawer()
{
}

void M_NetGameTicker()
{
}
