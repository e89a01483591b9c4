// Sockets and network links: addresses, the local address from -local,
// the listening TCP socket and the UDP broadcast socket on loopback, a port
// already in use, a reliable link's round trip, and the node list.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "src/system/i_net.h"
#include "src/system/i_system.h"
#include "src/engine/n_network.h"
#include "tests/support/args.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace
{
// Copies the address text, port included, into a string of its own, so that EXPECT_EQ compares
// characters and not pointers.
std::string Text(const net_address_c &a)
{
    return a.TempString(true);
}

TEST(NetAddress, TextForms)
{
    net_address_c local(127, 0, 0, 1, 26711);
    EXPECT_STREQ(local.TempString(true), "127.0.0.1:26711");
    EXPECT_STREQ(local.TempString(false), "127.0.0.1");

    net_address_c a;
    EXPECT_TRUE(a.FromString(" 10.1.2.3:5000"));
    EXPECT_EQ(Text(a), "10.1.2.3:5000");
    // This text has no port, so the 5000 read by the call before stays in place; only the four
    // address bytes change.
    EXPECT_TRUE(a.FromString("192.168.0.9"));
    EXPECT_EQ(Text(a), "192.168.0.9:5000");

    // Without four numbers the bytes stay; a port already read is taken.
    EXPECT_FALSE(a.FromString("nowhere:77"));
    EXPECT_EQ(Text(a), "192.168.0.9:77");
    // Three numbers and no colon: neither the bytes nor the port are touched, so the 77 taken from
    // the failed call above is still there.
    EXPECT_FALSE(a.FromString("1.2.3"));
    EXPECT_EQ(Text(a), "192.168.0.9:77");
}

TEST(NetAddress, ClassBroadcast)
{
    // The first byte picks how much of the address is kept: below 128 one byte, below 192 two, and
    // 192 three. 127 and 128 stand on either side of the first boundary. The ports are 0 because
    // only the address part is compared.
    const struct
    {
        net_address_c in;
        const char *out;
    } cases[] = {
        { { 10, 1, 2, 3, 0 }, "10.255.255.255" },
        { { 172, 16, 5, 4, 0 }, "172.16.255.255" },
        { { 192, 168, 1, 7, 0 }, "192.168.1.255" },
        { { 127, 0, 0, 1, 0 }, "127.255.255.255" },
        { { 128, 0, 0, 1, 0 }, "128.0.255.255" },
    };
    for (const auto &c : cases)
    {
        net_address_c a = c.in;
        a.GuessBroadcast();
        EXPECT_STREQ(a.TempString(false), c.out);
    }
}

TEST(NetAddress, SocketAddressRoundTrip)
{
    net_address_c a(10, 20, 30, 40, 4321);
    sockaddr_in in;
    // Filled with junk first, so that the sin_zero check below proves ToSockAddr clears the
    // padding itself.
    memset(&in, 0xAB, sizeof(in));
    a.ToSockAddr(reinterpret_cast<sockaddr *>(&in));
    EXPECT_EQ(in.sin_family, AF_INET);
    EXPECT_EQ(ntohs(in.sin_port), 4321);
    // In host order the bytes read from the top: 0x0A is 10, 0x14 is 20, 0x1E is 30 and 0x28 is
    // 40.
    EXPECT_EQ(ntohl(in.sin_addr.s_addr), 0x0A141E28u);
    for (unsigned char zero : in.sin_zero)
        EXPECT_EQ(zero, 0);

    net_address_c b;
    b.FromSockAddr(reinterpret_cast<sockaddr *>(&in));
    EXPECT_EQ(Text(b), "10.20.30.40:4321");
}

class NetTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The links, the network state and the node list are global, so each test must hand them
        // back closed for the next one. This also runs after a failed ASSERT and after tests that
        // shut the links themselves, so the shutdown calls have to bear being repeated.
        N_ShutdownReliableLink();
        N_ShutdownBroadcastLink();
        I_ShutdownNetwork();
        N_ClearNodes();
    }

    void Start(std::initializer_list<const char *> args)
    {
        // The arguments must be in place first, because the start-up takes its options from them.
        krag_test::SetArguments(args);
        I_StartupNetwork();
    }
    std::string Log() const { return log.Text(); }

    // A port whose TCP port and the UDP port after it are both free.
    static int FreePorts()
    {
        // Gives up after 50 tries and returns 0, which is never a usable port here.
        for (int attempt = 0; attempt < 50; attempt++)
        {
            int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in in = {};
            in.sin_family = AF_INET;
            socklen_t len = sizeof(in);
            // The port is still 0 in this bind, which makes the kernel choose a free one;
            // getsockname then tells which.
            bind(probe, reinterpret_cast<sockaddr *>(&in), sizeof(in));
            getsockname(probe, reinterpret_cast<sockaddr *>(&in), &len);
            int port = ntohs(in.sin_port);
            // The probe has to be closed before the port is returned, or the caller's own bind to
            // it would fail.
            close(probe);
            // Port 65535 is turned down because the UDP port after it would not fit in 16 bits.
            if (port < 65535 && !BindUdp(port + 1, nullptr))
                return port;
        }
        return 0;
    }
    // Binds a UDP socket to the port; true (leaving it in *sock, or
    // closing it) when that failed because the port is taken.
    static bool BindUdp(int port, int *sock)
    {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in in = {};
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<uint16_t>(port));
        bool taken = bind(s, reinterpret_cast<sockaddr *>(&in), sizeof(in)) != 0;
        // The caller owns the socket only when it passed a pointer and the bind worked. Otherwise
        // the socket is closed here and *sock keeps its old value.
        if (sock && !taken)
            *sock = s;
        else
            close(s);
        return taken;
    }
    static bool TcpConnects(int port)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in = {};
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<uint16_t>(port));
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the connection for a listening socket by itself, so this succeeds
        // without the program having accepted anything.
        bool ok = connect(s, reinterpret_cast<sockaddr *>(&in), sizeof(in)) == 0;
        close(s);
        return ok;
    }
    static bool Readable(int sock)
    {
        // Waits up to two seconds; a timeout gives 0 and an error -1, and both count as not
        // readable.
        pollfd wait_for = { sock, POLLIN, 0 };
        return poll(&wait_for, 1, 2000) == 1;
    }

    krag_test::log_capture_c log;
};

