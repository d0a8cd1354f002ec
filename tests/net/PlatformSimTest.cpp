/*
 * Tests the simulated platform itself, since other tests lean on its answers: key and token
 * checks, added routes, heat map data, map tiles and replies cut short. Most tests send real
 * requests to the simulator inside the test process and read the status in the reply body. One
 * starts the simulator as a separate program and reaches it through the address it prints.
 */
#include "support/NetTest.h"
#include "SimServices.h"
#include "SimTiles.h"

#include "net/NetworkingHelper.h"

#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QProcess>

using namespace drovel;
using drovel::test::Outcome;

namespace {

class PlatformSimPaths : public test::SimTest {};

} // namespace

TEST_F(PlatformSimPaths, ChecksKeysAndTokensAndKeepsSessionsInMemory)
{
    // Only login_id is left out, and the refusal has to name it, so that a caller learns which key
    // is absent.
    const Outcome missing = post("v2/fleetLoginViaSdk", {{"api_key", "k"}});
    EXPECT_EQ(missing.reply.value("status").toInt(), 400);
    EXPECT_TRUE(missing.reply.value("message").toString().contains("login_id"));

    const Outcome login = post("v2/fleetLoginViaSdk", {{"api_key", "sim-api-key"}, {"login_id", "sim.agent"}});
    ASSERT_TRUE(login.success);
    const QJsonObject agent = login.reply["data"]["fleet_info"][0].toObject();
    const QString token = agent.value("access_token").toString();
    EXPECT_EQ(token, sim::PlatformSim::defaultAccessToken);

    EXPECT_EQ(post("fleet_access_token_login", {{"access_token", token}}).reply.value("status").toInt(), 200);
    EXPECT_EQ(post("fleet_logout", {{"access_token", token}}).reply.value("status").toInt(), 200);
    // The same token gave 200 before the logout. Now success is still true, because an answer did
    // arrive; the refusal is found only in the body's status, 101.
    const Outcome after = post("fleet_access_token_login", {{"access_token", token}});
    EXPECT_TRUE(after.success);
    EXPECT_EQ(after.reply.value("status").toInt(), 101) << "a logged-out token is no longer valid";
}

TEST_F(PlatformSimPaths, ANewPathIsOneTableEntry)
{
    // The handler sends back the date it was given, so the check below proves both that the new
    // route is found and that parameters reach its handler.
    sim.addRoute({"get_fleet_capacity", "POST", {"date"}, true,
                  [](const sim::RecordedRequest &r, sim::PlatformSim &) {
                      return sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"date", r.parameters["date"]}}}});
                  }});
    const Outcome out = post("get_fleet_capacity", withToken({{"date", "2024-02-03"}}));
    EXPECT_EQ(out.reply["data"]["date"].toString(), "2024-02-03");
}

TEST_F(PlatformSimPaths, HeatMapNeedsItsKeysAnswersTheSameDayAlikeAndRecordsTheDays)
{
    EXPECT_EQ(post("fleet/heat_map", withToken({{"start_date", "01-Jan-2027"}, {"end_date", "01-Jan-2027"}}))
                  .reply.value("status").toInt(),
              400) << "without heatMap_type";
    // A heatMap_type of 0 is accepted: the key has to be present, but its value may be zero.
    const QJsonObject day = withToken({{"start_date", "31-Dec-2026"}, {"end_date", "31-Dec-2026"}, {"heatMap_type", 0}});
    const Outcome first = post("fleet/heat_map", day);
    const QJsonArray records = first.reply.value("data").toArray();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_TRUE(records[0].toObject().contains("job_latitude"));
    EXPECT_TRUE(records[1].toObject().value("job_longitude").isString()) << "some coordinates come as text";
    EXPECT_EQ(post("fleet/heat_map", day).reply.value("data").toArray(), records);
    // Two accepted requests leave two entries, one for each request even though start and end are
    // both sent. The refused request for 01-Jan-2027 leaves none.
    EXPECT_EQ(sim.services().heatMapDays(), (QStringList{"31-Dec-2026", "31-Dec-2026"}));
}

