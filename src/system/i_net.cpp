// Sockets and network links over BSD sockets: IPv4 addresses, the local
// address, the UDP broadcast link and the TCP reliable link with its nodes.
// Sockets are non-blocking through fcntl and no send ever raises SIGPIPE.
#include "src/system/i_net.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "src/system/i_system.h"
#include "src/engine/m_argv.h"

// Keeps two kinds of IPv4 link over BSD sockets: one broadcast UDP socket shared by the whole
// program, and TCP connections that each live in a net_node_c. I_StartupNetwork must succeed
// first, because both link start-ups refuse to run while nonet is true. The two host sockets are
// file statics, whereas a connected socket belongs to its node, made by accepting or by
// connecting. Creating a node does not list it: the caller passes it to N_AddNode, and its index
// in net_nodes then stays fixed until the list is cleared.
std::vector<net_node_c *> net_nodes;

bool nonet = true;
net_address_c n_local_addr;
net_address_c n_broadcast_send;
net_address_c n_broadcast_listen;

// -1 while closed.
static int host_conn_sock = -1;
static int host_conn_port = -1;
// The broadcast socket serves both directions: it is bound to the listen address and also sends.
static int host_broadcast_sock = -1;
static int host_broadcast_port = -1;

// The kernel keeps s_addr in network byte order, so a plain copy puts the most significant byte in
// addr[0] on any host; only the port needs converting.
void net_address_c::FromSockAddr(const struct sockaddr *inaddr)
{
    const sockaddr_in *in = reinterpret_cast<const sockaddr_in *>(inaddr);
    port = ntohs(in->sin_port);
    memcpy(addr, &in->sin_addr.s_addr, 4);
}

// The caller's buffer must have room for a whole sockaddr_in, since that much is cleared and
// filled.
void net_address_c::ToSockAddr(struct sockaddr *inaddr) const
{
    sockaddr_in *in = reinterpret_cast<sockaddr_in *>(inaddr);
    memset(in, 0, sizeof(sockaddr_in));
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    memcpy(&in->sin_addr.s_addr, addr, 4);
}

const char *net_address_c::TempString(bool with_port) const
{
    static char buffer[64];
    if (with_port)
        snprintf(buffer, sizeof(buffer), "%d.%d.%d.%d:%d", addr[0], addr[1], addr[2], addr[3],
                 port);
    else
        snprintf(buffer, sizeof(buffer), "%d.%d.%d.%d", addr[0], addr[1], addr[2], addr[3]);
    return buffer;
}

bool net_address_c::FromString(const char *text)
{
    // The port is taken before the address is checked. Text without a colon leaves the old port in
    // place, so a caller can preset a default.
    const char *colon = strchr(text, ':');
    if (colon)
        port = atoi(colon + 1);

    int a, b, c, d;
    // Scanning stops after the fourth number, so a trailing ":port" does no harm. On failure addr
    // keeps its old bytes.
    if (sscanf(text, " %d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return false;
    addr[0] = static_cast<unsigned char>(a);
    addr[1] = static_cast<unsigned char>(b);
    addr[2] = static_cast<unsigned char>(c);
    addr[3] = static_cast<unsigned char>(d);
    return true;
}

void net_address_c::GuessBroadcast()
{
    int first = (addr[0] < 128) ? 1 : (addr[0] < 192) ? 2 : 3;
    for (int i = first; i < 4; i++)
        addr[i] = 255;
}

// Addresses that name no reachable host: 0.x, loopback and broadcast.
static bool IsUsableLocal(const net_address_c &address)
{
    int first = address.addr[0];
    return first != 0 && first != 127 && first != 255;
}

static void TakeLocal(const net_address_c &address)
{
    n_local_addr = address;
    // The local address names the host only; the ports belong to the links.
    n_local_addr.port = 0;
}

// The first address of this host that is not 0.x, loopback or broadcast.
static bool LookUpHostAddress()
{
    char name[1025];
    if (gethostname(name, 1024) != 0)
        return false;
    // gethostname need not terminate a name it had to cut, so the spare last byte does.
    name[1024] = 0;
    I_Printf(">> LocalHostName: %s\n", name);

    // One socket type, so that each address is answered once.
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *answer = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &answer) != 0)
        return false;

    bool found = false;
    for (addrinfo *entry = answer; entry; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET)
            continue;
        net_address_c address;
        address.FromSockAddr(entry->ai_addr);
        I_Printf(">> LocalAddress: %u.%u.%u.%u\n", address.addr[0], address.addr[1],
                 address.addr[2], address.addr[3]);
        // The loop goes on after a match so that each address is logged, but only the first usable
        // one is taken.
        if (!found && IsUsableLocal(address))
        {
            TakeLocal(address);
            found = true;
        }
    }
    freeaddrinfo(answer);
    return found;
}

