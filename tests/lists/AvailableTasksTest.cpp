/*
 * Exercises the list of offers an agent can accept or decline, from the request for the day's jobs
 * to the cards on screen. Each test opens the screen on a navigation stack, lets the simulated
 * platform answer, and then compares three things: the parameters sent, the offers left in the
 * lists and the messages shown. An offer is a group of tasks shown as one table section, and
 * actions name it by its index in the sorted list. Sort flags, the position source and canned
 * replies must be in place before the screen opens if they are to affect its first load. Replies
 * cross threads, so each action is followed by a wait that settles the queue and the kit clock.
 */
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "lists/AvailableTasksVC.h"
#include "lists/FilterViewController.h"
#include "lists/NewTaskCell.h"

#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/AgentPosition.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"
#include "state/FleetInfoDetails.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// Reduces each offer to the id of its first task, so order and content can be compared in one
// line. An empty offer gives 0 and a first task without an id gives -1, which keeps the two cases
// apart in a failure.
QList<qint64> firstIds(const QList<AvailableTasksVC::Offer> &offers)
{
    QList<qint64> ids;
    for (const auto &offer : offers)
        ids << (offer.isEmpty() ? 0 : offer.first()->jobId.value_or(-1));
    return ids;
}

class PoolList : public test::ServiceSimTest {
protected:
    // The base class sets up first, then the agent signs in and the shared state is pointed at
    // this fixture's window and message list. The fixed date makes the requested job_date
    // predictable. A plain controller sits at the bottom of the stack, so that popping the list
    // leaves something beneath it.
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        test::signInAgent();
        Singleton::shared().appWindow = &window;
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE type) { messages << qMakePair(m, type); });
        NetworkingHelper::shared().currentDate = QStringLiteral("2024-05-03");
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The position source is shared by the whole process, so it is put back to "no position"
        // to keep one test's location out of the next.
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(); });
        ServiceSimTest::TearDown();
    }

    // The screen as the side menu pushes it, with its first reply handled.
    AvailableTasksVC *openList()
    {
        auto *screen = qobject_cast<AvailableTasksVC *>(
            kit::Storyboard(AvailableTasksVC::storyboardName).instantiateViewController(AvailableTasksVC::identifier));
        EXPECT_TRUE(screen);
        // Counted before the push because a test may open the list more than once; waiting for any
        // request at all would then be satisfied by an old one.
        const auto before = sim.requests("get_freelancer_jobs").size();
        stack->pushViewController(screen, false);
        EXPECT_TRUE(waitUntil([&] { return sim.requests("get_freelancer_jobs").size() > before; }));
        settle();
        return screen;
    }
    // Waits until no request is running, then drains the main queue so the reply handlers run.
    // Advancing the clock by 0.5 fires timers due within that time, and the second drain runs
    // whatever those timers queued.
    void settle()
    {
        // Replies cross from the URL session's thread; let each land before looking.
        EXPECT_TRUE(waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(0.5);
        kit::Dispatch::drainMain();
    }
    // The count is the total sent to the path since the simulator started, not the number of new
    // ones, so a caller with earlier requests passes the old count plus one. The result says only
    // whether the request was sent in time; settling happens either way.
    bool waitForReply(const QString &path, qsizetype count)
    {
        const bool sent = waitUntil([&] { return sim.requests(path).size() >= count; });
        settle();
        return sent;
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
    QList<QPair<QString, ERROR_TYPE>> messages;
};

TEST_F(PoolList, ShowsTheFirstPickupAndDeliveryOfEachEntry)
{
    AvailableTasksVC *screen = openList();
    EXPECT_EQ(lastParameters("get_freelancer_jobs").value("job_date"), "2024-05-03") << "the day as it is";
    ASSERT_EQ(screen->allAvailableTasksAfterSorting.size(), 3);
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81001, 81011, 81021}));
    EXPECT_EQ(screen->allAvailableTasksAfterSorting[0].size(), 2) << "pickup then delivery";
    EXPECT_EQ(screen->allAvailableTasksAfterSorting[1].size(), 1) << "only the first of two pickups";
    // The section is the offer's index and the rows are its tasks: a pickup and a delivery here.
    EXPECT_EQ(screen->numberOfRows(*screen->allAvailabaleTasksTable, 0), 2);
    // Section 2 is the last of three and gets the full footer; those before it get almost none.
    EXPECT_EQ(screen->heightForFooter(*screen->allAvailabaleTasksTable, 2), 30);
    EXPECT_LT(screen->heightForFooter(*screen->allAvailabaleTasksTable, 1), 1);
    EXPECT_TRUE(screen->noTaskLabel->isHidden());
}

