// Loading the day page by page from the stand-in: the request, the lists, paging and its timer,
// the failure roads.
#include "HomeFixture.h"

#include "SimDayGenerator.h"

#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "store/TakenStatus.h"
#include "util/DefaultsKeys.h"
#include "kit/core/UserDefaults.h"
#include "state/Singleton.h"
#include "support/NetTest.h"
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include <atomic>

namespace drovel::test {

using DayLoading = HomeFixture;

TEST_F(DayLoading, RequestsPagesWithTheExactKeys)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 25);
    serve(day);
    loadAndWait(QStringLiteral("2026-03-02"));
    const QJsonObject first = dayRequests().first().parameters;
    EXPECT_EQ(first, (QJsonObject{{"access_token", sim::PlatformSim::defaultAccessToken}, {"date", "2026-03-02"},
                                   {"version", "v2"}, {"user_id", "300"}, {"fleet_id", 77}, {"offset", 0},
                                   {"limit", 10}, {"show_history", 0}}));
    EXPECT_EQ(core->currentPage, 10);
    EXPECT_FALSE(core->isLoadingList);
    EXPECT_EQ(NetworkingHelper::shared().dayTasksListArray.size(), 10);

    kit::Clock::advance(1.0); // past the request timer
    core->loadNextPage();
    ASSERT_TRUE(waitForReply());
    EXPECT_EQ(dayRequests().last().parameters.value("offset"), 10);
    EXPECT_EQ(NetworkingHelper::shared().dayTasksListArray.size(), 20) << "a later page adds to the day";

    // Without a page size the request says none and the offset moves by 50.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->pagination_default_limit.reset();
    Singleton::shared().fleetDetails = agent;
    kit::Clock::advance(1.0);
    loadAndWait(QStringLiteral("2026-03-02"));
    EXPECT_FALSE(dayRequests().last().parameters.contains("limit"));
    EXPECT_EQ(core->currentPage, 50);
    EXPECT_EQ(NetworkingHelper::shared().dayTasksListArray.size(), 25);
}

TEST_F(DayLoading, RoutedGroupGoesFirstOnlyWithTasks)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 12);
    day.routedTasks.append(QJsonArray{taskJson(900, 0, 7, {}, {{"is_route", 1}, {"is_routed", 1}}),
                                      taskJson(901, 1, 7, {}, {{"is_route", 1}, {"is_routed", 1}})});
    day.newTasks.append(QJsonArray{taskJson(950, 0, 6)});
    serve(day);
    loadAndWait(today);
    auto &net = NetworkingHelper::shared();
    EXPECT_EQ(jobIds({net.dayTasksListArray.first()}), (QList<qint64>{900, 901}));
    EXPECT_EQ(net.newTaskListArray.size(), 1);
    EXPECT_EQ(core->newTaskCount, 1);

    kit::Clock::advance(1.0);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(core->isLoadingList) << "a route of two: the last page";
    core->fetchTasksForDate(today);
    ASSERT_TRUE(waitForReply());
    EXPECT_EQ(jobIds({net.dayTasksListArray.first()}), (QList<qint64>{900, 901})) << "no empty routed group in front";
    EXPECT_EQ(net.dayTasksListArray.size(), 1 + 12);
    EXPECT_EQ(net.newTaskListArray.size(), 1) << "later pages keep the offers";
    EXPECT_EQ(core->newTaskCount, 1);
}

TEST_F(DayLoading, ShortPageEndsPagingAndTheTimerDropsRepeats)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 6);
    serve(day);
    loadAndWait(QStringLiteral("2026-03-02"));
    ASSERT_TRUE(core->timerToSaveMultipleHits);

    // Within the second after a reply: only the refresh control stops.
    core->isLoadingList = false;
    view.calls.clear();
    core->fetchTasksForDate(QStringLiteral("2026-03-02"));
    kit::Dispatch::drainMain();
    EXPECT_EQ(view.calls, QStringList{"endRefreshing"});
    EXPECT_EQ(dayRequests().size(), 1);

    kit::Clock::advance(0.8);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(core->isLoadingList) << "six tasks: the last page";
    EXPECT_EQ(view.count("removeFooter"), 1);
    kit::Clock::advance(0.2);
    EXPECT_FALSE(core->timerToSaveMultipleHits);
    core->loadNextPage();
    kit::Dispatch::drainMain();
    EXPECT_EQ(dayRequests().size(), 1);

    // Seven tasks: paging goes on.
    day.tasks = singles(100, 7);
    serve(day);
    loadAndWait(QStringLiteral("2026-03-02"));
    kit::Clock::advance(1.0);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(core->isLoadingList);

    // A screen that goes stops its timer.
    loadAndWait(QStringLiteral("2026-03-02"));
    const std::shared_ptr<kit::Timer> held = core->timerToSaveMultipleHits;
    ASSERT_TRUE(held && held->isValid());
    core.reset();
    EXPECT_FALSE(held->isValid());
}

