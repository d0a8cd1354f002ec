/*
 * Tests the upload of offline data through NetworkingHelper against the simulated platform: what
 * the request carries, how much of the answer comes back, and which conditions keep it from being
 * sent. The fixture signs in fleet 4242 and gathers error messages in shown. Both senders ask for
 * job 31 with job_status 2, one from a worker that takes the reply as a return value, the other
 * from the main thread through a completion. Token, services and profile live in shared objects,
 * so they are set again before each test.
 */
#include "support/NetTest.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/core/Analytics.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace drovel;
using drovel::test::onWorker;

namespace {

class OfflineDataUpload : public test::SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        kit::UserDefaults::standard().setString("accessToken", sim::PlatformSim::defaultAccessToken);
        signIn(4242);
        NetworkingHelper::Services services;
        services.showErrorMessage = [this](const QString &message, ERROR_TYPE type) {
            shown.append(message);
            EXPECT_EQ(type, ERROR_TYPE::error);
        };
        NetworkingHelper::setServices(services);
    }
    void TearDown() override
    {
        // The error callback holds this fixture's address, so it is dropped before the fixture
        // goes away; a later message would otherwise be appended to a dead list.
        NetworkingHelper::setServices({});
        SimTest::TearDown();
    }

    std::optional<QJsonObject> upload()
    {
        // The marker object tells an upload that answered nullopt from one that never wrote reply:
        // the latter would come back with "untouched" and fail the comparison.
        std::optional<QJsonObject> reply{QJsonObject{{"untouched", true}}};
        onWorker([&] { reply = NetworkingHelper::shared().updateOfflineData(31, {{"job_status", 2}}); });
        // Runs what the upload sent to the main thread, so that a caller can look at shown
        // straight after this returns.
        kit::Dispatch::drainMain();
        return reply;
    }

    // The same request from the main thread, answered there.
    std::optional<QJsonObject> uploadFromMain()
    {
        std::optional<QJsonObject> reply{QJsonObject{{"untouched", true}}};
        int answers = 0;
        NetworkingHelper::shared().updateOfflineData(31, {{"job_status", 2}}, [&](const std::optional<QJsonObject> &r) {
            reply = r;
            ++answers;
        });
        // The completion must not run inside the call itself, so the count is still 0 here
        // although the request is already under way.
        EXPECT_EQ(answers, 0) << "answered after the call returns";
        EXPECT_TRUE(test::waitUntil([&] { return answers > 0; }));
        // One more drain gives a second, wrongly queued answer the chance to run while reply and
        // answers still exist; the count of 1 below then rules it out.
        kit::Dispatch::drainMain();
        EXPECT_EQ(answers, 1);
        return reply;
    }

    // With nullopt there is still a profile, only one without a fleet id. That is a different case
    // from having no profile at all, and the tests use both.
    static void signIn(std::optional<qint64> fleetId)
    {
        auto profile =
            std::make_shared<FleetInfoDetails>(fleetId ? QJsonObject{{"fleet_id", *fleetId}} : QJsonObject());
        profile->fleetId = fleetId;
        Singleton::shared().fleetDetails = profile;
    }

    QStringList shown;
};

} // namespace

TEST_F(OfflineDataUpload, SendsExactlyFourKeysWithTwoHeaders)
{
    const auto reply = upload();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status").toInt(), 200);

    const auto r = sim.requests("update_offline_data").value(0);
    EXPECT_EQ(r.target, "/update_offline_data");
    // Whole objects are compared, so an extra key fails as surely as a missing one, and data has
    // to arrive as a nested object rather than as JSON text.
    EXPECT_EQ(QJsonDocument::fromJson(r.body).object(),
              (QJsonObject{{"access_token", sim::PlatformSim::defaultAccessToken},
                           {"fleet_id", 4242},
                           {"job_id", 31},
                           {"data", QJsonObject{{"job_status", 2}}}}));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_FALSE(r.hasHeader("version"));
    EXPECT_TRUE(kit::Analytics::events().isEmpty());
    EXPECT_FALSE(NetworkingHelper::shared().isNetworkActivityIndicatorVisible());
}

