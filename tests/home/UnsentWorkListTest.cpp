// A task holding work not sent yet shows what the store holds, on every road that fills the home's
// list: the agent accepted it offline while a day page was on its way, and the page (the platform's
// story from before) lands.
#include "HomeFixture.h"

#include "store/DatabaseManager.h"

#include "net/NetworkingHelper.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"

namespace drovel::test {
namespace {

using UnsentWorkList = HomeFixture;

struct Road {
    const char *name;
    qint64 job; // the task the agent accepts, on the page the road brings
    std::function<void(HomeTasksCore &)> fill;
};

std::optional<qint64> listedStatus(qint64 jobId)
{
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &t : group)
            if (t && t->jobId == jobId)
                return t->jobStatus;
    return std::nullopt;
}

TEST_F(UnsentWorkList, ATaskWithUnsentWorkShowsTheStoresStatus)
{
    // Fifteen offers of the day (status 6), ten to a page.
    sim::GeneratedDay day;
    for (qint64 job = 100; job < 115; ++job)
        day.tasks.append(QJsonArray{taskJson(job, 1, 6)});
    serve(day);
    const QList<Road> roads{
        {"the first page", 101, [](HomeTasksCore &c) { c.loadTasks(Auxillary::todayDateString(), false); }},
        {"the next page", 112, [](HomeTasksCore &c) { c.loadNextPage(); }},
        {"after a pass that sent other work", 102, [](HomeTasksCore &c) {
             TaskPtr other = task(200, 1, 1);
             DatabaseManager::shared().saveTask(*other, 200, Auxillary::todayDateString(), 0);
             DatabaseManager::shared().saveUnsyncedTask(200, 1, QString(), QString(), QString(), QStringLiteral("Started"));
             c.loadTasks(Auxillary::todayDateString(), false);
         }},
        {"a push", 103, [](HomeTasksCore &c) { c.updateCurrentDayTaskList({}); }},
        {"the screen back with the host", 104, [](HomeTasksCore &c) { c.willAppear(); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        loadAndWait(today);
        kit::Clock::advance(1.0); // past the request timer
        sim.setFailure("view_tasks_for_date", sim::Failure::timeout);
        const int asked = int(dayRequests().size());
        road.fill(*core);
        // A push's reload waits for the pushes to pause.
        ASSERT_TRUE(waitUntil([&] {
            kit::Clock::advance(0.1);
            kit::Dispatch::drainMain();
            return dayRequests().size() > asked && sim.heldCount() == 1;
        }));

        // Accepted offline meanwhile: the store holds the change, the platform does not know it yet.
        TaskPtr accepted = task(road.job, 1, 7);
        UnsyncedTaskRecord change;
        change.job_id = road.job;
        change.job_status = 7;
        change.status = QStringLiteral("Accepted");
        ASSERT_TRUE(DatabaseManager::shared().saveOfflineStatusChange(*accepted, road.job, today, 0, change));

        sim.setFailure("view_tasks_for_date", std::nullopt);
        sim.answerHeldAsRoutes();
        ASSERT_TRUE(waitForReply());
        EXPECT_EQ(listedStatus(road.job), 7) << "the list tells the platform's earlier story";
        EXPECT_EQ(DatabaseManager::shared().fetchTask(road.job)->task->jobStatus, 7);

        DatabaseManager::shared().deleteAllUnsyncedTasks();
        DatabaseManager::shared().deleteAllTasks();
        kit::Clock::advance(1.0);
    }
}

} // namespace
} // namespace drovel::test
