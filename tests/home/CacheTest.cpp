// Today's cache: what a reply writes, what it must never take back, and the offline fallback.
#include "HomeFixture.h"

#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QFile>
#include <QImage>

namespace drovel::test {

using DayCache = HomeFixture;

TEST_F(DayCache, FirstPageReplacesTodayLaterPagesAdd)
{
    auto &store = DatabaseManager::shared();
    store.saveTask(*task(1), 1, today, 1);                   // yesterday's reply for today
    store.saveTask(*task(2), 2, QStringLiteral("2020-01-01"), 1);
    store.savePolyline(QStringLiteral("[\"old\"]"), today, 1);
    sim::GeneratedDay day;
    day.tasks = singles(100, 15);
    day.polylines = {QStringLiteral("_p~iF~ps|U")};
    day.newTasks = {QJsonArray{taskJson(950, 0, 6, today + QStringLiteral(" 15:00:00"))},
                    QJsonArray{taskJson(951, 0, 6, QStringLiteral("2020-01-02 15:00:00"))}};
    serve(day);

    loadAndWait(today);
    QList<qint64> ids;
    for (const auto &[jobId, sync] : cached(today))
        ids << jobId;
    EXPECT_EQ(ids.size(), 11) << "ten listed tasks and today's offer";
    EXPECT_FALSE(ids.contains(1));
    EXPECT_TRUE(ids.contains(950));
    EXPECT_FALSE(ids.contains(951)) << "an offer of another day is not cached";
    EXPECT_TRUE(cached(QStringLiteral("2020-01-01")).isEmpty()) << "every synced copy goes";
    EXPECT_EQ(store.fetchPolyline(today), QStringLiteral("[\"_p~iF~ps|U\"]"));

    // Killed between pages: the cache holds the whole first page, nothing of the old day.
    core.reset();
    EXPECT_EQ(cached(today).size(), 11);

    core = std::make_unique<HomeTasksCore>(view, false);
    loadAndWait(today);
    kit::Clock::advance(1.0);
    core->loadNextPage();
    ASSERT_TRUE(waitForReply());
    EXPECT_EQ(cached(today).size(), 16) << "the second page adds its five";
    EXPECT_TRUE(store.fetchPolyline(today)) << "a later page keeps the day's routes";
}

TEST_F(DayCache, ReloadNeverErasesOfflineWork)
{
    auto &store = DatabaseManager::shared();
    TaskPtr changed = task(101);
    changed->jobStatus = 1;
    ASSERT_TRUE(store.saveTask(*changed, 101, today, 0));
    ASSERT_TRUE(store.saveUnsyncedTask(101, 1, "-37.81", "144.96", "", "Started"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    Auxillary::saveImageFile(QStringLiteral("proof.jpg"), image);
    ASSERT_TRUE(store.savePendingImage(101, Auxillary::imageFilePath(QStringLiteral("proof.jpg")), "", "", 1, ""));
    Auxillary::saveImageFile(QStringLiteral("old.jpg"), image);
    const QByteArray archive = store.fetchTaskByTimestamp(today).first().archive;

    sim::GeneratedDay day;
    day.tasks = {QJsonArray{taskJson(101, 1, 7)}, QJsonArray{taskJson(102, 1, 7)}};
    serve(day);
    sim.setFailure(QStringLiteral("update_offline_data"), sim::Failure::serverError);

    // Each load is waited for to its end: a load asked while one runs waits for it, and a load
    // that starts replaces the list a page was asked for.
    core->loadTasks(today, false);
    ASSERT_TRUE(waitUntil([&] { return !view.alerts.isEmpty() && !core->loadsDay(); }));
    EXPECT_TRUE(view.alerts.first().startsWith("sync: ")) << qPrintable(view.alerts.join(";"));
    view.alerts.clear();
    core->retryAfterSyncFailure(today);
    ASSERT_TRUE(waitUntil([&] { return !view.alerts.isEmpty() && !core->loadsDay(); }));
    EXPECT_TRUE(dayRequests().isEmpty());

    // A reply for today all the same (as the pass asks when nothing is left to send).
    core->fetchTasksForDate(today);
    ASSERT_TRUE(waitForReply());
    const auto records = store.fetchTaskByTimestamp(today);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.first().job_id, 101);
    EXPECT_EQ(records.first().sync, 0);
    EXPECT_EQ(records.first().archive, archive) << "the unsent copy is not overwritten";
    EXPECT_EQ(store.fetchUnsyncedTasks(101).size(), 1);
    EXPECT_EQ(store.countPendingImages(), 1);
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("proof.jpg"))));
    EXPECT_FALSE(QFile::exists(Auxillary::imageFilePath(QStringLiteral("old.jpg"))));
}

TEST_F(DayCache, OfflineShowsTheCachedDayGrouped)
{
    auto &store = DatabaseManager::shared();
    const QJsonObject rel{{"pickup_delivery_relationship", "mel-1"}};
    store.saveTask(*task(11, 0, 7, rel), 11, today, 1);
    store.saveTask(*task(20, 1, 7), 20, today, 1);
    store.saveTask(*task(12, 1, 7, rel), 12, today, 1);
    store.saveTask(QByteArray("not an archive"), 13, today, 1);
    store.saveTask(*task(14, 1, 7, rel), 14, today, 1);
    store.saveTask(*task(12, 1, 7, rel), 12, QStringLiteral("2020-01-01"), 1);
    store.savePolyline(QStringLiteral("not json"), today, 1);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    kit::Reachability::shared().force(false);

    core->loadTasks(today, false);
    kit::Dispatch::drainMain();
    auto &net = NetworkingHelper::shared();
    EXPECT_EQ(jobIds(net.dayTasksListArray), (QList<qint64>{11, 12, 14, 20}));
    EXPECT_EQ(net.dayTasksListArray.size(), 2);
    EXPECT_EQ(net.polylines, QJsonArray()) << "unreadable routes draw nothing";
    EXPECT_EQ(view.banners, 1);
    EXPECT_TRUE(sim.requests().isEmpty());

    core->loadTasks(today, false);
    kit::Dispatch::drainMain();
    EXPECT_EQ(view.banners, 1) << "one banner per screen";

    // A day without a cache: the empty state.
    core->loadTasks(QStringLiteral("2020-02-02"), false);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(net.dayTasksListArray.isEmpty());
    EXPECT_EQ(view.calls.last(), "emptyState");

    // App caching off: the list stays as it was, the spinner stops.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    net.dayTasksListArray = {{task(5)}};
    view.calls.clear();
    core->loadTasks(today, false);
    kit::Dispatch::drainMain();
    EXPECT_EQ(view.calls, QStringList{"endRefreshing"});
    EXPECT_EQ(jobIds(net.dayTasksListArray), QList<qint64>{5});
}

TEST_F(DayCache, ContinueOfflineAfterAFailedSync)
{
    DatabaseManager::shared().saveTask(*task(7), 7, today, 1);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    core->continueOffline(today);
    kit::Dispatch::drainMain();
    EXPECT_EQ(jobIds(NetworkingHelper::shared().dayTasksListArray), QList<qint64>{7});

    // Once the session has ended, the cache kept for the same agent's return is shown to no one.
    NetworkingHelper::shared().dayTasksListArray.clear();
    Singleton::shared().fleetDetails = nullptr;
    core->continueOffline(today);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(NetworkingHelper::shared().dayTasksListArray.isEmpty());
}

} // namespace drovel::test