TEST_F(NetTest, LocalOptionOpensBothSockets)
{
    Start({ "krag2", "-local", "127.0.0.1" });
    ASSERT_FALSE(nonet);
    EXPECT_EQ(Text(n_local_addr), "127.0.0.1:0");
    EXPECT_EQ(Log().find(">> LocalHostName"), std::string::npos);

    int port = FreePorts();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(N_StartupReliableLink(port));
    ASSERT_TRUE(N_StartupBroadcastLink(port + 1));

    EXPECT_TRUE(TcpConnects(port));
    // True means the bind failed, which shows that the broadcast link holds the port.
    EXPECT_TRUE(BindUdp(port + 1, nullptr));
    EXPECT_STREQ(n_broadcast_send.TempString(true),
                 ("255.255.255.255:" + std::to_string(port + 1)).c_str());
    EXPECT_NE(Log().find(">>> my_addr (bc) : 0.0.0.0:" + std::to_string(port + 1) + "\n"
                         "N_StartupBroadcastLink: OK\n"),
              std::string::npos);

    // Nothing waits on the broadcast socket: a receive returns at once.
    net_address_c from;
    char buffer[64];
    EXPECT_EQ(N_BroadcastRecv(&from, buffer, sizeof(buffer)), 0);

    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port + 1));
    // Sent straight to loopback and not broadcast; the link still gets it because it is bound to
    // 0.0.0.0.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(sender, "ping", 4, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to)), 4);
    close(sender);
    for (int i = 0; i < 100; i++)
    {
        int got = N_BroadcastRecv(&from, buffer, sizeof(buffer));
        if (got == 0)
        {
            I_Sleep(10);
            continue;
        }
        EXPECT_EQ(got, 4);
        EXPECT_EQ(memcmp(buffer, "ping", 4), 0);
        // Compared without the port, since the kernel picked the sender's.
        EXPECT_STREQ(from.TempString(false), "127.0.0.1");
        break;
    }

    N_ShutdownReliableLink();
    N_ShutdownBroadcastLink();
    EXPECT_FALSE(TcpConnects(port));
    EXPECT_FALSE(BindUdp(port + 1, nullptr));
}

