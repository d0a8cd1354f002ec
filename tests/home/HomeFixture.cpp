/*
 * Gives each home test a running simulator, a signed-in agent held in process-wide singletons, and
 * a core that reports to a recording view. Status sends and banner texts are diverted into the
 * fixture's own lists. A test serves a day, starts a load through the core and waits until the
 * view's hideIndicator count goes up, which is the sign that a reply was handled. The singletons
 * outlive each test, so teardown drops the core first, gives back the hooks and stops the
 * simulator last.
 */
#include "HomeFixture.h"

#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"

#include "state/JobStatusSender.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Dispatch.h"

namespace drovel::test {

void HomeFixture::SetUp()
{
    // A failed assert leaves SetUp at once; googletest then skips the test body but still runs
    // TearDown, where the core may still be null.
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->userId = 300;
    agent->pagination_default_limit = 10;
    agent->isDefaultSorted = true;
    Singleton::shared().fleetDetails = agent;
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    // The lambda captures the fixture, so TearDown has to replace it before the fixture is
    // destroyed. A null task fails the expectation without being dereferenced, and the send is
    // recorded even after a mismatch.
    JobStatusSender::install([this](const QString &token, qint64 jobId, qint64 status, const QString &reason,
                                    const TaskPtr &t) {
        EXPECT_EQ(token, sim::PlatformSim::defaultAccessToken);
        EXPECT_TRUE(reason.isEmpty());
        EXPECT_TRUE(t && t->jobId == jobId);
        sent << SentStatus{jobId, status};
    });
    today = Auxillary::todayDateString();
    core = std::make_unique<HomeTasksCore>(view, false);
}

void HomeFixture::TearDown()
{
    core.reset();
    JobStatusSender::install({});
    // A sync can still be running after the core is gone, so it gets time to end while the
    // simulator can still answer.
    waitUntil([] { return !OfflineDataModel::isSyncRunning(); });
    Singleton::setMessagePresenter(&MessageBanner::show);
    sim.stop();
}

QJsonObject HomeFixture::taskJson(qint64 jobId, int jobType, int status, const QString &pickup, const QJsonObject &extra)
{
    QJsonObject o{{"job_id", jobId}, {"job_type", jobType}, {"job_status", status}, {"job_pickup_datetime", pickup},
                  {"job_time", pickup}, {"job_latitude", "-37.8136"}, {"job_longitude", "144.9631"}};
    // Extra keys go in last and insert replaces an existing key, so extra can override a default:
    // {"job_time", x} wins over the pickup time.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

TaskPtr HomeFixture::task(qint64 jobId, int jobType, int status, const QJsonObject &extra)
{
    return TasksAssignedToDate::initWithJSON(taskJson(jobId, jobType, status, QStringLiteral("2026-03-02 09:00:00"), extra));
}

QJsonArray HomeFixture::singles(qint64 first, int count)
{
    QJsonArray groups;
    // One group per task. Hours run from 08 to 17 and wrap: i = 9 gives 17:00, i = 10 gives 08:00
    // again.
    for (int i = 0; i < count; ++i)
        groups.append(QJsonArray{taskJson(first + i, 1, 7, QStringLiteral("2026-03-02 %1:00:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')))});
    return groups;
}

void HomeFixture::serve(const sim::GeneratedDay &day)
{
    // The route keeps its own copy of the day, so the caller's object may go away.
    sim.addRoute(sim::dayTasksRoute([day](const QString &, const QString &) { return day; }));
}

void HomeFixture::loadAndWait(const QString &day)
{
    core->currentPage = 0;
    core->loadTasks(day, false);
    // A fatal assert in a helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(waitForReply());
}

bool HomeFixture::waitForReply()
{
    // Counted on entry, so replies handled earlier don't satisfy the wait: with 2 on entry it
    // waits for a third.
    const int replies = view.count(QStringLiteral("hideIndicator"));
    const bool answered = waitUntil([&] { return view.count(QStringLiteral("hideIndicator")) > replies; });
    // Main-queue work is drained first because it may itself queue store writes, which the next
    // line then waits for.
    kit::Dispatch::drainMain();
    DatabaseManager::shared().waitForQueuedWrites();
    return answered;
}

bool HomeFixture::waitForRequests(int count)
{
    return waitUntil([&] { return dayRequests().size() >= count; });
}

QList<sim::RecordedRequest> HomeFixture::dayRequests() const { return sim.requests(QStringLiteral("view_tasks_for_date")); }

QList<QPair<qint64, qint64>> HomeFixture::cached(const QString &day) const
{
    QList<QPair<qint64, qint64>> out;
    // The home caches its pages on the store's writer.
    DatabaseManager::shared().waitForQueuedWrites();
    for (const TaskRecord &r : DatabaseManager::shared().fetchTaskByTimestamp(day))
        out << qMakePair(r.job_id, r.sync);
    return out;
}

QList<qint64> HomeFixture::jobIds(const QList<QList<TaskPtr>> &groups)
{
    QList<qint64> ids;
    // Flattens the groups in order; a task without a job id shows up as -1, so it isn't lost from
    // the comparison.
    for (const auto &g : groups)
        for (const TaskPtr &t : g)
            ids << t->jobId.value_or(-1);
    return ids;
}

} // namespace drovel::test
