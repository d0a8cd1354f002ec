/*
 * Checks the live location datagrams, which go out beside the upload queue and do not depend on a
 * fix being queued. The fixture starts a UDP echo in the simulated services, points the sender at
 * its loopback port and switches the agent's UDP setting on. Tests feed fixes or pushes and read
 * the datagrams back by order of arrival. The second test also collects log lines in a global
 * list, to show that the access token appears in neither place.
 */
#include "TrackerFixture.h"

#include "SimServices.h"
#include "location/LiveLocationPayloads.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"

#include <QJsonDocument>
#include <QMutex>

using namespace drovel;
using namespace drovel::test;

namespace {
QStringList g_lines;
QMutex g_linesMutex;
void keepLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Qt may call a message handler from several threads at once, so appending needs the lock.
    QMutexLocker lock(&g_linesMutex);
    g_lines << message;
}

class LiveLocationTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        ASSERT_TRUE(sim.services().startDatagramEcho());
        // The echo has to be running by now, because its port is read here.
        ASSERT_TRUE(ServerSettings::setDatagramLoopbackOverride("127.0.0.1", sim.services().datagramPort()));
        setUDP(1);
    }
    void TearDown() override
    {
        sim.services().stopDatagramEcho();
        UploadTest::TearDown();
    }
    void setUDP(qint64 enabled)
    {
        // Replaces the shared details with a changed copy, so code still holding the old pointer
        // does not see them change underneath it. The base SetUp must have set fleetDetails first.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
        agent->isUDPEnabled = enabled;
        Singleton::shared().fleetDetails = agent;
    }
    // Waits for index + 1 datagrams. If they do not come, the expectation fails and the result is
    // an empty object.
    QJsonObject datagram(int index)
    {
        EXPECT_TRUE(waitUntil([&] { return sim.services().datagrams().size() > index; }));
        return QJsonDocument::fromJson(sim.services().datagrams().value(index)).object();
    }
};
} // namespace

TEST_F(LiveLocationTest, EveryBatchGoesOutWhileSwitchedOnForASignedInAgent)
{
    struct Guard {
        const char *name;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const std::vector<Guard> guards = {
        {"switched off", [&] { setUDP(0); }, [&] { setUDP(1); }},
        {"switch absent", [&] { setUDP(-1); }, [&] { setUDP(1); }},
        {"signed out", [] { SessionSecrets::clear(); }, [] { SessionSecrets::setAccessToken("t"); }},
        {"no fleet id",
         [] {
             auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
             agent->fleetId.reset();
             Singleton::shared().fleetDetails = agent;
         },
         [] {
             auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
             // Must be the id the fixture started with, as the datagram expected below carries 77.
             agent->fleetId = 77;
             Singleton::shared().fleetDetails = agent;
         }},
    };
    for (const Guard &g : guards) {
        g.apply();
        EXPECT_FALSE(liveLocationPayload(fixAt(0, 0))) << g.name;
        EXPECT_FALSE(pushEchoPayload({{"flag", 1}})) << g.name;
        feed(fixAt(0, 0));
        g.undo();
    }
    // An inaccurate fix, never queued, still goes out; the guarded ones above sent nothing.
    feed(fixAt(0, 0.5, 50));
    // The half second gives the stamp 1700000000500. A datagram let through by a guard would have
    // come first, with 1700000000000 from its fix at 0 s.
    const QJsonObject sent = datagram(0);
    EXPECT_EQ(sent, (QJsonObject{{"flag", 0},
                                 {"fleet_id", 77},
                                 {"device_type", "3"},
                                 {"data", QJsonObject{{"lat", 30.7333}, {"lng", 76.7794}, {"tm_stmp", 1700000000500.0},
                                                      {"bat_lvl", 80}, {"acc", 50}}}}));
    EXPECT_TRUE(sent.value("data").toObject().value("tm_stmp").isDouble()); // a text in the queue
    EXPECT_EQ(sim.services().datagrams().size(), 1);
    EXPECT_TRUE(sim.services().datagrams().first().contains("\n    ")); // pretty-printed
}

TEST_F(LiveLocationTest, APushIsEchoedUnchangedAndNoLineHoldsTheToken)
{
    const QString token = QStringLiteral("secret-token-4711");
    sim.issueToken(token);
    SessionSecrets::setAccessToken(token);
    const QtMessageHandler before = qInstallMessageHandler(keepLine);

    const QJsonObject push{{"flag", 9}, {"message", "Duty changed"}, {"job_id", 123}};
    sendPushEcho(push);
    EXPECT_EQ(datagram(0).value("data").toObject(), push);
    feed(fixAt(0, 0));
    feed(fixAt(30, 1));
    tracker().updateLocationToServer();
    settle();
    sim.setReply("update_fleet_location", sim::SimReply{200, "<html>not json</html>", "text/html"});
    feed(fixAt(60, 2));
    tracker().updateLocationToServer();
    settle();
    EXPECT_EQ(tracker().queue().size(), 1); // the refused upload removed nothing

    // Restored before the list is locked: a message logged under the lock would re-enter keepLine
    // and block on the same mutex, which is not recursive.
    qInstallMessageHandler(before);
    for (const QByteArray &d : sim.services().datagrams())
        EXPECT_FALSE(d.contains(token.toUtf8()));
    QMutexLocker lock(&g_linesMutex);
    for (const QString &line : std::as_const(g_lines))
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}