TEST_F(NetTest, TicLayerOpensBothLinksOnThePortGiven)
{
    // Chosen before the start, because the number has to go into the arguments.
    int port = FreePorts();
    ASSERT_GT(port, 0);
    std::string port_text = std::to_string(port);
    Start({ "krag2", "-local", "127.0.0.1", "-port", port_text.c_str() });
    N_InitNetwork();
    EXPECT_NE(Log().find("Network: base port is " + port_text + "\n"), std::string::npos);
    EXPECT_TRUE(TcpConnects(port));
    // With only the base port given, the broadcast link is expected on the port after it.
    EXPECT_TRUE(BindUdp(port + 1, nullptr));
}

TEST_F(NetTest, PortInUseIsNotFatal)
{
    Start({ "krag2", "-local", "127.0.0.1" });
    int port = FreePorts();
    ASSERT_GT(port, 0);

    // Plain sockets hold both ports for the length of the test, so each link's bind meets a port
    // in use.
    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(tcp, reinterpret_cast<sockaddr *>(&in), sizeof(in)), 0);
    ASSERT_EQ(listen(tcp, 1), 0);
    int udp = -1;
    // False means the bind worked, and udp now holds a socket that this test must close.
    ASSERT_FALSE(BindUdp(port + 1, &udp));

    EXPECT_FALSE(N_StartupReliableLink(port));
    EXPECT_FALSE(N_StartupBroadcastLink(port + 1));
    std::string log = Log();
    EXPECT_NE(log.find("ReliableLink: Couldn't bind to local port!\n"), std::string::npos);
    EXPECT_NE(log.find("N_StartupBroadcastLink: Couldn't bind to local port\n"),
              std::string::npos);
    close(tcp);
    close(udp);
}

TEST_F(NetTest, LocalAddressWithPortSkipsTheHostName)
{
    // The address need not belong to this machine: the start-up takes it as given, port included.
    Start({ "krag2", "-local", "10.1.2.3:5000" });
    EXPECT_FALSE(nonet);
    EXPECT_EQ(Text(n_local_addr), "10.1.2.3:5000");
    EXPECT_NE(Log().find("I_StartupNetwork: Initialised OK.\n"), std::string::npos);
}

// The host name may resolve to loopback only: the report then goes on to
// the interfaces, and never calls an address unknown after showing a
// usable one. Each address is shown once.
TEST_F(NetTest, HostAddressReportIsConsistent)
{
    Start({ "krag2" });
    std::string log = Log();
    std::vector<std::string> shown;
    bool usable_shown = false;
    for (size_t at = log.find(">> LocalAddress: "); at != std::string::npos;
         at = log.find(">> LocalAddress: ", at + 1))
    {
        std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), line), 0) << log;
        shown.push_back(line);
        // The prefix ">> LocalAddress: " is 17 characters long, so the address begins there.
        std::string address = line.substr(17);
        usable_shown = usable_shown || (address.compare(0, 4, "127.") != 0 &&
                                        address.compare(0, 2, "0.") != 0);
    }
    // What the host name resolves to depends on the machine, so either outcome is accepted as long
    // as nonet and the log agree with the addresses shown.
    if (usable_shown)
    {
        EXPECT_FALSE(nonet) << log;
        EXPECT_NE(n_local_addr.addr[0], 127) << log;
        EXPECT_EQ(log.find("unable to determine local address"), std::string::npos) << log;
    }
    else
        EXPECT_TRUE(nonet) << log;
}