// Accept and decline remove the offer that was tapped, by identity, wherever the sort put it;
// the platform then leaves it out of the pool.
TEST_F(PoolList, AcceptAndDeclineRemoveTheTappedOfferUnderTheSort)
{
    // The first flag sorts by time and the second by distance. They are set before opening so that
    // the first reply is already sorted, which moves 81011 ahead of 81001.
    Singleton::shared().sortingTypeValuesAfterApplied = {true, false};
    AvailableTasksVC *screen = openList();
    ASSERT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011, 81001, 81021})) << "by time";

    // Index 1 is 81001 in the sorted list but 81011 in the order the platform sent, so the job_id
    // in the request shows which list the tap was resolved against.
    screen->acceptActionWithTap(1);
    ASSERT_TRUE(waitForReply("change_job_status", 1));
    const QJsonObject accept = lastParameters("change_job_status");
    EXPECT_EQ(accept.value("job_id").toInteger(), 81001);
    EXPECT_EQ(accept.value("job_status").toInteger(), 7);
    EXPECT_EQ(accept.value("freelancer_task").toInteger(), 1);
    EXPECT_EQ(accept.value("lat"), "") << "batteryUsage is not 3";
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011, 81021}));
    // The unsorted list has to lose the offer as well, so that both lists hold the same offers.
    EXPECT_EQ(firstIds(screen->allAvailableTasksBeforeSorting), (QList<qint64>{81011, 81021}));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().second, ERROR_TYPE::success);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());

    // With 81001 gone the later offer moves up, so the same index 1 now means 81021.
    screen->declineActionWithSender(1);
    ASSERT_TRUE(waitForReply("decline_freelancer_job", 1));
    EXPECT_EQ(lastParameters("decline_freelancer_job").value("pickup_delivery_relationship"), "pool-81021");
    EXPECT_EQ(sim.taskBoard().status(81021), 8);
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011}));

    screen->reloadTheData();
    // Opening the screen sent the first request, so the reload is the second.
    ASSERT_TRUE(waitForReply("get_freelancer_jobs", 2));
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011})) << "taken offers leave the pool";
}