TEST_F(DayLoading, HistoryPagesAskForTheHistoryDate)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 20);
    serve(day);
    NetworkingHelper::shared().currentDate = today;
    NetworkingHelper::shared().currentDateForHistory = QStringLiteral("2026-01-15");
    core = std::make_unique<HomeTasksCore>(view, true);
    core->loadNextPage();
    ASSERT_TRUE(waitForReply());
    EXPECT_EQ(dayRequests().last().parameters.value("date"), "2026-01-15");
    EXPECT_EQ(dayRequests().last().parameters.value("show_history"), 1);
    EXPECT_TRUE(cached(today).isEmpty());
}

TEST_F(DayLoading, FailureRoadsTable)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 3);
    serve(day);
    loadAndWait(today);
    ASSERT_EQ(cached(today).size(), 3);
    const qsizetype listed = NetworkingHelper::shared().dayTasksListArray.size();
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);

    struct Case {
        const char *name;
        sim::SimReply reply;
        bool cleared;
        int messages;
        int banners;
        QString alert;
        qsizetype cachedAfter = 3; // an error reply is no data
    } cases[] = {
        {"201", sim::SimReply::json({{"status", 201}, {"message", "No tasks"}, {"data", QJsonObject{{"tasks", singles(1, 9)}}}}), true, 0, 0, {}},
        {"999", sim::SimReply::json({{"status", 999}, {"message", "Maintenance"}}), false, 0, 1, {}},
        {"500 status", sim::SimReply::json({{"status", 500}, {"message", "Broken"}}), true, 1, 1, {}},
        {"not JSON", sim::SimReply{200, "<html>no</html>", "text/html"}, true, 1, 1, {}},
        // Last: the session ends as the reply lands, its lists and cache with it; the alert tells.
        {"101", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}, {"data", QJsonObject{{"tasks", singles(1, 9)}}}}), true, 0, 1, "alert: Session expired", 0},
    };
    for (const Case &c : cases) {
        NetworkingHelper::shared().dayTasksListArray = {{task(1)}, {task(2)}};
        messages.clear();
        view.alerts.clear();
        sim.setReply(QStringLiteral("view_tasks_for_date"), c.reply);
        kit::Clock::advance(1.0);
        loadAndWait(today);
        EXPECT_EQ(NetworkingHelper::shared().dayTasksListArray.isEmpty(), c.cleared) << c.name;
        EXPECT_EQ(messages.size(), c.messages) << c.name;
        EXPECT_EQ(view.banners, c.banners) << c.name;
        EXPECT_EQ(view.alerts.join(""), c.alert) << c.name;
        EXPECT_EQ(cached(today).size(), c.cachedAfter) << c.name;
    }
    Q_UNUSED(listed);
}

TEST_F(DayLoading, UpdatePushOf201ClosesTheDetailShowingIt)
{
    sim.setReply(QStringLiteral("view_tasks_for_date"), sim::SimReply::json({{"status", 201}, {"message", "Gone"}}));
    Singleton::shared().selectedTaskDetails = task(44);
    Singleton::shared().isFromUpdatePush = true;
    NetworkingHelper::shared().notificationJobId = 44;
    view.top = HomeTasksView::TopScreen::taskDetail;
    loadAndWait(today);
    EXPECT_EQ(view.count("closeDetail 44"), 1);
}