TEST(PlatformSimProgram, ServesOnLoopbackAsAProgram)
{
    QProcess program;
    // Port 0 lets the system pick a free port, so the real number is known only from the line the
    // program prints.
    program.start(QStringLiteral(DROVEL_PLATFORM_SIM_BINARY), {"--port", "0"});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray line;
    // Output can come in pieces, so it is gathered until a line end is seen. The 10 seconds apply
    // to each wait; the loop also ends if the program stops without printing, and the search below
    // then fails with what was read.
    while (!line.contains('\n') && program.waitForReadyRead(10000))
        line += program.readAllStandardOutput();
    const qsizetype at = line.indexOf("http://127.0.0.1:");
    ASSERT_GE(at, 0) << line.toStdString();
    const QString base = QString::fromLatin1(line.mid(at).trimmed());

    // Points the helper at the started program; without this the request would not go to the
    // address just read.
    kit::UserDefaults::standard().setString("selectedServer", base);
    Outcome out;
    NetworkingHelper::shared().sendRequest("ostrel/get_languages", {{"offering", 1}}, "GET", out.completion());
    EXPECT_TRUE(out.wait());
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.reply.value("status").toInt(), 200);
}

// The demo's map is a plain map; only a test that needs to tell tiles apart asks for their numbers.
TEST(PlatformSimTiles, PlainForTheDemoLabelledOnRequest)
{
    // Counts pixels that are exactly opaque white, the colour by which the label box is told from
    // the map.
    const auto whitePixels = [](const QImage &tile) {
        int count = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                count += tile.pixel(x, y) == qRgb(255, 255, 255);
        return count;
    };
    const QImage plain = sim::simTile(12, 3700, 2513);
    const QImage labelled = sim::simTile(12, 3700, 2513, sim::TileLook::labelled);
    ASSERT_EQ(plain.size(), QSize(256, 256));
    EXPECT_EQ(whitePixels(plain), 0) << "no label box";
    EXPECT_GT(whitePixels(labelled), 100);
    EXPECT_EQ(plain.pixel(100, 200), labelled.pixel(100, 200)) << "the same land and water";
    // Zoom 2 has 2^2 = 4 columns, numbered 0 to 3, so column 4 lies off the map and gives a null
    // image.
    EXPECT_TRUE(sim::simTile(2, 4, 0).isNull());
}

// A held request answered with a cut body: the route still does its work, and the reader hears a
// failure, never the part that came.
TEST_F(PlatformSimPaths, AHeldRequestCutOnTheWayReachesTheReaderAsAFailure)
{
    for (const sim::PlatformSim::Cut cut : {sim::PlatformSim::Cut::shortBody, sim::PlatformSim::Cut::gzipCut}) {
        SCOPED_TRACE(int(cut));
        // Here the timeout setting makes the simulator keep the request instead of answering,
        // which gives the test a moment to choose how the reply is cut.
        sim.setFailure("fleet_access_token_login", sim::Failure::timeout);
        Outcome out;
        NetworkingHelper::shared().sendRequest("fleet_access_token_login", withToken(), "POST", out.completion());
        ASSERT_TRUE(test::waitUntil([&] { return sim.heldCount() == 1; }, 10000));
        const quint64 id = sim.heldRequests().constFirst().id;
        // Lifting the setting does not let go of the request already held: cutHeld still finds it
        // by its id.
        sim.setFailure("fleet_access_token_login", std::nullopt);
        ASSERT_TRUE(sim.cutHeld(id, cut));
        ASSERT_TRUE(out.wait());
        EXPECT_FALSE(out.success);
        EXPECT_NE(out.reply.value("status").toInt(), 200);
        // Nothing may stay held, or the next round's wait for exactly one held request could match
        // the wrong one.
        EXPECT_EQ(sim.heldCount(), 0);
    }
}