// Debian names the host after a loopback address in /etc/hosts, so a host
// name often says nothing of the machine's network: its interfaces do.
static bool FindInterfaceAddress()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;

    bool found = false;
    for (ifaddrs *entry = list; entry && !found; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test must come before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        net_address_c address;
        address.FromSockAddr(entry->ifa_addr);
        if (!IsUsableLocal(address))
            continue;
        I_Printf(">> LocalAddress: %u.%u.%u.%u (interface %s)\n", address.addr[0],
                 address.addr[1], address.addr[2], address.addr[3], entry->ifa_name);
        TakeLocal(address);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

void I_StartupNetwork()
{
    nonet = true;
    if (M_CheckParm("-nonet"))
        return;

    // A -local address replaces the search. Otherwise the host name is tried first and the
    // interfaces only when it gives nothing usable. With -nohostname neither search runs, and
    // without -local the network then stays off.
    bool known = false;
    const char *local = M_GetParm("-local");
    if (local)
    {
        n_local_addr.FromString(local);
        known = true;
    }
    else if (!M_CheckParm("-nohostname"))
        known = LookUpHostAddress() || FindInterfaceAddress();

    n_broadcast_send = net_address_c(255, 255, 255, 255, n_broadcast_send.port);
    n_broadcast_listen = net_address_c(0, 0, 0, 0, n_broadcast_listen.port);

    if (!known)
    {
        I_Printf("I_StartupNetwork: unable to determine local address!\n");
        return;
    }
    nonet = false;
    I_Printf("I_StartupNetwork: Initialised OK.\n");
}

// Only the flag changes here. Open sockets are closed by the link shut-down calls, which work
// whatever nonet says.
void I_ShutdownNetwork()
{
    if (nonet)
        return;
    nonet = true;
}

int I_SetNonBlock(int sock, bool enable)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is changed.
    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0)
        return flags;
    flags = enable ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(sock, F_SETFL, flags);
}

// Turning Nagle's algorithm off sends small packets at once instead of holding them back to be
// merged.
int I_SetNoDelay(int sock, bool enable)
{
    int value = enable ? 1 : 0;
    return setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value));
}

// Without SO_BROADCAST the kernel refuses a sendto to a broadcast address.
int I_SetBroadcast(int sock, bool enable)
{
    int value = enable ? 1 : 0;
    return setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
}

// Resetting both values makes a second close harmless. A failed start-up passes its own local
// socket with the static port, which leaves the link marked closed.
static void CloseSocket(int *sock, int *port)
{
    if (*sock >= 0)
        close(*sock);
    *sock = -1;
    *port = -1;
}

static bool BindTo(int sock, const net_address_c &address)
{
    sockaddr_in in;
    address.ToSockAddr(reinterpret_cast<sockaddr *>(&in));
    return bind(sock, reinterpret_cast<sockaddr *>(&in), sizeof(in)) == 0;
}

// POSIX lets the two codes differ, so both are tested.
static bool WouldBlock(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN;
}