// A refused session on any of the pool's paths runs the session-expired alert, never the success
// banner, and the list keeps its offers for accept and decline.
// A lost session ends as the reply lands (the agent signs in again for the next row); the alert
// tells the agent.
TEST_F(PoolList, RefusedSessionRunsTheSessionExpiredAlert)
{
    for (const QString path : {"change_job_status", "decline_freelancer_job", "get_freelancer_jobs"}) {
        SCOPED_TRACE(path.toStdString());
        // A refused accept or decline ends the session, so each round signs in again and restores
        // the token and the date before it opens the list.
        test::signInAgent();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        NetworkingHelper::shared().currentDate = QStringLiteral("2024-05-03");
        AvailableTasksVC *screen = openList();
        ASSERT_EQ(screen->allAvailableTasksAfterSorting.size(), 3);
        messages.clear();
        // Set only after the list has loaded: otherwise the opening request would be refused too
        // in the get_freelancer_jobs round, and there would be no three offers to start from.
        sim.setReply(path, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}, {"data", QJsonObject()}}));
        const auto before = sim.requests(path).size();
        if (path == "change_job_status")
            screen->acceptActionWithTap(0);
        else if (path == "decline_freelancer_job")
            screen->declineActionWithSender(0);
        else
            screen->reloadTheData();
        ASSERT_TRUE(waitForReply(path, before + 1));
        auto *alert = kit::AlertController::presentedAlert(&window);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Session expired");
        // The token and the kept offers are checked for accept and decline only; the reload round
        // checks the alert and the absence of a success message.
        if (path != "get_freelancer_jobs")
            EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
        for (const auto &m : messages)
            EXPECT_NE(m.second, ERROR_TYPE::success);
        if (path != "get_freelancer_jobs")
            EXPECT_EQ(screen->allAvailableTasksAfterSorting.size(), 3);
        // The alert, the canned reply and the screen are all removed, so the next path starts from
        // the same stack and gets normal answers.
        alert->dismiss(false);
        settle();
        sim.clearReply(path);
        stack->popViewController(false);
        settle();
    }
}

TEST_F(PoolList, PushesRemoveTakenOffersUnderTheSort)
{
    Singleton::shared().sortingTypeValuesAfterApplied = {false, true};
    // Sorting by distance needs a position, so the source is set before the screen opens.
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4731, -2.5913)); });
    AvailableTasksVC *screen = openList();
    ASSERT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011, 81001, 81021})) << "by distance";
    // 81002 is the delivery in the offer that starts with 81001, so the match has to look at every
    // task of an offer and not just its first.
    screen->removeTaskFromList({81002, 999});
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011, 81021}))
        << "a delivery's id removes its whole offer; an unknown id nothing";

    const auto before = sim.requests("get_freelancer_jobs").size();
    static_cast<AvailableTasksScreen *>(screen)->getFreelancerJobs(false);
    EXPECT_TRUE(waitForReply("get_freelancer_jobs", before + 1));
    // The removal changed only the screen's lists; the simulated platform still has the offer, so
    // loading again brings back all three.
    EXPECT_EQ(screen->allAvailableTasksAfterSorting.size(), 3);
}

TEST_F(PoolList, AcceptSendsThePositionSouthOfTheEquator)
{
    // With this setting at 3 the accept request carries the agent's position; in the earlier
    // accept test, without it, the latitude is sent as an empty string.
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 3);
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(-33.8688, 151.2093)); });
    AvailableTasksVC *screen = openList();
    screen->acceptActionWithTap(0);
    ASSERT_TRUE(waitForReply("change_job_status", 1));
    // The values travel as text, and both the minus sign and the four decimals must survive the
    // conversion.
    EXPECT_EQ(lastParameters("change_job_status").value("lat"), "-33.8688");
    EXPECT_EQ(lastParameters("change_job_status").value("lng"), "151.2093");
}

TEST_F(PoolList, LateRepliesAfterCloseDoNothing)
{
    // A QPointer turns null when the screen is destroyed, which lets the test wait for the real
    // deletion and not merely for the pop.
    QPointer<AvailableTasksVC> screen = openList();
    screen->acceptActionWithTap(0);
    stack->popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
    // Cleared after the screen is gone, so anything found later must come from the late reply.
    messages.clear();
    ASSERT_TRUE(waitForReply("change_job_status", 1));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay still goes";
}

TEST_F(PoolList, EmptyStatesFollowTheSortFlags)
{
    sim.setReply("get_freelancer_jobs",
                 sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"freelancer_tasks", QJsonArray()}}}}));
    AvailableTasksVC *screen = openList();
    EXPECT_EQ(screen->emptyStateImageName(), "sun");
    EXPECT_EQ(screen->noTaskLabel->property("plainText").toString(), "All clear\nLooks like you have no task(s) for today");
    EXPECT_FALSE(screen->noTaskLabel->isHidden());

    // The list is still empty and nothing is requested again; the active sort flag alone turns "no
    // tasks today" into "no results".
    Singleton::shared().sortingTypeValuesAfterApplied = {true, false};
    screen->applySorting();
    EXPECT_EQ(screen->emptyStateImageName(), "sadFace");
    // The text is a title, a line break and a detail; the detail is empty here, so the break ends
    // the string.
    EXPECT_EQ(screen->noTaskLabel->property("plainText").toString(), "No Results Found\n");
}

