// The hand-over between a pickup and its delivery, related tasks, the invoice result and the
// stand-in's task board.
#include "StatusFixture.h"

#include "SimTaskBoard.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

namespace drovel::test {
namespace {

// Builds a group member from the delivery sample with its own id and route. Its status is put to 0
// last, so any status a test later finds there was set by the code under test.
TaskPtr member(qint64 jobId, qint64 routeValue = 0, std::optional<qint64> routed = 0)
{
    TaskPtr t = StatusFixture::task(QStringLiteral("delivery"), [&](QJsonObject &json) { json.insert("job_id", jobId); });
    t->routeValue = routeValue;
    t->isRouted = routed;
    t->jobStatus = 0;
    return t;
}

using HandOver = StatusFixture;

} // namespace

TEST_F(HandOver, AGroupOfTwoOpensTheOtherTaskAndALargerGroupOnlyTheOneAskedFor)
{
    // The delivery id names b, yet with a count of 2 the hand-over goes to a, the first task that
    // is not the pickup. The count comes before the id.
    TaskPtr pickup = member(1), a = member(2), b = member(3);
    pickup->related_job_count = 2;
    pickup->deliveryJobId = 3;
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup, a, b};
    select(pickup);
    model().goToDeliveryTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, a);

    pickup->related_job_count = 3;
    // The previous hand-over moved the selection to a, so the pickup has to be selected again
    // before each try.
    select(pickup);
    model().goToDeliveryTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, b);
    // The count runs over the whole test: one for each of the two hand-overs so far.
    EXPECT_EQ(screen->count("refreshAndMinimiseSheet"), 2);

    // No such task in the group: nothing happens.
    pickup->deliveryJobId = 99;
    select(pickup);
    model().goToDeliveryTask();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, pickup);
    // An id missing from the group is not looked up on the platform either.
    EXPECT_TRUE(sim.requests("view_task_via_id").isEmpty());
}

TEST_F(HandOver, WithoutAGroupTheOtherHalfComesFromThePlatform)
{
    TaskPtr pickup = select(task("pickup_delivery_pair"));
    // A count of 1 means there is no group to search, so the task has to be requested.
    pickup->related_job_count = 1;
    model().goToDeliveryTask();
    // The reply's work is queued for the main thread, so the wait drains that queue on each pass;
    // otherwise the selection might not change.
    ASSERT_TRUE(waitUntil([] { kit::Dispatch::drainMain(); return Singleton::shared().selectedTaskDetails->jobId == 61002; }));
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, 7);
}

TEST_F(HandOver, TheUnfinishedPickupMessageUsesTheAgentsWordForATask)
{
    // The details are copied, edited and put back as a whole, so whoever holds the earlier pointer
    // keeps unchanged values.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->callTaskAs = QStringLiteral("Job");
    Singleton::shared().fleetDetails = agent;
    model().confirmPickupIncomplete(5);
    EXPECT_EQ(screen->pickupMessage, QStringLiteral("Pickup not fully completed yet. Please complete pickup Job first."));

    // Under another locale the agent's own word is dropped and the plain "task" is used, even
    // though callTaskAs is still "Job".
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("fr"));
    model().confirmPickupIncomplete(5);
    EXPECT_EQ(screen->pickupMessage, QStringLiteral("Pickup not fully completed yet. Please complete pickup task first."));
}

TEST_F(HandOver, RelatedTasksOfARouteChangeTogether)
{
    // The first two share route 1 and the third is on route 2, so a change meant for one route
    // must leave the third at 0.
    TaskPtr selected = member(10, 1, 1), sameRoute = member(11, 1, 1), otherRoute = member(12, 2, 1);
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{selected, sameRoute, otherRoute};
    select(selected);
    model().updateRelatedTasks(7, false, 10);
    EXPECT_EQ(sameRoute->jobStatus, 7);
    EXPECT_EQ(otherRoute->jobStatus, 0);

    // A declined task reaches every related task (no job id matches -1).
    model().updateRelatedTasks(8, false, -1);
    EXPECT_EQ(otherRoute->jobStatus, 8);
    EXPECT_EQ(selected->jobStatus, 8);
}

TEST_F(HandOver, InvoiceResults)
{
    int asked = 0;
    // The loader only counts and never calls back, so each retry stays a single step with no
    // result to follow it.
    model().invoiceLoader = [&](bool, std::function<void(const StatusModel::InvoiceResult &)>) { ++asked; };
    model().onInvoiceResult(InvoiceResult::invoiceReady);
    model().onInvoiceResult(InvoiceResult::noInvoice);
    model().onInvoiceResult(InvoiceResult::pickupWithDelivery);
    model().onInvoiceResult(InvoiceResult::failed(QStringLiteral("No invoice today")));
    // These are totals over all four results: one presents the invoice, one closes the screen, and
    // the failure shows its own text.
    EXPECT_EQ(screen->count("presentInvoice"), 1);
    EXPECT_EQ(screen->count("closeDetailScreen"), 1);
    EXPECT_EQ(messages.last(), QStringLiteral("No invoice today"));

    // A payment not complete yet asks again a second later, and stops with the screen.
    model().onInvoiceResult(InvoiceResult::paymentPending);
    kit::Clock::advance(1.0);
    EXPECT_EQ(asked, 1);
    model().onInvoiceResult(InvoiceResult::paymentPending);
    // The delegate goes before the second is up, so the retry already scheduled must not reach the
    // loader and the count stays at 1.
    model().setDelegate(nullptr);
    kit::Clock::advance(1.0);
    EXPECT_EQ(asked, 1);
}

TEST(TaskBoardTest, StatusesMoveByThePlatformsRules)
{
    sim::TaskBoard board;
    board.addTask({{"job_id", 1}, {"job_status", 7}, {"job_type", 0}});
    // The id and status are strings here and numbers in the first task; the board has to read
    // both. The pickup_job_id ties this delivery to task 1.
    board.addTask({{"job_id", "2"}, {"job_status", "7"}, {"job_type", 1}, {"pickup_job_id", 1}});
    // Task 1 is still at 7, so its delivery may not start. Once the pickup is at 2, the same
    // change is accepted.
    EXPECT_EQ(board.apply(2, 1), sim::TaskBoard::Outcome::pickupUnfinished);
    EXPECT_EQ(board.unfinishedPickup(2), 1);
    EXPECT_EQ(board.apply(1, 2), sim::TaskBoard::Outcome::applied);
    // An offline change replayed with the same status and stamp is applied once.
    EXPECT_EQ(board.apply(2, 1, "2024-05-01 08:00:00", true), sim::TaskBoard::Outcome::applied);
    EXPECT_EQ(board.apply(2, 4, "2024-05-01 08:01:00", true), sim::TaskBoard::Outcome::applied);
    // The task has moved on to 4 by now, and the replay of the earlier change must not take it
    // back to 1.
    EXPECT_EQ(board.apply(2, 1, "2024-05-01 08:00:00", true), sim::TaskBoard::Outcome::unchanged);
    // Only the two applied changes are logged, not the refused start or the replay.
    EXPECT_EQ(board.log(2).size(), 2);
    EXPECT_EQ(board.apply(1, 3), sim::TaskBoard::Outcome::finished);
    EXPECT_EQ(board.status(1), 2);
    EXPECT_EQ(board.task(2)->value("job_status").toInt(), 4);
}

} // namespace drovel::test