bool N_StartupBroadcastLink(int port)
{
    if (nonet)
        return false;
    SYS_ASSERT(port > 0);

    // Opening again replaces the link instead of leaking its socket.
    N_ShutdownBroadcastLink();

    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
    {
        I_Debugf("N_StartupBroadcastLink: couldn't create socket! (%s)\n", strerror(errno));
        return false;
    }

    // Both ports must be set before the bind, which reads n_broadcast_listen. Sender and listener
    // share one port, so hosts started with the same number hear each other.
    n_broadcast_send.port = port;
    n_broadcast_listen.port = port;
    if (!BindTo(sock, n_broadcast_listen))
    {
        I_Printf("N_StartupBroadcastLink: Couldn't bind to local port\n");
        CloseSocket(&sock, &host_broadcast_port);
        return false;
    }
    host_broadcast_sock = sock;
    host_broadcast_port = port;

    I_Printf(">>> my_addr (bc) : %s\n", n_broadcast_listen.TempString(true));
    I_SetBroadcast(sock, true);
    I_Printf("N_StartupBroadcastLink: OK\n");
    return true;
}

void N_ShutdownBroadcastLink()
{
    CloseSocket(&host_broadcast_sock, &host_broadcast_port);
}

// True only when the whole datagram was handed over; an error gives -1, which matches no valid
// length.
bool N_BroadcastSend(const void *data, int len)
{
    sockaddr_in to;
    n_broadcast_send.ToSockAddr(reinterpret_cast<sockaddr *>(&to));
    ssize_t sent = sendto(host_broadcast_sock, data, len, MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr *>(&to), sizeof(to));
    return sent == len;
}

// The broadcast socket blocks; a receive must not wait for a datagram.
int N_BroadcastRecv(net_address_c *from, void *buffer, int max_len)
{
    sockaddr_in sender;
    socklen_t sender_len = sizeof(sender);
    ssize_t got = recvfrom(host_broadcast_sock, buffer, max_len, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr *>(&sender), &sender_len);
    if (got < 0)
    {
        if (WouldBlock(errno))
            return 0;
        I_Debugf("N_BroadcastRecv: error %d\n", errno);
        return -1;
    }
    // The sender is filled in only here, so `from` is untouched when the result is 0 for no
    // datagram or -1.
    from->FromSockAddr(reinterpret_cast<sockaddr *>(&sender));
    return static_cast<int>(got);
}

bool N_StartupReliableLink(int port)
{
    if (nonet)
        return false;

    N_ShutdownReliableLink();

    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
    {
        I_Debugf("N_StartupReliableLink: couldn't create socket! (%s)\n", strerror(errno));
        return false;
    }

    if (!BindTo(sock, net_address_c(0, 0, 0, 0, port)))
    {
        I_Printf("ReliableLink: Couldn't bind to local port!\n");
        CloseSocket(&sock, &host_conn_port);
        return false;
    }
    if (listen(sock, 5) != 0)
    {
        I_Printf("ReliableLink: Couldn't listen to local port!\n");
        CloseSocket(&sock, &host_conn_port);
        return false;
    }
    host_conn_sock = sock;
    host_conn_port = port;

    // A non-blocking listener lets N_AcceptReliableConn return at once when nobody is waiting.
    I_SetNonBlock(sock, true);
    I_Printf("N_StartupReliableLink: OK\n");
    return true;
}

void N_ShutdownReliableLink()
{
    CloseSocket(&host_conn_sock, &host_conn_port);
}

// Takes over a connected socket. Both options are set here because on Linux an accepted socket
// does not inherit the listener's non-blocking mode.
static net_node_c *NewNode(int sock, const net_address_c &remote)
{
    I_SetNonBlock(sock, true);
    I_SetNoDelay(sock, true);
    net_node_c *node = new net_node_c;
    node->sock = sock;
    node->remote = remote;
    return node;
}