TEST_F(PoolList, CardTexts)
{
    FleetInfoDetails fleet{QJsonObject()};
    fleet.distanceIn = QStringLiteral("KM");
    const QGeoCoordinate here(51.4545, -2.5879);
    // The count includes the task on the card itself, so 3 jobs read as "2 more".
    TasksAssignedToDate delivery(QJsonObject{{"job_type", 1}, {"job_count", 3}});
    // A point 12,347 metres due north is 12.347 km, shown as 12.35; divided by 1.609344 it is
    // about 7.672 miles, shown as 7.67.
    const QGeoCoordinate there = here.atDistanceAndAzimuth(12347, 0);
    // Eight decimals keep the rounding of the coordinates far below the 10 metres that would
    // change the second decimal of the distance.
    delivery.jobLatitude = QString::number(there.latitude(), 'f', 8);
    delivery.jobLongitude = QString::number(there.longitude(), 'f', 8);
    EXPECT_EQ(AvailableTasksVC::distanceText(delivery, &fleet, here), " 12.35 KM Away");
    EXPECT_EQ(AvailableTasksVC::moreJobsText(delivery), "2 more delivery");
    fleet.distanceIn = QStringLiteral("MILES");
    EXPECT_EQ(AvailableTasksVC::distanceText(delivery, &fleet, here), " 7.67 Miles Away");
    EXPECT_EQ(AvailableTasksVC::distanceText(delivery, &fleet, std::nullopt), "");
    // Coordinates of 0, 0 count as having no location, so no distance is shown; without a
    // job_count there is no text about more jobs either.
    TasksAssignedToDate atZero(QJsonObject{{"job_type", 0}, {"job_pickup_latitude", "0"}, {"job_pickup_longitude", "0"}});
    EXPECT_EQ(AvailableTasksVC::distanceText(atZero, &fleet, here), "");
    EXPECT_EQ(AvailableTasksVC::moreJobsText(atZero), "");
}

