// Sockets and network links: the platform's sockets, the UDP broadcast
// link and the TCP reliable link.
#ifndef KRAG_I_NET_H
#define KRAG_I_NET_H

// The network is unavailable: true until the platform's network start-up
// has succeeded.
extern bool nonet;

bool N_StartupReliableLink(int port);
bool N_StartupBroadcastLink(int port);

#endif
