// Sockets and network links: IPv4 addresses, the UDP broadcast link and
// the TCP reliable link with its list of connected nodes.
#ifndef KRAG_I_NET_H
#define KRAG_I_NET_H

#include <vector>

struct sockaddr;

class net_address_c
{
public:
    // Most significant byte first.
    unsigned char addr[4];
    int port;

    net_address_c() : addr{ 0, 0, 0, 0 }, port(0) {}
    net_address_c(unsigned char a, unsigned char b, unsigned char c, unsigned char d, int p)
        : addr{ a, b, c, d }, port(p)
    {
    }

    void FromSockAddr(const struct sockaddr *inaddr);
    void ToSockAddr(struct sockaddr *inaddr) const;
    // "a.b.c.d:port" or "a.b.c.d", in one static buffer that the next call overwrites.
    const char *TempString(bool with_port = true) const;
    // "a.b.c.d" with an optional ":port"; false when the four numbers are
    // missing (the port may have been taken already).
    bool FromString(const char *text);
    // The class broadcast address of this one.
    void GuessBroadcast();
};

// One reliable link: its socket (-1 for none) and the remote address.
class net_node_c
{
public:
    int sock;
    net_address_c remote;

    net_node_c() : sock(-1), remote() {}
};

extern std::vector<net_node_c *> net_nodes;

// True until I_StartupNetwork succeeds, and again after I_ShutdownNetwork.
extern bool nonet;
extern net_address_c n_local_addr;
extern net_address_c n_broadcast_send;
extern net_address_c n_broadcast_listen;

void I_StartupNetwork();
void I_ShutdownNetwork();

// Each returns the platform call's result (0 on success).
int I_SetNonBlock(int sock, bool enable);
int I_SetNoDelay(int sock, bool enable);
int I_SetBroadcast(int sock, bool enable);

bool N_StartupBroadcastLink(int port);
void N_ShutdownBroadcastLink();
bool N_BroadcastSend(const void *data, int len);
// The datagram's length with `from` set to its sender; 0 when nothing is
// waiting; -1 on another error.
int N_BroadcastRecv(net_address_c *from, void *buffer, int max_len);

bool N_StartupReliableLink(int port);
void N_ShutdownReliableLink();
net_node_c *N_AcceptReliableConn();
net_node_c *N_OpenReliableLink(const net_address_c *remote);
void N_CloseReliableLink(net_node_c *node);
bool N_ReliableSend(net_node_c *node, const void *data, int len);
int N_ReliableRecv(net_node_c *node, void *buffer, int max_len);

void N_AddNode(net_node_c *node);
void N_RemoveNode(net_node_c *node);
void N_ClearNodes();

#endif
