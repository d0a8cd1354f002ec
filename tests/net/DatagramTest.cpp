/*
 * Sends a location text through the library to a local echo service and checks the bytes that
 * arrive there, then drives the datagram socket calls directly to see the echo come back to its
 * sender.
 */
#include "support/NetTest.h"

#include "SimServices.h"
#include "net/LiveLocationDatagram.h"
#include "net/SocketCore.h"
#include "state/ServerSettings.h"

#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::waitUntil;

TEST(LiveLocationDatagram, GoesToTheConfiguredHostAndIsEchoed)
{
    sim::PlatformSim sim;
    ASSERT_TRUE(sim.services().startDatagramEcho());
    const int port = sim.services().datagramPort();
    ASSERT_TRUE(ServerSettings::setDatagramLoopbackOverride("localhost", port));

    const QString text = QStringLiteral(R"({"lat":"30.7","lng":"76.8","bat":80})");
    sendLiveLocationDatagram(text);
    ASSERT_TRUE(waitUntil([&] { return !sim.services().datagrams().isEmpty(); }));
    // The text travels as plain UTF-8, with nothing added around it.
    EXPECT_EQ(sim.services().datagrams().value(0), text.toUtf8());

    // The echo answers the sender.
    const int fd = yudpsocket_client();
    ASSERT_GT(fd, 0);
    ASSERT_EQ(yudpsocket_sentto(fd, "ping", 4, "127.0.0.1", port), 4);
    // Zero-filled, so the four received bytes still end in a terminator for the string comparison.
    char buffer[16] = {};
    char from[16] = {};
    int fromPort = 0;
    EXPECT_EQ(yudpsocket_recive(fd, buffer, sizeof buffer, from, &fromPort), 4);
    EXPECT_STREQ(buffer, "ping");
    EXPECT_EQ(fromPort, port);
    yudpsocket_close(fd);
}