// Null also means that no connection is pending, so it need not be a failure of the link.
net_node_c *N_AcceptReliableConn()
{
    sockaddr_in peer;
    socklen_t peer_len = sizeof(peer);
    int sock = accept4(host_conn_sock, reinterpret_cast<sockaddr *>(&peer), &peer_len,
                       SOCK_CLOEXEC);
    if (sock < 0)
    {
        I_Printf("N_AcceptReliableConn: failed");
        return nullptr;
    }
    net_address_c remote;
    remote.FromSockAddr(reinterpret_cast<sockaddr *>(&peer));
    return NewNode(sock, remote);
}

net_node_c *N_OpenReliableLink(const net_address_c *remote)
{
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
    {
        I_Debugf("N_OpenReliableLink: couldn't create socket! (%s)\n", strerror(errno));
        return nullptr;
    }

    sockaddr_in to;
    remote->ToSockAddr(reinterpret_cast<sockaddr *>(&to));
    // The socket is still blocking here, so the call waits for the outcome. A non-blocking connect
    // would normally report EINPROGRESS and be taken for a failure; NewNode switches the mode
    // afterwards.
    if (connect(sock, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0)
    {
        I_Printf("Couldn't connect to remote host!\n");
        close(sock);
        return nullptr;
    }
    return NewNode(sock, *remote);
}

// Closes the socket but keeps the node, which still has to be removed from the list or deleted.
// The -1 makes a second call harmless.
void N_CloseReliableLink(net_node_c *node)
{
    if (node->sock >= 0)
        close(node->sock);
    node->sock = -1;
}

bool N_ReliableSend(net_node_c *node, const void *data, int len)
{
    SYS_ASSERT(len > 0);

    const char *pos = static_cast<const char *>(data);
    for (;;)
    {
        // The kernel may accept only part of the data. Of 1000 bytes with 600 taken, pos moves on
        // by 600 and the loop retries with the remaining 400.
        ssize_t actual = send(node->sock, pos, len, MSG_NOSIGNAL);
        if (actual > 0)
        {
            SYS_ASSERT(actual <= len);
            pos += actual;
            len -= static_cast<int>(actual);
            if (len == 0)
                return true;
            continue;
        }
        // errno means something only after a negative result, so a result of 0 counts as error 0
        // and ends the send with false.
        int error = (actual < 0) ? errno : 0;
        if (error == EINTR)
            continue;
        if (WouldBlock(error))
            return false;
        I_Debugf("N_ReliableSend: error %d\n", error);
        return false;
    }
}

int N_ReliableRecv(net_node_c *node, void *buffer, int max_len)
{
    ssize_t actual;
    // A signal can interrupt the call before any data arrives; that is no error, so it is simply
    // repeated.
    do
        actual = recv(node->sock, buffer, max_len, 0);
    while (actual < 0 && errno == EINTR);

    if (actual < 0)
    {
        if (!WouldBlock(errno))
            I_Debugf("N_ReliableRecv: error %d\n", errno);
        return 0;
    }
    SYS_ASSERT(actual <= max_len);
    return static_cast<int>(actual);
}

void N_AddNode(net_node_c *node)
{
    net_nodes.push_back(node);
}

// The entry becomes null, so the other nodes keep their numbers.
void N_RemoveNode(net_node_c *node)
{
    // The loop variable is a reference to the pointer, so assigning null changes the list itself.
    // The node is not deleted and stays with the caller.
    for (net_node_c *&entry : net_nodes)
    {
        if (entry == node)
        {
            entry = nullptr;
            return;
        }
    }
    I_Error("INTERNAL ERROR N_RemoveNode: no such node '%p'\n", static_cast<void *>(node));
}

// Deletes the nodes still listed; entries emptied by N_RemoveNode are null, which delete ignores.
// net_node_c has no destructor that closes its socket, so links are closed before this call.
void N_ClearNodes()
{
    for (net_node_c *node : net_nodes)
        delete node;
    net_nodes.clear();
}
