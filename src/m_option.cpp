// The option pages.
#include "src/m_option.h"

// not built yet: the option pages; they never open.
void M_OptMenuInit()
{
}

void M_Options(int)
{
}

void M_OptCheckNetgame()
{
}

bool M_OptResponder(event_t *, int)
{
    return false;
}

void M_OptDrawer()
{
}

void M_OptTicker()
{
}

void M_HostNetGame(int)
{
}

void M_JoinNetGame(int)
{
}
