// The automatic status changes and what the status workflow and pushes tell the list.
#include "HomeFixture.h"

#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"

#include "kit/core/NotificationCenter.h"

#include <QGeoCoordinate>

namespace drovel::test {
namespace {

// Flinders Street station; every task below stands there, in range of 150 m.
const QGeoCoordinate kHere(-37.8183, 144.9671);

// Builds the fields of a task at kHere with an arrival range of 150. Entries of extra go in last
// and replace a default with the same key, so an extra "fields" would drop the whole set of
// optional fields, the range included.
QJsonObject inRange(const QJsonObject &extra = {})
{
    QJsonObject o{{"job_pickup_latitude", "-37.8183"}, {"job_pickup_longitude", "144.9671"},
                  {"job_latitude", "-37.8183"}, {"job_longitude", "144.9671"},
                  {"fields", QJsonObject{{"app_optional_fields", QJsonArray{
                      QJsonObject{{"label", "arrived"}, {"required", 0}, {"value", 1}},
                      QJsonObject{{"label", "auto_arrival_distance"}, {"required", 0}, {"value", 150}}}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The fix source is static, so it outlives a single test. It is set once the home fixture is up
// and cleared before that fixture goes down, which keeps one test's position from reaching the
// next.
class Triggers : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(kHere); });
    }
    void TearDown() override
    {
        AgentPosition::setCurrentFixSource({});
        HomeFixture::TearDown();
    }
    // Publishes a changed copy of the agent instead of editing the shared one, so whoever still
    // holds the old pointer goes on seeing the old value.
    void onDemand(bool on)
    {
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->onDemand = on ? 1 : 0;
        Singleton::shared().fleetDetails = agent;
    }
    // Goes through the default centre, so a test that posts also proves that the core is observing
    // that name.
    static void post(const QString &name, const QVariantMap &info = {})
    {
        kit::NotificationCenter::defaultCenter().post(name, info);
    }
};

} // namespace

TEST_F(Triggers, StartedTasksArriveOnceEach)
{
    // Tasks 1, 3 and 4 are started (status 1) and task 2 is accepted (status 7). Task 2 stands in
    // range as well, yet only 1 and 3 are expected to move to arrived (status 4).
    core->filteredTasksListArray = {{task(1, 0, 1, inRange()), task(2, 1, 7, inRange())}, {task(3, 1, 1, inRange())},
                                    {task(4, 1, 1)}};
    core->willAppear();
    // A second appearance must not register the observers again, or one post would run the walk
    // twice.
    core->willAppear();
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(notificationName::autoArrival), 1);
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(notificationName::pushOfMurmoCountUpdate), 1);
    // The posts below still have their effect, so leaving the screen must not remove these
    // observers.
    core->willDisappear();
    post(notificationName::autoArrival);
    post(notificationName::autoArrival);
    EXPECT_EQ(sent, (QList<SentStatus>{{1, 4}, {3, 4}})) << "task 4 has no range";
    EXPECT_EQ(Singleton::shared().arrayForArrived, (QList<int>{1, 3}));

