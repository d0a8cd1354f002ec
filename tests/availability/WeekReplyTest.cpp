// The week reply's reading rules, and the stand-in's calendar: a save, a block and an unblock show
// on the next load, and tasks keep their slots busy.
#include "PlatformSim.h"

#include "availability/AvailabilityModel.h"
#include "model/AvailabilityDay.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// A numeric limit loses its fraction, so 10.9 gives 10, but a text has to be a whole number. A
// boolean is no limit here, although the capacity card reads true as 1.
TEST(WeekReply, LimitsAndRights)
{
    struct Case {
        QJsonValue limit;
        std::optional<qint64> read;
    };
    for (const Case &c : QList<Case>{{10, 10}, {"10", 10}, {10.9, 10}, {"10.5", std::nullopt}, {"ten", std::nullopt},
                                     {true, std::nullopt}, {QJsonValue(QJsonValue::Undefined), std::nullopt}}) {
        // The list holds an object and a bare number; only the object becomes a day, hence the
        // size of 1 below.
        QJsonObject data{{"days", QJsonArray{QJsonObject{}, 4}}};
        if (!c.limit.isUndefined())
            data.insert("availability_days_limit", c.limit);
        const auto week = AvailabilityWeekReply::read({{"data", data}});
        ASSERT_TRUE(week);
        EXPECT_EQ(week->dayLimit, c.read);
        EXPECT_EQ(week->days.size(), 1);
    }
    // Data that is not an object gives no reply at all, while days of the wrong type only give an
    // empty list and the rights are still read.
    EXPECT_FALSE(AvailabilityWeekReply::read({{"data", QJsonArray{}}}));
    const auto rights = AvailabilityWeekReply::read({{"data", QJsonObject{{"days", QJsonObject{}}, {"fleet_calendar__view_status", 0}}}});
    ASSERT_TRUE(rights);
    EXPECT_TRUE(rights->days.isEmpty());
    EXPECT_EQ(rights->viewStatus, 0);
    // A right that is not sent stays unset, which keeps it apart from 0, a right withdrawn.
    EXPECT_FALSE(rights->editStatus);
}

// Tests the simulator's calendar through the app's own reading and writing code. load() puts the
// reply's days into Singleton, where the model reads and edits them, and saveBody() takes its date
// from the first of them, so load() has to come first. A saved change is checked only after
// another load(), which shows that it came back from the platform.
class StandInCalendar : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // Fixes today as the date that load() asks for, so index 0 is today and index 1 tomorrow
        // on whatever day the tests run.
        kit::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC));
    }
    void TearDown() override { Singleton::shared().availabilityData.clear(); }
    QJsonObject post(const QString &path, const QJsonObject &parameters)
    {
        std::optional<QJsonObject> answer;
        QJsonObject all = parameters;
        all.insert("access_token", Singleton::shared().getAccessToken());
        NetworkingHelper::shared().sendRequest(path, all, QStringLiteral("POST"), [&](bool, const QJsonObject &reply) { answer = reply; });
        // The callback fills a local, so the wait comes before the return. Without an answer the
        // caller gets an empty object, whose status reads as 0 and fails its check.
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(QJsonObject());
    }
    void load()
    {
        const auto week = AvailabilityWeekReply::read(
            post("get_week_availablilty", {{"local_date_time", "2026-12-16 09:00:00"}, {"blank_array_check", 1}}));
        ASSERT_TRUE(week);
        Singleton::shared().availabilityData = week->days;
        limit = week->dayLimit;
    }
    // The save takes its lists as JSON text, not as arrays.
    static QString text(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson()); }
    QJsonObject saveBody(const QJsonArray &slots, const QJsonArray &copies, int blocked, int everyWeek = 0)
    {
        return {{"local_date_time", Singleton::shared().availabilityData[0]->dateTime},
                {"calendar_information_json", text(slots)},
                {"is_day_blocked", blocked},
                {"copy_to_date_json", text(copies)},
                {"every_week_status", everyWeek}};
    }

    sim::PlatformSim sim;
    AvailabilityModel model;
    std::optional<qint64> limit;
};

TEST_F(StandInCalendar, SavesBlocksAndUnblocksShowOnTheNextLoad)
{
    load();
    ASSERT_EQ(Singleton::shared().availabilityData.size(), 60);
    EXPECT_EQ(limit, 60);
    EXPECT_EQ(Singleton::shared().availabilityData[0]->slots.size(), 96);
    EXPECT_EQ(model.slotStatus(0, 0), 1) << "nights are unavailable";
    // Finds the first slot that a task holds. It stays -1 if there is none, and the assertion then
    // ends the test before it is used as an index.
    int busy = -1;
    for (int slot = 0; slot < 96 && busy < 0; ++slot)
        if (model.slotStatus(slot, 0) == 2)
            busy = slot;
    ASSERT_GE(busy, 0);

    // Slot 50 (never a task's) marked unavailable today and copied to tomorrow.
    model.setSlotStatus(50, 0, 4);
    const QJsonObject saved = post("set_day_availablilty", saveBody(model.calendarInformation({50}, 0), model.copyToDates({1}), 2));
    EXPECT_EQ(saved.value("status").toInt(), 200);
    load();
    EXPECT_EQ(model.slotStatus(50, 0), 1);
    EXPECT_EQ(model.slotStatus(50, 1), 1);

    // Blocking keeps the tasks' slots busy; so does unblocking.
    EXPECT_EQ(post("set_day_availablilty", saveBody({}, {}, 1)).value("status").toInt(), 200);
    load();
    EXPECT_TRUE(model.dayIsBlocked(0));
    EXPECT_EQ(model.slotStatus(52, 0), 1);
    EXPECT_EQ(model.slotStatus(busy, 0), 2);
    EXPECT_EQ(post("set_day_availablilty", saveBody({}, {}, 0)).value("status").toInt(), 200);
    load();
    EXPECT_FALSE(model.dayIsBlocked(0));
    // Slot 0 was unavailable as a night slot at first. Unblocking does not bring that back but
    // opens the slot, and only the task's slot keeps its status.
    EXPECT_EQ(model.slotStatus(0, 0), 0);
    EXPECT_EQ(model.slotStatus(busy, 0), 2);

    // Bodies that are not JSON texts of objects are refused.
    QJsonObject bad = saveBody({}, {}, 2);
    // First an array where text is expected, then text that parses but holds a number instead of
    // an object.
    bad.insert("calendar_information_json", QJsonArray{});
    EXPECT_EQ(post("set_day_availablilty", bad).value("status").toInt(), 400);
    bad.insert("calendar_information_json", "[1]");
    EXPECT_EQ(post("set_day_availablilty", bad).value("status").toInt(), 400);
}

} // namespace
} // namespace drovel::test