TEST_F(DayLoading, NetworkLostWhilePagingSendsNothingAndTheNextLoadSyncsFirst)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 25);
    serve(day);
    loadAndWait(today);
    kit::Clock::advance(1.0);

    kit::Reachability::shared().force(false);
    view.calls.clear();
    core->loadNextPage();
    EXPECT_EQ(view.calls, QStringList{"removeFooter"});

    // Offline meanwhile: a status change waits in the store.
    DatabaseManager::shared().saveTask(*task(105), 105, today, 0);
    DatabaseManager::shared().saveUnsyncedTask(105, 1, "-37.81", "144.96", "", "Started");
    kit::Reachability::shared().force(true);
    view.calls.clear();
    core->loadNextPage();
    EXPECT_TRUE(view.calls.isEmpty()) << "unsent work waits for the next full load";
    EXPECT_EQ(dayRequests().size(), 1);

    sim.clearRequests();
    loadAndWait(today);
    const auto requests = sim.requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests.first().path, "update_offline_data");
    EXPECT_EQ(requests.last().path, "view_tasks_for_date");
}

} // namespace drovel::test

namespace drovel::test {

TEST_F(DayLoading, StandInPagesTheDemoDayAndChecksItsKeys)
{
    auto ask = [](const QJsonObject &parameters) {
        auto outcome = std::make_shared<Outcome>();
        NetworkingHelper::shared().sendRequest(QStringLiteral("view_tasks_for_date"), parameters, QStringLiteral("POST"),
                                               outcome->completion());
        EXPECT_TRUE(outcome->wait());
        return *outcome;
    };
    const QJsonObject page{{"access_token", "demo-access-token"}, {"date", today}, {"version", "v2"},
                           {"offset", 0}, {"limit", 50}, {"show_history", 0}};
    const Outcome first = ask(page);
    ASSERT_TRUE(first.success);
    const QJsonObject data = first.reply.value("data").toObject();
    int listed = 0;
    for (const auto &g : data.value("tasks").toArray())
        listed += int(g.toArray().size());
    EXPECT_GE(listed, 50);
    EXPECT_LE(listed, 53) << "the groups starting inside the page";
    EXPECT_FALSE(data.value("routed_tasks").toArray().isEmpty());
    EXPECT_FALSE(data.value("new_tasks").toArray().isEmpty());

    QJsonObject later = page;
    later.insert("offset", 50);
    EXPECT_TRUE(ask(later).reply.value("data").toObject().value("routed_tasks").toArray().isEmpty());

    QJsonObject missing = page;
    missing.remove("offset");
    EXPECT_FALSE(ask(missing).success);
    missing = page;
    missing.insert("limit", "50");
    EXPECT_FALSE(ask(missing).success) << "a page size as text";
}

TEST_F(DayLoading, A210ReplyFillsTheDayLikeA200)
{
    const QJsonObject data{{"tasks", singles(900, 2)}, {"new_tasks", singles(950, 1)}};
    sim.setReply(QStringLiteral("view_tasks_for_date"), sim::SimReply::json({{"status", 210}, {"data", data}}));
    NetworkingHelper::shared().dayTasksListArray = {{task(1)}};
    loadAndWait(today);
    auto &net = NetworkingHelper::shared();
    EXPECT_EQ(jobIds(net.dayTasksListArray), (QList<qint64>{900, 901}));
    EXPECT_EQ(jobIds(net.newTaskListArray), (QList<qint64>{950}));
    EXPECT_EQ(core->currentPage, 10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(DayLoading, OnlyA200Or210ReplyFillsTheDayWhateverTheTransportSaid)
{
    const QJsonObject data{{"tasks", singles(900, 2)},
                           {"new_tasks", singles(950, 1)},
                           {"polylines", QJsonArray{"_p~iF~ps|U"}}};
    const struct {
        const char *name;
        QJsonObject reply;
    } cases[] = {
        {"201", {{"status", 201}, {"data", data}}},
        {"no status", {{"data", data}}},
        {"status with a fraction", {{"status", 200.5}, {"data", data}}},
        {"status past a 64-bit integer", {{"status", 200 + 18446744073709551616.0}, {"data", data}}},
        {"empty", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto &net = NetworkingHelper::shared();
        net.dayTasksListArray = {{task(1)}};
        net.newTaskListArray.clear();
        net.polylines.reset();
        core->handleDayTasksReply(true, c.reply, today);
        for (const qint64 id : jobIds(net.dayTasksListArray))
            EXPECT_LT(id, 900);
        EXPECT_TRUE(net.newTaskListArray.isEmpty());
        EXPECT_FALSE(net.polylines.has_value());
    }
}


// Runs the main queue until nothing is on its way but what the stand-in holds: no sync pass, and
// every request handed to the session has reached the stand-in.
static bool quietBesideHeld(const sim::PlatformSim &sim)
{
    if (!waitUntil([] {
            kit::Dispatch::drainMain();
            return !OfflineDataModel::isSyncRunning();
        }))
        return false;
    // A pass ends by asking for the day at once: that request was handed over before this marker.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    NSURLSession::shared().perform([reached] { reached->store(true); });
    return waitUntil([&] {
        kit::Dispatch::drainMain();
        return reached->load() && RequestRegistry::shared().runningCount() == sim.heldCount();
    });
}

// Loads of the day overlap each other, or a page: each reply fills only the list it was asked for,
// so the day holds each task once, in its order, and each load is asked for once.
TEST_F(DayLoading, AReplyFillsOnlyTheListItWasAskedFor)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 25);
    serve(day);
    struct Case {
        const char *overlap;
        std::function<void()> first, then; // the second while the first one's request is held
        QList<int> offsets;                 // what the stand-in is asked, in order
    };
    const Case cases[] = {
        {"appear, then a push", [&] { core->willAppear(); }, [&] { core->updateCurrentDayTaskList({}); }, {0, 0}},
        {"a pull, then a push", [&] { core->handleRefresh(); }, [&] { core->updateCurrentDayTaskList({}); }, {0, 0}},
        {"appear, then a pull", [&] { core->willAppear(); }, [&] { core->handleRefresh(); }, {0, 0}},
        {"the next page, then a push", [&] { core->loadNextPage(); }, [&] { core->updateCurrentDayTaskList({}); }, {10, 0}},
    };
    QList<qint64> firstPage;
    for (qint64 id = 100; id < 110; ++id)
        firstPage << id;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overlap);
        loadAndWait(today);
        kit::Clock::advance(1.0);
        sim.clearRequests();
        sim.setFailure(QStringLiteral("view_tasks_for_date"), sim::Failure::timeout);
        c.first();
        ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
        c.then();
        // What is held is answered as asked, round by round, each after the request timer lapsed.
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(quietBesideHeld(sim));
            if (sim.heldCount() == 0)
                break;
            // One reply of each round fits the list: it is read and shown.
            const int shown = view.count(QStringLiteral("hideIndicator"));
            sim.answerHeldAsRoutes();
            ASSERT_TRUE(settleReplies());
            EXPECT_TRUE(waitUntil([&] {
                kit::Dispatch::drainMain();
                return view.count(QStringLiteral("hideIndicator")) > shown;
            }));
            DatabaseManager::shared().waitForQueuedWrites();
            kit::Clock::advance(1.0);
        }
        QList<int> offsets;
        for (const sim::RecordedRequest &r : dayRequests())
            offsets << r.parameters.value("offset").toInt();
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(jobIds(NetworkingHelper::shared().dayTasksListArray), firstPage);
        EXPECT_EQ(core->currentPage, 10);
        sim.setFailure(QStringLiteral("view_tasks_for_date"), std::nullopt);
    }
}

