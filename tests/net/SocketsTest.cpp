/*
 * Tests the UDP and TCP clients and servers against each other over the loopback address, on real
 * sockets and in a single thread. A server takes port 0, the system picks a free one, and
 * boundPort reads it back for the client to use. Single-threaded TCP works because the kernel
 * completes a connection in the listen backlog before accept is called. Results are checked by
 * their exact message texts, since callers see those.
 */
#include "net/SocketCore.h"
#include "net/TCPClient.h"
#include "net/UDPClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace drovel;

namespace {
// Returns the port in host byte order. The address starts zeroed, so if getsockname fails the
// result is 0. It reads an IPv4 address.
int boundPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    return ntohs(local.sin_port);
}
} // namespace

TEST(UdpSockets, DatagramGoesOutUpToTheFirstZeroAndArrivesWithItsSender)
{
    UDPServer server(QStringLiteral("127.0.0.1"), 0);
    ASSERT_TRUE(server.fd);
    const int port = boundPort(*server.fd);

    UDPClient client(QStringLiteral("localhost"), port);
    EXPECT_EQ(client.addr, "127.0.0.1") << "the resolved address is kept, not the name";
    // The text is cut at the embedded zero, so "tail" is not sent.
    const auto sent = client.send(QStringLiteral("{\"lat\":1}") + QChar(0) + QStringLiteral("tail"));
    EXPECT_TRUE(sent.success);
    EXPECT_EQ(sent.message, "send success");

    const auto received = server.recv(256);
    ASSERT_TRUE(received.data);
    EXPECT_EQ(*received.data, "{\"lat\":1}");
    EXPECT_EQ(received.address, "127.0.0.1");
    // The client never chose a port; the system gave it one, and the receiver must see that same
    // number.
    EXPECT_EQ(received.port, boundPort(*client.fd));

    EXPECT_EQ(client.close().message, "close success");
    const auto again = client.close();
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.message, "socket not open");
    EXPECT_EQ(client.send(QStringLiteral("x")).message, "socket not open");
    server.close();
    EXPECT_EQ(server.recv(10).address, "no ip");
}

TEST(UdpSockets, UnresolvedHostLeavesTheClientClosed)
{
    UDPClient client(QString(), 8015);
    EXPECT_TRUE(client.addr.isEmpty());
    // The port is dropped together with the address: 8015 was passed, 0 is kept.
    EXPECT_EQ(client.port, 0);
    EXPECT_FALSE(client.fd);
    EXPECT_EQ(client.send(QStringLiteral("x")).message, "socket not open");
}

TEST(TcpSockets, EchoBetweenClientAndAcceptedPeer)
{
    TCPServer server(QStringLiteral("127.0.0.1"), 0);
    // Must come before connect, since a port that is not listening refuses the connection.
    ASSERT_EQ(server.listen().message, "listen success");
    const int port = boundPort(*server.fd);

    TCPClient client(QStringLiteral("127.0.0.1"), port);
    ASSERT_EQ(client.connect(2).message, "connect success");
    auto peer = server.accept(); // the connection waits in the backlog
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->addr, "127.0.0.1");
    EXPECT_EQ(peer->port, boundPort(*client.fd));

    EXPECT_EQ(client.send(QStringLiteral("ping") + QChar(0) + QStringLiteral("ignored")).message, "send success");
    // Asks for up to 64 bytes and gets the 4 that came, without waiting for more.
    EXPECT_EQ(peer->read(64, 2), QByteArray("ping"));
    EXPECT_TRUE(peer->send(QByteArray("pong")).success);
    EXPECT_EQ(client.read(64, 2), QByteArray("pong"));

    // Releasing an open client closes its socket: the peer sees the end of the stream.
    client.close();
    // The end of the stream gives no value, not an empty array.
    EXPECT_FALSE(peer->read(64, 2).has_value());
    EXPECT_EQ(client.close().message, "socket not open");
}

TEST(TcpSockets, FailuresAnswerTheirMessages)
{
    TCPClient unresolved(QString(), 80);
    // The text is compared as the code spells it, so correcting the spelling there breaks this
    // check.
    EXPECT_EQ(unresolved.connect(1).message, "qeury server fail");

    // A port nobody listens on: take one and let it go again.
    int freePort;
    {
        TCPServer probe(QStringLiteral("127.0.0.1"), 0);
        probe.listen();
        freePort = boundPort(*probe.fd);
    }
    TCPClient refused(QStringLiteral("127.0.0.1"), freePort);
    EXPECT_EQ(refused.connect(1).message, "unknow err.");
    // A failed connect leaves no open socket behind, which is why the read at the end has nothing
    // to read from.
    EXPECT_FALSE(refused.fd);

    TCPServer idle(QStringLiteral("127.0.0.1"), 0);
    EXPECT_EQ(idle.accept(), nullptr) << "not listening: none at once";
    EXPECT_EQ(TCPServer(QStringLiteral("not an address"), 0).listen().message, "listen fail");
    EXPECT_FALSE(refused.read(10, 0).has_value());
}

TEST(TcpSockets, DestroyedClientClosesItsSocket)
{
    TCPServer server(QStringLiteral("127.0.0.1"), 0);
    server.listen();
    // Declared outside the block so that it outlives the client, whose destructor is the one thing
    // that closes the connection here.
    std::unique_ptr<TCPClient> peer;
    {
        TCPClient client(QStringLiteral("127.0.0.1"), boundPort(*server.fd));
        ASSERT_TRUE(client.connect(2).success);
        peer = server.accept();
    }
    ASSERT_TRUE(peer);
    EXPECT_FALSE(peer->read(16, 2).has_value());
}
