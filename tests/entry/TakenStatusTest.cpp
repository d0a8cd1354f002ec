// A status the platform took from outside the task's detail reaches the task's stored copy and the
// day's list in memory, with the screen that asked open or gone, so neither the list nor a restart
// (offline too) shows the task as it was; a refused change leaves the copies as they were.
#include "HostFixture.h"

#include "SimTaskBoard.h"
#include "support/HeldReply.h"
#include "support/TestEnvironment.h"

#include "lists/AvailableTasksVC.h"
#include "lists/NewTasksController.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>

using namespace drovel;

namespace {

class TakenStatus : public test::HostTest {
public:
    DrovelInitiate &entry() { return host; }

protected:
    void SetUp() override
    {
        HostTest::SetUp();
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{});
        window->makeKeyAndVisible();
    }

public:
    // The job at the status on the platform, with a stored copy of it and one in the day's list.
    void prepare(qint64 job, qint64 status)
    {
        sim.taskBoard().setStatus(job, int(status));
        const TasksAssignedToDate task(QJsonObject{{"job_id", job}, {"job_status", status}, {"job_type", 1}});
        ASSERT_TRUE(DatabaseManager::shared().saveTask(task, job, Auxillary::todayDateString(), 1));
        NetworkingHelper::shared().dayTasksListArray = {{std::make_shared<TasksAssignedToDate>(task)}};
    }

protected:
    static std::optional<qint64> listedStatus(qint64 job)
    {
        for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
            for (const TaskPtr &task : group)
                if (task && task->jobId == job)
                    return task->jobStatus;
        return std::nullopt;
    }
    static std::optional<qint64> storedStatus(qint64 job)
    {
        const auto stored = DatabaseManager::shared().fetchTask(job);
        return stored && stored->task ? stored->task->jobStatus : std::nullopt;
    }
    void settle()
    {
        ASSERT_TRUE(test::waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
    }
    kit::NavigationController *stack() const
    {
        return qobject_cast<kit::NavigationController *>(window->rootViewController());
    }

public:
    // The offers pop-up with one offer of the job, shown; closed while its answer is held.
    void acceptOfferThenClose(qint64 job)
    {
        const QJsonObject offer{{"job_id", job}, {"job_type", 0}, {"job_status", 6}, {"accept_button", 1}, {"vertical", 0},
                                {"job_pickup_datetime", "2026-12-14 09:00:00"}};
        sim.setReply(QStringLiteral("get_new_tasks"),
                     sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"new_tasks", QJsonArray{QJsonArray{offer}}}}}}));
        QPointer<NewTasksController> popup = dynamic_cast<NewTasksController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("NewTasksController")));
        ASSERT_TRUE(popup);
        stack()->present(popup, false);
        ASSERT_TRUE(test::waitUntil([&] {
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.1);
            return popup && !popup->newTaskListArray().isEmpty();
        }));
        ASSERT_TRUE(test::closeWhileHeld(
            sim, QStringLiteral("change_job_status"), [&] { popup->acceptAction(0); },
            [&] {
                popup->dismissAction();
                kit::Clock::advance(1);
                kit::Dispatch::drainMain();
            },
            popup.data()));
        sim.answerHeldAsRoutes();
    }
    // The pool's first entry under its sort, accepted from its list; gives its job.
    qint64 acceptFromPool(qint64 before)
    {
        auto *screen = qobject_cast<AvailableTasksVC *>(
            kit::Storyboard(AvailableTasksVC::storyboardName).instantiateViewController(AvailableTasksVC::identifier));
        const auto asked = sim.requests("get_freelancer_jobs").size();
        stack()->pushViewController(screen, false);
        EXPECT_TRUE(test::waitUntil([&] { return sim.requests("get_freelancer_jobs").size() > asked; }));
        settle();
        const qint64 job = screen->allAvailableTasksAfterSorting.value(0).value(0)
            ? screen->allAvailableTasksAfterSorting.first().first()->jobId.value_or(0)
            : 0;
        EXPECT_GT(job, 0);
        prepare(job, before);
        screen->acceptActionWithTap(0);
        return job;
    }
};

} // namespace

TEST_F(TakenStatus, ReachesTheStoredCopyAndTheListOnEveryRoadWhateverTheScreenDoes)
{
    struct Road {
        const char *name;
        qint64 statusBefore;
        qint64 taken;
        // Stores the job's copy at statusBefore, sends the change and gives the job.
        std::function<qint64(TakenStatus &, qint64 before)> send;
    };
    const Road roads[] = {
        {"the host's change", 0, 7,
         [](TakenStatus &t, qint64 before) {
             t.prepare(71, before);
             t.entry().changeJobStatus(7, QString(), QStringLiteral("71"), {});
             return qint64(71);
         }},
        {"a push's action", 6, 8,
         [](TakenStatus &t, qint64 before) {
             t.prepare(72, before);
             t.entry().backgroundNotificationTapped(QStringLiteral("Decline"), QJsonObject{{"flag", 2}, {"job_id", 72}});
             return qint64(72);
         }},
        {"the offers pop-up, closed before the answer", 6, 7,
         [](TakenStatus &t, qint64 before) {
             t.prepare(73, before);
             t.acceptOfferThenClose(73);
             return qint64(73);
         }},
        {"the pool", 0, 7, [](TakenStatus &t, qint64 before) { return t.acceptFromPool(before); }},
    };
    for (const bool accepted : {true, false}) {
        for (const Road &road : roads) {
            SCOPED_TRACE(testing::Message() << road.name << (accepted ? ", accepted" : ", refused"));
            if (accepted)
                sim.clearReply(QStringLiteral("change_job_status"));
            else
                reply(QStringLiteral("change_job_status"), {{"status", 201}, {"message", "Refused"}, {"data", QJsonObject()}});
            const auto sent = sim.requests("change_job_status").size();
            const qint64 job = road.send(*this, road.statusBefore);
            ASSERT_TRUE(test::waitUntil([&] { return sim.requests("change_job_status").size() > sent; }));
            settle();
            EXPECT_EQ(storedStatus(job), accepted ? road.taken : road.statusBefore);
            EXPECT_EQ(listedStatus(job), accepted ? road.taken : road.statusBefore) << "the day's list in memory";
            // Whatever is left on the screen stack goes before the next road.
            stack()->dismiss(false);
            stack()->popToRootViewController(false);
            kit::Dispatch::drainMain();
        }
    }
}