// Each row is an offer card filled by the list: the controls only on an offer's last card, titled
// by its accept_button, wired to the list by the offer's index; details in the task-view layout.
TEST_F(PoolList, RowsAreOfferCardsWiredToTheList)
{
    // Signing in again returns the agent's details, which are changed before the list opens so
    // that the cards are filled with this layout and unit from the start.
    const auto agent = test::signInAgent();
    agent->taskView = 1;
    agent->distanceIn = QStringLiteral("KM");
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4500, -2.5950)); });
    AvailableTasksVC *screen = openList();
    // Asks the table for the cell each time, as the cards may be replaced when the list changes.
    const auto card = [&](int section, int row) {
        return qobject_cast<NewTaskCell *>(screen->allAvailabaleTasksTable->cellForRow({section, row}));
    };
    NewTaskCell *pickup = card(0, 0);
    NewTaskCell *delivery = card(0, 1);
    NewTaskCell *alone = card(1, 0);
    NewTaskCell *lastOffer = card(2, 0);
    ASSERT_TRUE(pickup && delivery && alone && lastOffer);

    // isVisibleTo() asks whether the control would show if its card did, so the answer does not
    // depend on the window or on the scroll position.
    EXPECT_FALSE(pickup->accept->isVisibleTo(pickup));
    EXPECT_FALSE(pickup->declineButton->isVisibleTo(pickup));
    EXPECT_TRUE(pickup->patternLine->isVisibleTo(pickup)) << "the dot's connector stays in the task-view layout";
    EXPECT_EQ(pickup->moreJobLabel->text(), "1 more pickup");
    EXPECT_TRUE(pickup->distanceFromCurrentLoc->text().endsWith(" KM Away")) << pickup->distanceFromCurrentLoc->text().toStdString();
    EXPECT_EQ(pickup->topRadius(), 0) << "no corner masks";

    ASSERT_TRUE(delivery->timerButton);
    EXPECT_EQ(delivery->timerButton->titleLabel->text(), "Accept");
    // The button sits on the delivery card, yet it carries the id of the pickup, because accepting
    // acts on the offer as a whole.
    EXPECT_EQ(delivery->timerButton->jobId, "81001") << "the offer's first task";
    EXPECT_TRUE(delivery->timerButton->timerLabel->isCounting());
    EXPECT_EQ(delivery->declineButton->text(), "Decline");
    EXPECT_TRUE(delivery->declineButton->isVisibleTo(delivery));
    EXPECT_TRUE(delivery->bottomLineView->isVisibleTo(delivery)) << "pool cards only";
    EXPECT_EQ(delivery->delegate, nullptr);

    // This offer has a single task, so its only card is also its last and carries the controls.
    // With no decline button beside it, the accept button is centred.
    ASSERT_TRUE(alone->timerButton);
    EXPECT_EQ(alone->timerButton->titleLabel->text(), "Acknowledge") << "no accept_button";
    EXPECT_FALSE(alone->timerButton->timerLabel->isCounting()) << "no time limit";
    EXPECT_FALSE(alone->declineButton->isVisibleTo(alone));
    EXPECT_EQ(alone->acceptPlacement(), NewTaskCell::AcceptPlacement::centred);
    EXPECT_TRUE(alone->metadataLabel->isVisibleTo(alone));
    EXPECT_GT(screen->heightForRow(*screen->allAvailabaleTasksTable, {0, 1}),
              screen->heightForRow(*screen->allAvailabaleTasksTable, {0, 0}) + NewTaskCell::bottomConstant / 2)
        << "the last card has room for its controls";

    // Clicks the real button to check the wiring from card to list: the third card's button must
    // decline offer 2, which is 81021.
    lastOffer->declineButton->click();
    ASSERT_TRUE(waitForReply("decline_freelancer_job", 1));
    EXPECT_EQ(lastParameters("decline_freelancer_job").value("pickup_delivery_relationship"), "pool-81021");
    // Fetched anew after the decline, since the pointers taken before the list changed may no
    // longer be the cells on screen.
    NewTaskCell *first = card(0, 1);
    ASSERT_TRUE(first);
    QTest::mouseClick(first->accept, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitForReply("change_job_status", 1));
    EXPECT_EQ(lastParameters("change_job_status").value("job_id").toInteger(), 81001);
    // The accept took 81001 and the decline took 81021, which leaves only the middle offer.
    EXPECT_EQ(firstIds(screen->allAvailableTasksAfterSorting), (QList<qint64>{81011}));
}

TEST_F(PoolList, FilterButtonOpensThePoolSheet)
{
    AvailableTasksVC *screen = openList();
    screen->filterAction();
    auto *sheet = qobject_cast<FilterViewController *>(window.topViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isFromAvailableTask);
    EXPECT_TRUE(sheet->sortingSelected);
    // The sheet holds the list that opened it, which is how applying the filter can reach that
    // screen.
    EXPECT_EQ(sheet->filterForAvailableTask, screen);
    // Row 1 matches the flag at index 1, the sort by distance.
    sheet->didSelectRow(*sheet->filterTable, {0, 1});
    sheet->applyAction();
    settle();
    // value(1) gives false when the flags have no second entry, so an unapplied choice fails the
    // check and does not read past the end.
    EXPECT_EQ(Singleton::shared().sortingTypeValuesAfterApplied.value(1), true);
}

} // namespace