    // A fix south of the equator is a fix: without it, nothing is in range.
    AgentPosition::setCurrentFixSource({});
    // Both lists are emptied so that the missing fix is the one thing left that can hold the
    // arrivals back. With 1 and 3 still in arrayForArrived, an empty result would prove nothing.
    Singleton::shared().arrayForArrived.clear();
    sent.clear();
    post(notificationName::autoArrival);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(Triggers, RideFirstStopsTheWalk)
{
    const QJsonObject ride{{"vertical", 1}};
    // Task 2 would arrive on its own, being started and in range. That nothing is sent shows the
    // walk ending at the ride in front of it.
    core->filteredTasksListArray = {{task(1, 1, 7, ride)}, {task(2, 1, 1, inRange())}};
    core->setForAutoArrival();
    EXPECT_TRUE(sent.isEmpty()) << "out of range, and nothing after it is looked at";

    // An accepted ride in range goes straight from 7 to 4, unlike the accepted task 2 of the test
    // above, which was no ride. The walk still ends there, so task 2 is not sent.
    core->filteredTasksListArray = {{task(1, 1, 7, inRange(ride))}, {task(2, 1, 1, inRange())}};
    core->setForAutoArrival();
    EXPECT_EQ(sent, (QList<SentStatus>{{1, 4}}));

    // The open ride screen of the selected task moves itself.
    sent.clear();
    // The selected task is the very object in the list. With its own screen on top, the arrival is
    // handed to that screen through the view and no status is sent from here.
    Singleton::shared().selectedTaskDetails = core->filteredTasksListArray.first().first();
    view.top = HomeTasksView::TopScreen::taxiRide;
    core->setForAutoArrival();
    EXPECT_EQ(view.count("rideSlide"), 1);
    view.top = HomeTasksView::TopScreen::taskCode;
    core->autoArriveTaxiTask(Singleton::shared().selectedTaskDetails);
    // With the detail screen on top the same walk asks that screen for the arrival. The count of
    // one also covers the taskCode step before it, which must not reach the detail screen either.
    view.top = HomeTasksView::TopScreen::taskDetail;
    core->setForAutoArrival();
    EXPECT_EQ(view.count("detailArrival"), 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(Triggers, OnDemandListCheck)
{
    onDemand(true);
    // With this field an assigned task (status 0) goes directly to started (status 1). Task 5
    // below lacks it and stays as it is.
    const QJsonObject startsAlone{
        {"fields", QJsonObject{{"app_optional_fields", QJsonArray{QJsonObject{{"label", "accept"}, {"value", 2}}}}}}};
    // Each row is a list and the statuses one check must send for it. Job ids differ between rows
    // because the core and the singleton live on through the loop, and an id remembered from one
    // row could silence another. In the "accepted" row both tasks could start, but just the first
    // one, 6, does.
    struct Case {
        const char *name;
        Groups groups;
        QList<SentStatus> expected;
    } cases[] = {
        {"accepted and a started one elsewhere", {{task(1, 1, 7)}, {task(2, 1, 1)}}, {}},
        {"assigned starting alone",
         {{task(3, 1, 2)}, {task(4, 1, 0, startsAlone)}},
         {{4, 1}}},
        {"assigned waiting for acceptance", {{task(5, 1, 0)}}, {}},
        {"accepted", {{task(6, 1, 7)}, {task(7, 1, 7)}}, {{6, 1}}},
        {"started in range arrives", {{task(8, 1, 1, inRange())}}, {{8, 4}}},
    };
    for (const Case &c : cases) {
        sent.clear();
        core->filteredTasksListArray = c.groups;
        core->checkAutoArrivalForList();
        EXPECT_EQ(sent, c.expected) << c.name;
    }
    // After two list loads, still once.
    sent.clear();
    // The list is still that of the last row, task 8 alone, whose arrival the loop has already
    // sent.
    core->checkAutoArrivalForList();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(Triggers, AcceptToStartAndArrivalNotices)
{
    Singleton::shared().selectedTaskDetails = task(9, 1, 7);
    // Task 10 is in status 4, and that alone keeps task 9 from starting: once the list is rebuilt
    // without it, the same notice sends 9 to status 1.
    core->filteredTasksListArray = {{task(9, 1, 7)}, {task(10, 1, 4)}};
    post(notificationName::acceptToStart);
    EXPECT_TRUE(sent.isEmpty()) << "another task is arrived";
    core->filteredTasksListArray = {{task(9, 1, 7)}};
    post(notificationName::acceptToStart);
    EXPECT_EQ(sent, (QList<SentStatus>{{9, 1}}));

    post(notificationName::updateHomeDataOnArrived, {{"jobStatus", 4}, {"jobId", 9}});
    EXPECT_EQ(core->filteredTasksListArray.first().first()->jobStatus, 4);
    // Neither notice may change the list: job 77 is not in it, and the status for job 9 comes as
    // text. The one check after both expects the 4 set before.
    post(notificationName::updateHomeDataOnArrived, {{"jobStatus", 2}, {"jobId", 77}});
    post(notificationName::updateHomeDataOnArrived, {{"jobStatus", "2"}, {"jobId", 9}});
    EXPECT_EQ(core->filteredTasksListArray.first().first()->jobStatus, 4);
}

TEST_F(Triggers, OffersPopupFollowsTheList)
{
    auto &net = NetworkingHelper::shared();
    // The offers live in the networking singleton, and the refresh passes them on to the view only
    // while the pop-up is open.
    net.newTaskListArray = {{task(1, 0, 6)}};
    core->refreshOpenNewTasksPopup();
    EXPECT_TRUE(view.calls.isEmpty()) << "no pop-up open";
    view.offersOpen = true;
    core->refreshOpenNewTasksPopup();
    EXPECT_EQ(jobIds(view.offers), QList<qint64>{1});
    // With no offers left the pop-up is closed, not shown empty.
    net.newTaskListArray.clear();
    core->refreshOpenNewTasksPopup();
    EXPECT_EQ(view.calls.last(), "offersClosed");
}

TEST_F(Triggers, PushStatusReachesTheSelectedTask)
{
    Singleton::shared().selectedTaskDetails = task(9, 1, 7);
    auto push = std::make_shared<NotificationDataObject>(QJsonObject());
    push->jobs = QList<QJsonObject>{{{"job_id", 9}, {"job_status", "2"}}};
    NetworkingHelper::shared().notificationArray = {push};
    core->applyPushStatusToSelectedTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 7) << "a status as text changes nothing";
    // The entry for job 8 comes first on purpose: its status 3 must be passed over, and the search
    // must go on to the entry whose id matches the selected task.
    push->jobs = QList<QJsonObject>{{{"job_id", 8}, {"job_status", 3}}, {{"job_id", 9}, {"job_status", 2}}};
    core->applyPushStatusToSelectedTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 2);
    // Numbers that are not whole, or past a 64-bit integer, name no job and no status.
    push->jobs = QList<QJsonObject>{{{"job_id", 9}, {"job_status", 1e30}},
                                    {{"job_id", 9}, {"job_status", 4.5}},
                                    {{"job_id", 9 + 18446744073709551616.0}, {"job_status", 3}}};
    // Cutting 4.5 down to a whole number would give status 4, so the 2 that remains shows that
    // such values are refused, not rounded.
    core->applyPushStatusToSelectedTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 2);
}

TEST_F(Triggers, BackFromTheCameraDoesNotReload)
{
    // The flag works once: the appearance that finds it set clears it, skips the reload and
    // returns false. The observers are registered all the same, as the count for jobResponse
    // shows.
    core->isCameraOpened = true;
    EXPECT_FALSE(core->willAppear());
    EXPECT_FALSE(core->isCameraOpened);
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(notificationName::jobResponse), 1);
    EXPECT_EQ(view.count("prepare"), 0);
}

} // namespace drovel::test