// The platform takes a status change while a page of the day is on its way, read before the change:
// that page neither shows nor stores the task as it was; the day is asked again and shows the change.
TEST_F(DayLoading, APageAskedBeforeAStatusWasTakenIsAskedAgain)
{
    sim::GeneratedDay before;
    before.tasks = singles(100, 3);
    serve(before);
    loadAndWait(today);
    kit::Clock::advance(1.0);
    sim.clearRequests();
    sim.setFailure(QStringLiteral("view_tasks_for_date"), sim::Failure::timeout);
    core->updateCurrentDayTaskList({});
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    sim::GeneratedDay after = before;
    QJsonArray first = after.tasks.at(0).toArray();
    QJsonObject started = first.at(0).toObject();
    started.insert(QStringLiteral("job_status"), 1);
    first.replace(0, started);
    after.tasks.replace(0, first);
    serve(after);
    keepTakenStatus(100, 1);
    sim.setFailure(QStringLiteral("view_tasks_for_date"), std::nullopt);
    // The held page as the platform read it before it took the change.
    sim.answerHeld(sim::SimReply::json(sim::dayPageReply(before, 0, std::nullopt)));
    // Within a second of a reply the list asks nothing: the clock moves on as the agent waits.
    ASSERT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        kit::Clock::advance(0.2);
        return dayRequests().size() == 2 && RequestRegistry::shared().runningCount() == 0 && !core->isLoadingList;
    }));
    ASSERT_TRUE(settleReplies());
    kit::Dispatch::drainMain();
    DatabaseManager::shared().waitForQueuedWrites();
    const auto &groups = NetworkingHelper::shared().dayTasksListArray;
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.first().first()->jobStatus, 1) << "the list shows the change";
    EXPECT_EQ(DatabaseManager::shared().fetchTask(100)->task->jobStatus, 1) << "the store keeps it";
}