// The answer is judged by its head and the job it names: that is all that is read of it, so a
// large "data" is never read into one tree (and a body only QJsonDocument takes reads the same).
TEST_F(OfflineDataUpload, ReturnsTheReplysHeadAndTheJobItNames)
{
    // Top-level members other than data come back whole, as extra shows. A data object shrinks to
    // its own job_id, an array comes back empty and text stays as it is. For repeated keys the
    // last one counts: status 200 then 501 gives 501, and job_id 30 then "31" gives the text "31".
    const struct {
        const char *body;
        std::optional<QJsonObject> expected;
    } cases[] = {
        {R"({"status":101,"message":"gone"})", QJsonObject{{"status", 101}, {"message", "gone"}}},
        {R"({"status":200,"message":"ok","data":{"job_id":31,"tasks":[{"job_id":1}],"remove_job":1},"extra":[1,2]})",
         QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"job_id", 31}}}, {"extra", QJsonArray{1, 2}}}},
        {R"({"status":200,"data":{"job_id":30,"job_id":"31"},"status":501})",
         QJsonObject{{"status", 501}, {"data", QJsonObject{{"job_id", "31"}}}}},
        {R"({"status":200,"data":[{"job_id":31}]})", QJsonObject{{"status", 200}, {"data", QJsonArray()}}},
        {R"({"status":200,"data":"text"})", QJsonObject{{"status", 200}, {"data", "text"}}},
        // A number form simdjson refuses and QJsonDocument reads.
        {R"({"status":200,"amount":1.,"data":{"job_id":31,"list":[1]}})",
         QJsonObject{{"status", 200}, {"amount", 1.0}, {"data", QJsonObject{{"job_id", 31}}}}},
        {R"({"data":[{"job_id":31}],"status":501,"message":"gone"})",
         QJsonObject{{"status", 501}, {"message", "gone"}, {"data", QJsonArray()}}},
        // Items never kept are still checked: a bad one, or a cut body, makes no head.
        {R"({"status":200,"data":[{"job_id":31},{"a":tru}]})", std::nullopt},
        {R"({"status":200,"data":[{"job_id":31})", std::nullopt},
        {"[1]", std::nullopt},
        {"<html></html>", std::nullopt},
    };
    // A large answer's head is read off the main thread; the same head.
    QByteArray large = R"({"status":200,"message":"ok","data":{"job_id":31,"tasks":[)";
    // Each item adds a little over 520 bytes, so passing 307200 takes somewhat under 600 of them.
    // Their job ids start at 0 and run past 500, so a reader that took the last nested id for the
    // job would not return 31.
    for (int i = 0; large.size() < 300 * 1024; ++i)
        large += (i ? "," : "") + QByteArray(R"({"job_id":)") + QByteArray::number(i) + R"(,"note":")"
            + QByteArray(500, 'n') + "\"}";
    large += "]}}";
    const QByteArray largeBody = large;
    const std::optional<QJsonObject> largeHead = QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"job_id", 31}}}};
    const std::function<std::optional<QJsonObject>()> roads[] = {[this] { return upload(); },
                                                                 [this] { return uploadFromMain(); }};
    for (const auto &send : roads) {
        // The label is chosen by address because two std::function objects cannot be compared;
        // send has to stay a reference for that.
        SCOPED_TRACE(&send == &roads[0] ? "from a worker, waiting" : "from the main thread");
        for (const auto &c : cases) {
            sim.setReply("update_offline_data", {200, c.body});
            EXPECT_EQ(send(), c.expected) << c.body;
        }
        sim.setReply("update_offline_data", {200, largeBody});
        EXPECT_EQ(send(), largeHead) << "a large answer";
    }
}

TEST_F(OfflineDataUpload, SendsNothingWithoutAnAgentOrANetwork)
{
    // A missing profile or fleet id ends the upload without a word to the user, while a lost
    // connection is reported. The sign-in is restored before the network is cut, so that the
    // network is the one thing missing in the last try.
    Singleton::shared().fleetDetails.reset();
    EXPECT_FALSE(upload());
    signIn(std::nullopt);
    EXPECT_FALSE(upload()) << "an agent without a fleet id";
    EXPECT_TRUE(shown.isEmpty());

    signIn(4242);
    kit::Reachability::shared().force(false);
    EXPECT_FALSE(upload());
    EXPECT_EQ(shown, QStringList{"Unable to connect with the server. Check your internet connection and try again."});
    // Checked once at the end, this covers all three tries.
    EXPECT_TRUE(sim.requests().isEmpty());
}

