// The create and edit request bodies built from the agent's points.
#include "create/CreateTaskModel.h"

#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {
namespace {

// The tests build points with fixed times and check the JSON that CreateTaskModel makes of them,
// with no server involved. The create body is put together from shared state: the points in
// Singleton, the agent, the token and the stored layout and team settings. The edit body comes
// from a single point, and its keys depend on the job type. The fixture fills the shared state in
// and clears the list and settings afterwards.
std::shared_ptr<CreateTaskModel> point(qint64 jobType, const QString &name)
{
    auto p = std::make_shared<CreateTaskModel>();
    p->jobType = jobType;
    p->name = name;
    p->startTime = QStringLiteral("2026-03-02 09:00:00");
    p->endTime = QStringLiteral("2026-03-02 10:00:00");
    return p;
}

class CreateTaskBodies : public testing::Test {
protected:
    void SetUp() override
    {
        SessionSecrets::setAccessToken(QStringLiteral("token-1"));
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetId = 77;
        Singleton::shared().fleetDetails = agent;
    }
    void TearDown() override
    {
        Singleton::shared().createTaskArray.clear();
        // Later tests count on these settings being absent, which the body reports as 0.
        kit::UserDefaults::standard().remove(keys::layoutType);
        kit::UserDefaults::standard().remove(keys::teamId);
    }
};

TEST_F(CreateTaskBodies, TheCreateBodyAlwaysHoldsItsNineKeys)
{
    struct Case {
        QList<qint64> types;
        int pickups, deliveries, appointments, hasPickup, hasDelivery;
    };
    // The flags say whether a list has entries, not how many: two pickups and a delivery still
    // give 1 and 1. Types 2 and 3 both land in appointments and leave both flags at 0.
    for (const Case &c : QList<Case>{{{}, 0, 0, 0, 0, 0},
                                     {{0, 0, 1}, 2, 1, 0, 1, 1},
                                     {{1}, 0, 1, 0, 0, 1},
                                     {{2, 3}, 0, 0, 2, 0, 0}}) {
        // A reference to the shared list, emptied each round so that points from the previous case
        // are not counted again.
        auto &points = Singleton::shared().createTaskArray;
        points.clear();
        int n = 0;
        for (qint64 type : c.types)
            points << point(type, QStringLiteral("P%1").arg(++n));
        const QJsonObject body = CreateTaskModel::createTasksParameters();
        // The number of keys stays at nine even with no points, as empty lists are sent and not
        // left out.
        EXPECT_EQ(body.size(), 9);
        EXPECT_EQ(body.value("access_token").toString(), "token-1");
        EXPECT_EQ(body.value("fleet_id").toInteger(), 77);
        EXPECT_EQ(body.value("pickups").toArray().size(), c.pickups);
        EXPECT_EQ(body.value("deliveries").toArray().size(), c.deliveries);
        EXPECT_EQ(body.value("appointments").toArray().size(), c.appointments);
        EXPECT_EQ(body.value("has_pickup").toInteger(), c.hasPickup);
        EXPECT_EQ(body.value("has_delivery").toInteger(), c.hasDelivery);
        // Absent settings count as 0.
        EXPECT_EQ(body.value("layout_type").toInteger(), 0);
        EXPECT_EQ(body.value("team_id").toInteger(), 0);
    }
    // Entries keep the points' order; appointments carry both times.
    auto &points = Singleton::shared().createTaskArray;
    points = {point(0, "first"), point(0, "second")};
    kit::UserDefaults::standard().setInteger(keys::layoutType, 1);
    kit::UserDefaults::standard().setInteger(keys::teamId, 12);
    QJsonObject body = CreateTaskModel::createTasksParameters();
    // Index 1 holds the second point added, so the order of the list carries over to the request.
    EXPECT_EQ(body.value("pickups").toArray()[1].toObject().value("name").toString(), "second");
    EXPECT_EQ(body.value("layout_type").toInteger(), 1);
    EXPECT_EQ(body.value("team_id").toInteger(), 12);
    const QJsonObject appointment = CreateTaskModel::appointmentParameters(*point(2, ""));
    // One key more than the nine pointParameters gives below, since an appointment has a start and
    // an end.
    EXPECT_EQ(appointment.size(), 10);
    EXPECT_EQ(appointment.value("end_time").toString(), "2026-03-02 10:00:00");
    EXPECT_FALSE(appointment.contains("time"));
    // Empty texts stay, as empty texts.
    const QJsonObject empty = CreateTaskModel::pointParameters(CreateTaskModel());
    EXPECT_EQ(empty.size(), 9);
    // A null QString becomes a JSON string, while a missing key reads as undefined, so this fails
    // if the key is dropped.
    EXPECT_EQ(empty.value("template_name"), QJsonValue(QString()));
}

TEST_F(CreateTaskBodies, EditKeysFollowThePlatformsJobType)
{
    CreateTaskModel delivery = *point(qint64(PlatformJobType::delivery), "Mia");
    QJsonObject p = delivery.editTaskParameters();
    // The same name field goes to customer_username for a delivery and to job_pickup_name for a
    // pickup.
    EXPECT_EQ(p.value("customer_username").toString(), "Mia");
    // A delivery has one time, and the point's start time fills it; the end time of 10:00 is not
    // used here.
    EXPECT_EQ(p.value("job_delivery_datetime").toString(), "2026-03-02 09:00:00");
    EXPECT_FALSE(p.contains("job_pickup_datetime"));
    EXPECT_EQ(p.value("has_pickup").toInteger(), 0);
    EXPECT_EQ(p.value("has_delivery").toInteger(), 1);

    CreateTaskModel pickup = *point(qint64(PlatformJobType::pickup), "Leo");
    p = pickup.editTaskParameters();
    EXPECT_EQ(p.value("job_pickup_name").toString(), "Leo");
    EXPECT_EQ(p.value("job_pickup_datetime").toString(), "2026-03-02 09:00:00");
    // The other kind's time must be absent, not merely empty.
    EXPECT_FALSE(p.contains("job_delivery_datetime"));
    EXPECT_EQ(p.value("has_pickup").toInteger(), 1);

    // Types 2 and 3 use both time keys: the start, 09:00, goes under the pickup key and the end,
    // 10:00, under the delivery key.
    for (qint64 visit : {2, 3}) {
        p = point(visit, "Ana")->editTaskParameters();
        EXPECT_EQ(p.value("job_pickup_datetime").toString(), "2026-03-02 09:00:00");
        EXPECT_EQ(p.value("job_delivery_datetime").toString(), "2026-03-02 10:00:00");
        // With flags of 0 or 1, a sum of 0 means that neither is set.
        EXPECT_EQ(p.value("has_pickup").toInteger() + p.value("has_delivery").toInteger(), 0);
    }
    // A type outside the known ones gives an empty body, without even the flags, and so does a
    // negative one.
    EXPECT_TRUE(point(7, "x")->editTaskParameters().isEmpty());
    EXPECT_TRUE(point(-1, "x")->editTaskParameters().isEmpty());
}

} // namespace
} // namespace drovel::test
