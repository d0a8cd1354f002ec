// The stand-in's create and edit paths, as the create screen and the point form send them.
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include "create/CreateTaskModel.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include "kit/core/Reachability.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Checks the simulated platform itself, without any screen: bodies built by CreateTaskModel go
// through the app's own NetworkingHelper to the local server, and the results are read back from
// its task board. SetUp provides the server address, token and agent that building and sending
// need. The send helper turns the callback into a plain return value, so a test reads as request,
// answer, board.
class CreateStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetId = 77;
        Singleton::shared().fleetDetails = agent;
        kit::Reachability::shared().force(true);
    }
    void TearDown() override
    {
        Singleton::shared().createTaskArray.clear();
        kit::Reachability::shared().force(std::nullopt);
    }
    // The reply's status, or 0 for no answer.
    QPair<bool, QJsonObject> send(const QString &path, const QJsonObject &body)
    {
        // The optional tells no answer yet apart from an answer that reports failure.
        std::optional<QPair<bool, QJsonObject>> answer;
        NetworkingHelper::shared().sendRequest(path, body, QStringLiteral("POST"),
                                               [&](bool ok, const QJsonObject &reply) { answer = qMakePair(ok, reply); });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // If the wait runs out, the test is marked failed and the caller gets false with an empty
        // object, so it can go on without a crash.
        return answer.value_or(qMakePair(false, QJsonObject()));
    }
    sim::PlatformSim sim;
};

TEST_F(CreateStandIn, CreatedPointsBecomeTasksOnTheBoard)
{
    auto pickup = std::make_shared<CreateTaskModel>();
    pickup->jobType = 0;
    pickup->name = QStringLiteral("Carlton Books");
    auto delivery = std::make_shared<CreateTaskModel>();
    delivery->jobType = 1;
    // The create body is built from this shared list, not from arguments.
    Singleton::shared().createTaskArray = {pickup, delivery};
    QJsonObject body = CreateTaskModel::createTasksParameters();
    auto [ok, reply] = send(QStringLiteral("fleet_create_multiple_tasks"), body);
    ASSERT_TRUE(ok) << QJsonDocument(reply).toJson().constData();
    const QJsonArray jobs = reply.value("data").toObject().value("job_ids").toArray();
    ASSERT_EQ(jobs.size(), 2);
    // The pickup's task is looked up by the first returned id, so this also checks that the reply
    // names it first.
    const std::optional<QJsonObject> made = sim.taskBoard().task(jobs[0].toInteger());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->value("customer_username").toString(), "Carlton Books");
    EXPECT_EQ(made->value("job_status").toInt(), 7);

    // Flags that disagree with the lists are refused.
    body.insert(QStringLiteral("has_delivery"), 0);
    EXPECT_FALSE(send(QStringLiteral("fleet_create_multiple_tasks"), body).first);
}

TEST_F(CreateStandIn, AnEditChangesTheTaskUnlessItIsFinished)
{
    sim.taskBoard().addTask({{"job_id", 55501}, {"job_status", 1}, {"job_type", 1}, {"customer_username", "Old"}});
    CreateTaskModel edit;
    // The keys of an edit are chosen by PlatformJobType, hence the enum and not a bare number.
    edit.jobType = qint64(PlatformJobType::delivery);
    edit.name = QStringLiteral("New name");
    QJsonObject body = edit.editTaskParameters();
    // The sender adds the task id and the token to the fields the model supplies.
    body.insert(QStringLiteral("job_id"), 55501);
    body.insert(QStringLiteral("access_token"), Singleton::shared().getAccessToken());
    ASSERT_TRUE(send(QStringLiteral("fleet/edit_task"), body).first);
    EXPECT_EQ(sim.taskBoard().task(55501)->value("customer_username").toString(), "New name");
    // An edit changes the name but leaves the status at 1.
    EXPECT_EQ(sim.taskBoard().task(55501)->value("job_status").toInt(), 1);

    // The same body is sent again with just the task's status changed, so the refusal can come
    // from nothing else.
    sim.taskBoard().setStatus(55501, 2);
    const auto [ok, reply] = send(QStringLiteral("fleet/edit_task"), body);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reply.value("status").toInt(), 201);
}

} // namespace
} // namespace drovel::test