TEST_F(NetTest, NoNetworkOpensNothing)
{
    Start({ "krag2", "-nonet" });
    EXPECT_TRUE(nonet);
    EXPECT_FALSE(N_StartupReliableLink(26710));
    EXPECT_FALSE(N_StartupBroadcastLink(26711));
    // With -nonet, neither the start-up nor the refused links log anything, which lets the next
    // check compare the whole log with a single line.
    EXPECT_EQ(Log(), "");

    Start({ "krag2", "-nohostname" });
    EXPECT_TRUE(nonet);
    EXPECT_EQ(Log(), "I_StartupNetwork: unable to determine local address!\n");

    Start({ "krag2", "-local", "127.0.0.1" });
    EXPECT_FALSE(nonet);
    I_ShutdownNetwork();
    EXPECT_TRUE(nonet);
    // A second shutdown in a row must leave nonet set, as TearDown will call it once more.
    I_ShutdownNetwork();
    EXPECT_TRUE(nonet);
}

TEST_F(NetTest, ReliableLinkCarriesDataAndNeverRaisesSigpipe)
{
    Start({ "krag2", "-local", "127.0.0.1" });
    int port = FreePorts();
    ASSERT_TRUE(N_StartupReliableLink(port));

    net_address_c server(127, 0, 0, 1, port);
    net_node_c *client = N_OpenReliableLink(&server);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Text(client->remote), "127.0.0.1:" + std::to_string(port));

    net_node_c *accepted = nullptr;
    // Accepting does not wait: it gives null while no connection is ready, so it is tried up to
    // 100 times, 10 ms apart.
    for (int i = 0; i < 100 && !accepted; i++)
    {
        accepted = N_AcceptReliableConn();
        if (!accepted)
            I_Sleep(10);
    }
    ASSERT_NE(accepted, nullptr);
    EXPECT_STREQ(accepted->remote.TempString(false), "127.0.0.1");

    // Zeroed because only the five bytes of "hello" arrive, without a terminator; the string
    // comparison needs the zero after them.
    char buffer[16] = {};
    // Nothing has been sent yet, and an open link without data reads as 0 bytes.
    EXPECT_EQ(N_ReliableRecv(accepted, buffer, sizeof(buffer)), 0);
    ASSERT_TRUE(N_ReliableSend(client, "hello", 5));
    ASSERT_TRUE(Readable(accepted->sock));
    EXPECT_EQ(N_ReliableRecv(accepted, buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "hello");

    // Sending to a peer that has gone fails; it does not kill the process.
    N_CloseReliableLink(accepted);
    EXPECT_EQ(accepted->sock, -1);
    bool failed = false;
    // The first send after the peer closes can still succeed, because the kernel merely queues the
    // data. The peer's reset makes a later one fail, and the pauses give it time to arrive.
    for (int i = 0; i < 50 && !failed; i++)
    {
        failed = !N_ReliableSend(client, "data", 4);
        I_Sleep(5);
    }
    EXPECT_TRUE(failed);

    N_CloseReliableLink(client);
    // Closing a link ends its socket but leaves the node, so both nodes are deleted here.
    delete client;
    delete accepted;
}

TEST_F(NetTest, RefusedConnectionGivesNoNode)
{
    Start({ "krag2", "-local", "127.0.0.1" });
    // FreePorts has closed its probe, so nothing listens on this port and the connection is
    // refused.
    int port = FreePorts();
    net_address_c nobody(127, 0, 0, 1, port);
    EXPECT_EQ(N_OpenReliableLink(&nobody), nullptr);
    EXPECT_NE(Log().find("Couldn't connect to remote host!\n"), std::string::npos);
}

TEST_F(NetTest, NodeListKeepsPositions)
{
    net_node_c *a = new net_node_c;
    net_node_c *b = new net_node_c;
    N_AddNode(a);
    N_AddNode(b);
    N_RemoveNode(a);
    // Removing a node empties its slot without closing the gap, so b keeps index 1 and the size
    // stays 2.
    ASSERT_EQ(net_nodes.size(), 2u);
    EXPECT_EQ(net_nodes[0], nullptr);
    EXPECT_EQ(net_nodes[1], b);
    // Removal does not free the node; it is still the caller's to delete.
    delete a;

    net_node_c stranger;
    KRAG_EXPECT_FATAL(N_RemoveNode(&stranger), "INTERNAL ERROR N_RemoveNode: no such node '");
    // The list still holds the null slot left by a, so clearing has to cope with empty entries.
    N_ClearNodes();
    EXPECT_TRUE(net_nodes.empty());
}
}