// A burst of 1,000 pushes on the day of 1,000 tasks (each push asks the home to reload the day):
// one load runs and at most one waits, sent once the running one has answered; a push meanwhile
// starts nothing, and the last push is never lost.
TEST_F(DayLoading, ABurstOfPushesKeepsOneLoadRunningAndOneWaiting)
{
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->pagination_default_limit = 1000;
    Singleton::shared().fleetDetails = agent;
    serve(sim::generateDay(QDate::currentDate()));
    loadAndWait(today);
    const QList<qint64> shown = jobIds(NetworkingHelper::shared().dayTasksListArray);
    kit::Clock::advance(1.0);
    sim.clearRequests();
    const int loadsBefore = view.count(QStringLiteral("prepare"));
    const int answered = view.count(QStringLiteral("hideIndicator"));
    for (int push = 0; push < 1000; ++push) {
        core->updateCurrentDayTaskList({});
        // Pushes come one per turn of the main loop, as the app gets them.
        kit::Dispatch::drainMain();
        // The first load answers while the burst goes on.
        if (push == 10) {
            ASSERT_TRUE(waitUntil([&] { return view.count(QStringLiteral("hideIndicator")) > answered; }));
        }
    }
    EXPECT_EQ(dayRequests().size(), 1) << "within a second of the reply the waiting load holds";
    // The second after the reply ends: the waiting load goes, and nothing waits after it.
    for (int round = 0; round < 2; ++round) {
        kit::Clock::advance(1.0);
        ASSERT_TRUE(waitUntil([&] {
            kit::Dispatch::drainMain();
            return !core->loadsDay();
        }));
        ASSERT_TRUE(quietBesideHeld(sim));
        DatabaseManager::shared().waitForQueuedWrites();
    }
    const qsizetype sent = dayRequests().size();
    EXPECT_EQ(sent, 2) << "the burst's last push is loaded after the first";
    EXPECT_EQ(view.count(QStringLiteral("prepare")) - loadsBefore, sent) << "a push meanwhile starts no load";
    EXPECT_EQ(jobIds(NetworkingHelper::shared().dayTasksListArray), shown);
    // A push after the burst still reloads.
    core->updateCurrentDayTaskList({});
    EXPECT_TRUE(waitForRequests(int(sent) + 1));
}

// A reload that waits (for a running load, for pushes to pause) and whose session ends meanwhile
// asks nothing when the wait is over, whatever brought it: a push or the agent's pull.
TEST_F(DayLoading, AReloadWhoseSessionEndedWhileItWaitedAsksNothing)
{
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "a pull" : "a push");
        SessionEpoch::begin();
        loadAndWait(today);
        kit::Clock::advance(2.0);
        sim.clearRequests();
        sim.setFailure(QStringLiteral("view_tasks_for_date"), sim::Failure::timeout);
        core->updateCurrentDayTaskList({});
        ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
        kit::Clock::advance(0.1);
        if (pulled)
            core->handleRefresh();
        else
            core->updateCurrentDayTaskList({});
        ASSERT_TRUE(core->loadsDay()) << "a reload waits";

        SessionEpoch::advance();
        sim.setFailure(QStringLiteral("view_tasks_for_date"), std::nullopt);
        sim.answerHeldAsRoutes();
        ASSERT_TRUE(settleReplies());
        for (int second = 0; second < 8; ++second) {
            kit::Clock::advance(1.0);
            kit::Dispatch::drainMain();
            settleReplies();
        }
        EXPECT_EQ(dayRequests().size(), 1) << "asked for an ended session";
        EXPECT_FALSE(core->loadsDay());
    }
}

