// Sockets and network links: the platform's sockets, the UDP broadcast
// link and the TCP reliable link.
#include "src/i_net.h"

// not built yet: the sockets; the network stays unavailable and no link opens.
bool nonet = true;

bool N_StartupReliableLink(int)
{
    return false;
}

bool N_StartupBroadcastLink(int)
{
    return false;
}