// Pushed reloads against the clock, with each request answered 0.3 s after it was asked: the
// first push of a burst loads at once, the rest wait together for the pushes to pause (or for 5 s
// at most), and what the agent asks for waits for no pause.
TEST_F(DayLoading, PushedReloadsWaitForTheBurstToPause)
{
    struct Case {
        const char *name;
        double pushesFor;              // a push every 20 ms for this long
        double pullAt;                 // a pull to refresh then, when not negative
        QList<double> sentAt;          // when each day request went
    };
    const Case cases[] = {
        {"one push", 0.01, -1, {0}},
        {"a burst while a load is in flight", 4.0, -1, {0, 4.48}},
        {"a burst, then a pull", 2.0, 2.0, {0, 2.0}},
        {"a burst past the longest wait", 12.0, -1, {0, 5.02, 10.04, 12.48}},
    };
    constexpr double step = 0.02;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadAndWait(today);
        kit::Clock::advance(2.0);
        sim.clearRequests();
        sim.setFailure(QStringLiteral("view_tasks_for_date"), sim::Failure::timeout);
        QList<double> sentAt;
        double heldSince = -1;
        int started = view.count(QStringLiteral("prepare"));
        const int end = int((c.pushesFor + 2.0) / step);
        for (int i = 0; i < end; ++i) {
            const double t = i * step;
            if (t < c.pushesFor)
                core->updateCurrentDayTaskList({});
            if (c.pullAt >= 0 && std::abs(t - c.pullAt) < step / 2)
                core->handleRefresh();
            kit::Dispatch::drainMain();
            // A load the clock started at the end of the last step is seen here.
            if (view.count(QStringLiteral("prepare")) > started) {
                started = view.count(QStringLiteral("prepare"));
                ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
                sentAt << t;
                heldSince = t;
            }
            if (heldSince >= 0 && t - heldSince >= 0.3 - 1e-9) {
                heldSince = -1;
                const int shown = view.count(QStringLiteral("hideIndicator"));
                sim.answerHeldAsRoutes();
                ASSERT_TRUE(settleReplies());
                ASSERT_TRUE(waitUntil([&] {
                    kit::Dispatch::drainMain();
                    return view.count(QStringLiteral("hideIndicator")) > shown;
                }));
                DatabaseManager::shared().waitForQueuedWrites();
            }
            kit::Clock::advance(step);
        }
        EXPECT_EQ(dayRequests().size(), c.sentAt.size());
        ASSERT_EQ(sentAt.size(), c.sentAt.size());
        for (qsizetype n = 0; n < sentAt.size(); ++n)
            EXPECT_NEAR(sentAt[n], c.sentAt[n], 0.03) << "request " << n;
        EXPECT_FALSE(core->loadsDay());
        sim.setFailure(QStringLiteral("view_tasks_for_date"), std::nullopt);
    }
}

// Pushes that reload a large day (two thousand tasks on one page), on the kit's clock: each burst
// loads the day once, after the load it came during, and the last push's load is shown. How long
// the main thread may stall meanwhile is bench/push_burst.cpp's to measure.
TEST_F(DayLoading, APushBurstOnALargeDayLoadsItOnceABurst)
{
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->pagination_default_limit = 2000;
    Singleton::shared().fleetDetails = agent;
    serve(sim::generateDay(QDate::currentDate(), 1, 2000));
    loadAndWait(today);
    const auto listed = [] {
        qsizetype count = 0;
        for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
            count += group.size();
        return count;
    };
    ASSERT_EQ(listed(), 2000);
    kit::Clock::advance(1.0);

    // Not waitForReply: its wait for the store's writer would hold the main thread itself.
    const qsizetype before = dayRequests().size();
    const int shown = view.count(QStringLiteral("hideIndicator"));
    const auto repliesShown = [&](int n) {
        return waitUntil([&] { return view.count(QStringLiteral("hideIndicator")) >= shown + n; });
    };
    for (int round = 1; round <= 4; ++round) {
        for (int push = 0; push < 50; ++push) {
            core->updateCurrentDayTaskList({});
            kit::Clock::advance(0.005);
            kit::Dispatch::drainMain();
        }
        EXPECT_TRUE(repliesShown(round));
        EXPECT_EQ(dayRequests().size(), before + round) << "round " << round;
        // The second after the reply: the burst's waiting reload goes.
        kit::Clock::advance(1.0);
        kit::Dispatch::drainMain();
    }
    EXPECT_TRUE(repliesShown(5)) << "the burst's last push is loaded";
    DatabaseManager::shared().waitForQueuedWrites();
    EXPECT_EQ(dayRequests().size(), before + 5);
    EXPECT_EQ(listed(), 2000);
}

} // namespace drovel::test
