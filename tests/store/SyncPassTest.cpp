// Sync passes against the stand-in: progress, continuations, failures, joining, exactly-once.
#include "SyncFixture.h"

#include "model/TaskHistory.h"
#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/SessionEpoch.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/SyncView.h"
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSemaphore>
#include <future>

using namespace drovel;
using test::waitUntil;

namespace {

// Adds a view of the sync banner to the fixture: progress collects the fractions the view applied,
// in order, and bannersLoaded counts the views that were made.
class SyncPass : public test::SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // The banner the pass shows, watched for the progress it applies.
        NetworkingHelper::Services services = NetworkingHelper::services();
        // A real SyncView is made, so the recorded fractions are those the view has applied and
        // not just those the pass asked for.
        services.loadSyncView = [this]() -> QWidget * {
            auto *view = new SyncView;
            QObject::connect(view, &SyncView::progressApplied, [this](double f) { progress << f; });
            ++bannersLoaded;
            return view;
        };
        // Showing is replaced by nothing: the tests need the view and its signal, not a window
        // around it.
        services.showSyncing = [](QWidget *, const QString &, const QString &) {};
        // The services are read, changed in two places and put back as a whole, so the others keep
        // the values they had after the base set-up.
        NetworkingHelper::setServices(services);
    }

    // Answers "update_offline_data" per job: a status for the listed jobs, the default otherwise.
    void answer(const QMap<qint64, int> &statusByJob)
    {
        // The handler looks the job up for each request, and a job missing from the map gets 200:
        // with {{21, 400}} job 21 is refused and job 22 accepted. Only an accepted change is
        // written to the ledger, which is why the ledger can be read as the list of what the
        // platform took.
        sim.addRoute({"update_offline_data", "POST", {"job_id"}, true,
                      [statusByJob](const sim::RecordedRequest &r, sim::PlatformSim &s) {
                          const qint64 job = r.parameters.value("job_id").toInteger();
                          const int status = statusByJob.value(job, 200);
                          if (status == 200)
                              s.offlineLedger().applyOfflineData(r.parameters);
                          return sim::SimReply::json({{"status", status},
                                                      {"message", QString("status %1").arg(status)},
                                                      {"data", QJsonObject{{"job_id", job}}}});
                      }});
    }

    // The job has to be in the store, as the fetched record is used without a check. A value of 0
    // means the task still has something to send, 1 that it is settled.
    static qint64 syncOf(qint64 job) { return DatabaseManager::shared().fetchTask(job)->sync; }

    QList<double> progress;
    int bannersLoaded = 0;
};

} // namespace

TEST_F(SyncPass, NothingPendingSendsNothingAndGoesStraightOn)
{
    int fetched = 0;
    OfflineDataModel::HomeHandlers home;
    home.fetchTasksForDate = [&](const QString &date) {
        EXPECT_EQ(date, "2024-03-01");
        ++fetched;
    };
    // The store is empty here, so the pass has no record to send and no reason to load a banner.
    // The date given must still reach the continuation unchanged.
    OfflineDataModel::make()->syncUnsyncedTasksFromHome(home, "2024-03-01");
    EXPECT_EQ(fetched, 0) << "the continuation runs after the entry point returns";
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(bannersLoaded, 0);
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(SyncPass, ThreeTasksSentInStepWithTheBanner)
{
    for (qint64 job : {11, 12, 13})
        saveStatusChange(job, 1);
    runPass();

    // Each settled task adds one third, after the 0 the banner starts with. The three may be on
    // their way together, yet each still gets its own step, in rising order.
    EXPECT_EQ(progress, (QList<double>{0, 1.0 / 3, 2.0 / 3, 1}));
    for (qint64 job : {11, 12, 13}) {
        EXPECT_EQ(syncOf(job), 1);
        EXPECT_TRUE(DatabaseManager::shared().fetchUnsyncedTasks(job).isEmpty());
    }
    EXPECT_EQ(applied("statuses"), 3);
    EXPECT_TRUE(duplicates().isEmpty());
    // The banner leaves half a second after the pass.
    EXPECT_FALSE(NetworkingHelper::shared().syncView.isNull());
    // The test moves the clock by hand and then runs the main queue, so the banner's leaving does
    // not depend on real time.
    kit::Clock::advance(0.5);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(NetworkingHelper::shared().syncView.isNull());

    // Sent changes are not sent again by a later pass.
    runPass();
    // The count covers both passes: three requests from the first and none from the second.
    EXPECT_EQ(sim.requests("update_offline_data").size(), 3);
}

TEST_F(SyncPass, FourTasksGoAtOnceAndASlotTakesTheNextOnlyOnceItsReplyIsSettled)
{
    // Six jobs against four slots leave two waiting, which is what makes the limit visible.
    for (qint64 job = 81; job <= 86; ++job)
        saveStatusChange(job, 1);
    // With this failure the simulator holds each request open without a reply, so the test decides
    // when the replies come.
    sim.setFailure("update_offline_data", sim::Failure::timeout);
    OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 4; }));
    // The simulator's count of held requests and the client's count of running ones must both
    // reach 4 before the number of requests says anything about a fifth.
    ASSERT_TRUE(waitUntil([&] { return RequestRegistry::shared().runningCount() == 4; }));
    EXPECT_EQ(sim.requests("update_offline_data").size(), 4) << "no fifth while four replies are out";

    // This one call answers the four requests held so far. Jobs 85 and 86 then take free slots and
    // are held in turn, because the failure is still set, so the held count goes from 4 to 2.
    sim.answerHeld(sim::SimReply::json({{"status", 200}}));
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 2; }));
    // By the time the last two are out, the first four must be settled in the store. A slot that
    // took its next job before settling its reply could leave one of them at 0.
    for (qint64 job = 81; job <= 84; ++job)
        EXPECT_EQ(syncOf(job), 1) << job;
    // Clearing the failure affects new requests only. Jobs 85 and 86 are already held and still
    // need an answer by hand.
    sim.setFailure("update_offline_data", std::nullopt);
    sim.answerHeld(sim::SimReply::json({{"status", 200}}));
    ASSERT_TRUE(waitForPassEnd());

    QMap<qint64, int> sent;
    for (const auto &r : sim.requests("update_offline_data"))
        ++sent[r.parameters.value("job_id").toInteger()];
    // The map counts requests by job, so both a job left out and a job sent twice would show.
    EXPECT_EQ(sent, (QMap<qint64, int>{{81, 1}, {82, 1}, {83, 1}, {84, 1}, {85, 1}, {86, 1}}));
    EXPECT_EQ(OfflineDataModel::unsyncedObjectCount(), 0);
}

// The records go on the main thread's own manager, as the platform's other requests made there: a
// URL session's thread held by other work holds none of them up.
TEST_F(SyncPass, TheRecordsGoWhileTheSessionsThreadIsBusy)
{
    // Six jobs are more than the four slots, so the pass must also settle replies and take further
    // jobs while the session's thread is held, not merely send its first requests.
    for (qint64 job = 91; job <= 96; ++job)
        saveStatusChange(job, 1);
    // Owned by the held work too: once let go it still touches them, when this test may have ended.
    struct Gate {
        // The first semaphore tells the test that the work has begun, the second lets the work go.
        QSemaphore held;
        QSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    // Held for longer than the wait below, and never for ever.
    NSURLSession::shared().perform([gate] {
        gate->held.release();
        gate->release.tryAcquire(1, 15000);
    });
    // Without this wait the pass could run before the session's thread is occupied, and the test
    // would prove nothing.
    gate->held.acquire();
    OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
    // This limit of 10000 is below the 15000 the work may hold the thread, so a pass that needed
    // that thread would still be running when the wait gives up.
    const bool ended = waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 10000);
    // The work is released before the assertion, since a failed ASSERT_TRUE returns from the test
    // at once and would leave the thread held.
    gate->release.release();
    ASSERT_TRUE(ended);
    EXPECT_EQ(applied("statuses"), 6);
    EXPECT_EQ(OfflineDataModel::unsyncedObjectCount(), 0);
}

TEST_F(SyncPass, AFailedRecordFailsThePassAndTheOthersStillGo)
{
    saveStatusChange(21, 1);
    saveStatusChange(22, 2);
    // Job 22 is not listed and gets the default 200.
    answer({{21, 400}});
    QStringList seen;
    OfflineDataModel::HomeHandlers home;
    home.showSyncFailedAlert = [&](const QString &date, const QString &message) { seen << "failed " + date + " " + message; };
    home.fetchTasksForDate = [&](const QString &) { seen << "fetch"; };
    // Both go at once; the failure is answered first, so the other's success comes after it.
    sim.setFailure("update_offline_data", sim::Failure::timeout);
    auto model = OfflineDataModel::make();
    model->syncUnsyncedTasksFromHome(home, "today");
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 2; }));
    sim.setFailure("update_offline_data", std::nullopt);
    // Finds the held request by its job, because the order in which the two arrived is not fixed.
    // The result is 0 when none is held for that job.
    const auto heldFor = [&](qint64 job) {
        for (const auto &held : sim.heldRequests())
            if (held.request.parameters.value("job_id").toInteger() == job)
                return held.id;
        return quint64(0);
    };
    // No reply is given here, so the request is answered by the route set up above: 400 for job 21
    // and, further down, 200 for job 22.
    ASSERT_TRUE(sim.answerHeld(heldFor(21), std::nullopt));
    // The alert has to be seen before job 22 is let go. Otherwise its success could be settled
    // first and the test would no longer cover a success after a failure.
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    ASSERT_TRUE(sim.answerHeld(heldFor(22), std::nullopt));
    ASSERT_TRUE(waitForPassEnd());

    // The failure is told once, with the date and the platform's message, and the tasks are still
    // fetched afterwards although the pass failed.
    EXPECT_EQ(seen, (QStringList{"failed today status 400", "fetch"}));
    EXPECT_EQ(syncOf(21), 0);
    EXPECT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(21).size(), 1);
    EXPECT_EQ(syncOf(22), 1);
    // The banner went after the failure and never came back for this pass.
    kit::Clock::advance(0.5);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(NetworkingHelper::shared().syncView.isNull());
    // Only the starting 0 was applied. Job 22 succeeded after the banner had gone, so its share of
    // the progress is not shown.
    EXPECT_EQ(progress, (QList<double>{0}));
}

TEST_F(SyncPass, TheStatusWaitsForItsOwnTasksChanges)
{
    saveStatusChange(31, 1);
    saveStatusChange(32, 4);
    // Job 31 is the selected task, whose new status waits for its own changes. Job 32 plays the
    // other task.
    Singleton::shared().selectedTaskDetails = task(31);
    struct Heard {
        QList<bool> results;
        int statusesSent = 0;
    };
    // Runs one pass with the given answers and returns what the handlers heard. They write to a
    // local by reference, so the wait for the end of the pass has to come before the return.
    auto run = [&](const QMap<qint64, int> &answers) {
        answer(answers);
        Heard heard;
        OfflineDataModel::StatusChangeHandlers h;
        h.handleOfflineSyncResult = [&](bool ok, qint64 status, const QString &reason) {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(reason, "done");
            heard.results << ok;
        };
        h.sendStatusAfterSync = [&](qint64, const QString &, const TaskPtr &selected) {
            EXPECT_EQ(selected, Singleton::shared().selectedTaskDetails);
            ++heard.statusesSent;
        };
        OfflineDataModel::make()->syncUnsyncedTasksFromStatusChange(h, 2, "done");
        EXPECT_TRUE(waitForPassEnd());
        return heard;
    };

    // Job 31 is refused while 32 gets the default 200. The selected task still has an unsent
    // change, so its new status must not overtake it.
    const Heard ownFailed = run({{31, 400}});
    EXPECT_EQ(ownFailed.results, QList<bool>{false});
    EXPECT_EQ(ownFailed.statusesSent, 0);

    // Another task's failure does not hold the selected task's status back.
    saveStatusChange(32, 4);
    // Job 31 is still pending from the first run and is accepted this time, while the new change
    // of job 32 is refused. The pass as a whole reports false, but the selected task is settled
    // and its status goes out once.
    const Heard otherFailed = run({{32, 400}});
    EXPECT_EQ(otherFailed.results, QList<bool>{false});
    EXPECT_EQ(otherFailed.statusesSent, 1);
}

TEST_F(SyncPass, FailureValuesStartEmptyAndTellTheSessionExpired)
{
    saveStatusChange(41, 1);
    auto model = OfflineDataModel::make();
    // Values as an earlier pass could have left them are planted here. The next pass must reset
    // both, or an ordinary run would look like a lost session.
    model->hitFailStatus = 101;
    model->hitFailMessage = "left over";
    runPass(model);
    EXPECT_EQ(model->hitFailStatus, 0);
    EXPECT_FALSE(model->hitFailMessage);

    saveStatusChange(42, 1);
    // The reply carries no message, so the text expected below has to come from the client.
    sim.setReply("update_offline_data", sim::SimReply::json({{"status", 101}}));
    QStringList alerts;
    OfflineDataModel::DetailHandlers detail;
    detail.showSessionExpiredAlert = [&](const QString &message) { alerts << message; };
    detail.showSyncInterruptedAlert = [&](const QString &, const QString &message) { alerts << "interrupted " + message; };
    model->syncUnsyncedTasksAfterImageUpload(detail);
    ASSERT_TRUE(waitForPassEnd());
    // One alert only: a lost session is told as such and not also as an interrupted sync.
    EXPECT_EQ(alerts, QStringList{"Please re-login Your session has been expired."});
}

// A detail waiting on a pass is asked about its item once, however many records fail: each
// question settles the item, so a second would keep or send it again.
TEST_F(SyncPass, ADetailIsAskedOnceHoweverManyRecordsFail)
{
    // Three jobs fit into the four slots, so all three can be out when the first refusal comes
    // back, and each later refusal is a chance to ask again.
    saveStatusChange(51, 1);
    saveStatusChange(52, 1);
    saveStatusChange(53, 1);
    answer({{51, 400}, {52, 400}, {53, 400}});
    QStringList heard;
    OfflineDataModel::DetailHandlers detail;
    detail.showSessionExpiredAlert = [&](const QString &) { heard << "expired"; };
    detail.showSyncInterruptedAlert = [&](const QString &kind, const QString &) { heard << "interrupted " + kind; };
    // This handler writes to the same list, so a result reported on top of the question would show
    // up as a second entry.
    detail.onDetailSynced = [&](bool synced, const QString &) { heard << (synced ? "synced" : "not synced"); };
    OfflineDataModel::make()->syncUnsyncedTasksAfterSignature(detail);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(heard, QStringList{"interrupted signature_image_added"});
}

TEST_F(SyncPass, APassStartedMeanwhileJoinsAndNoChangeGoesTwice)
{
    for (qint64 job = 51; job <= 55; ++job)
        saveStatusChange(job, 1);
    int firstEnded = 0;
    int secondEnded = 0;
    OfflineDataModel::LogoutHandlers first;
    first.logout = [&] { ++firstEnded; };
    OfflineDataModel::LogoutHandlers second;
    second.logout = [&] {
        // Whoever joins is told after the one who started the pass, so the first handler has
        // already run.
        EXPECT_EQ(firstEnded, 1);
        ++secondEnded;
    };
    OfflineDataModel::make()->syncUnsyncedTasksBeforeLogout(first);
    // The second call is made only after a request has gone out, so it meets a pass that is really
    // running.
    ASSERT_TRUE(waitUntil([&] { return !sim.requests("update_offline_data").isEmpty(); }));
    OfflineDataModel::make()->syncUnsyncedTasksBeforeLogout(second);
    ASSERT_TRUE(waitForPassEnd());

    EXPECT_EQ(secondEnded, 1);
    // Five jobs make five requests. The joining call adds none for the changes that are already on
    // their way.
    EXPECT_EQ(sim.requests("update_offline_data").size(), 5);
    EXPECT_TRUE(duplicates().isEmpty());
}

TEST_F(SyncPass, AStatusChangeSavedWhileItsTaskIsOnTheWayStays)
{
    saveStatusChange(61, 1);
    std::promise<void> release;
    // A shared_future can be copied into the route's handler, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    sim.addRoute({"update_offline_data", "POST", {"job_id"}, true,
                  [released](const sim::RecordedRequest &r, sim::PlatformSim &s) {
                      // The reply is kept back here, while the request already counts as received.
                      // That gives the test a moment in which the change is sent but not settled.
                      released.wait();
                      s.offlineLedger().applyOfflineData(r.parameters);
                      return sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"job_id", 61}}}});
                  }});
    OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
    ASSERT_TRUE(waitUntil([&] { return !sim.requests("update_offline_data").isEmpty(); }));
    // Stored between the sending and the reply. Settling that reply may remove only the change
    // that was in the request, not what the task has gained since.
    saveStatusChange(61, 4);
    release.set_value();
    ASSERT_TRUE(waitForPassEnd());

    const auto left = DatabaseManager::shared().fetchUnsyncedTasks(61);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().job_status, 4);
    // Only the change to status 1 reached the platform. The change to 4 is the one row left,
    // waiting for a later pass.
    EXPECT_EQ(applied("statuses"), 1);
}

TEST_F(SyncPass, ANoteAddedWhileAStatusChangeIsOnTheWayStaysForTheNextPass)
{
    saveStatusChange(62, 1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    sim.addRoute({"update_offline_data", "POST", {"job_id"}, true,
                  [released](const sim::RecordedRequest &r, sim::PlatformSim &s) {
                      released.wait();
                      s.offlineLedger().applyOfflineData(r.parameters);
                      return sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"job_id", 62}}}});
                  }});
    OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
    ASSERT_TRUE(waitUntil([&] { return !sim.requests("update_offline_data").isEmpty(); }));
    auto record = DatabaseManager::shared().fetchTask(62);
    ASSERT_TRUE(record);
    // The note is put on the stored copy and written back with sync 0, so the task changes while
    // its earlier state is being sent.
    record->task->addedNotesArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(
        QJsonObject{{"description", "late"}, {"creation_datetime", "2024-03-01 10:00:00"}})};
    ASSERT_TRUE(DatabaseManager::shared().updateTask(62, *record->task, 0));
    release.set_value();
    ASSERT_TRUE(waitForPassEnd());

    // The status change was in the request and is gone, but the note was not, so the task must
    // stay at 0. Marking it 1 on this reply would lose the note, as a later pass would skip the
    // task.
    EXPECT_TRUE(DatabaseManager::shared().fetchUnsyncedTasks(62).isEmpty());
    EXPECT_EQ(syncOf(62), 0);
    // The same route answers again, but its future is ready by now, so this pass is not held up.
    runPass();
    EXPECT_EQ(applied("statuses"), 1);
    EXPECT_EQ(applied("notes"), 1);
    EXPECT_EQ(syncOf(62), 1);
    EXPECT_TRUE(duplicates().isEmpty());
}

TEST_F(SyncPass, ChangesMadeOfflineAgainAreSentOnceEach)
{
    saveChangedTask(71, [](TasksAssignedToDate &t) {
        auto n = std::make_shared<TaskHistory>(QJsonObject{{"description", "first"}, {"creation_datetime", "2024-03-01 09:00:00"}});
        t.addedNotesArray = QList<TaskHistoryPtr>{n};
    });
    runPass();
    // The agent adds a note to the synced copy offline.
    auto record = DatabaseManager::shared().fetchTask(71);
    ASSERT_TRUE(record);
    // The synced copy must still have its list of notes, since it is used without a check. The
    // second pass then has to send the new note without repeating the first.
    record->task->addedNotesArray->append(
        std::make_shared<TaskHistory>(QJsonObject{{"description", "second"}, {"creation_datetime", "2024-03-01 10:00:00"}}));
    ASSERT_TRUE(DatabaseManager::shared().updateTask(71, *record->task, 0));
    runPass();

    // Two notes over two passes, each applied once.
    EXPECT_EQ(applied("notes"), 2);
    EXPECT_TRUE(duplicates().isEmpty());
}

// A redirect to another host would turn the POST into a GET there; its "success" must not settle
// (and so delete) changes the platform never received.
TEST_F(SyncPass, ARedirectedChangeIsKept)
{
    // A second simulator is the redirect's target, so a request that followed the redirect would
    // be recorded there.
    sim::PlatformSim elsewhere;
    ASSERT_TRUE(elsewhere.start());
    saveStatusChange(41, 2);
    const QByteArray target = QStringLiteral("http://localhost:%1/update_offline_data").arg(elsewhere.port()).toLatin1();
    sim.setRedirect(QStringLiteral("update_offline_data"), target);
    runPass();
    // The platform was asked once and the other host never. The redirect counts as a failure, so
    // the status change stays stored and the task stays at 0.
    EXPECT_EQ(sim.requests("update_offline_data").size(), 1);
    EXPECT_TRUE(elsewhere.requests("update_offline_data").isEmpty());
    EXPECT_EQ(syncOf(41), 0);
    EXPECT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(41).size(), 1);
}

// Replies settled together, tasks read a few at a time: whatever mix of answers a pass meets, the
// store keeps exactly the changes the platform did not take, and the next pass sends each of them
// once and nothing it took.
TEST_F(SyncPass, TheStoreKeepsExactlyTheChangesNotTaken)
{
    struct Case {
        const char *name;
        QMap<qint64, int> statusByJob; // refusals; every other job is accepted
        double dropShare = 0;          // connections closed without an answer
        bool stopMidway = false;       // the session's clean-up stops the pass
    };
    // Jobs missing from a case's map are accepted. The cases run in turn on the same store, so
    // each depends on the one before having sent its leftovers at the end of the loop.
    const QList<Case> cases{
        {"all accepted", {}},
        {"some refused", {{203, 400}, {204, 400}, {220, 400}}},
        {"one says the session was lost", {{203, 400}, {211, 101}}},
        {"dropped connections", {}, 0.3},
        {"refused and dropped", {{201, 400}, {209, 400}, {216, 400}}, 0.25},
        {"stopped midway", {{205, 400}}, 0.2, true},
    };
    constexpr qint64 first = 201;
    constexpr qint64 last = 220;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same twenty job ids return in each case, so changes applied earlier would otherwise
        // be taken for duplicates.
        sim.offlineLedger().clear();
        sim.clearRequests();
        // The reason names the job, which later shows that a kept change is the job's own.
        for (qint64 job = first; job <= last; ++job)
            saveStatusChange(job, 1, QStringLiteral("pass %1").arg(job));
        answer(c.statusByJob);
        sim.setFailureShare("update_offline_data", sim::Failure::dropConnection, c.dropShare, 7);
        const quint64 session = SessionEpoch::current();
        // A 101 among the answers is what ends the session.
        const bool lost = c.statusByJob.values().contains(101);
        OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
        if (c.stopMidway) {
            // A fifth and a sixth request need slots that have been freed, so by now at least two
            // of the first four have been settled and others are probably still out. That is the
            // mixed state the stop has to cope with.
            ASSERT_TRUE(waitUntil([&] { return sim.requests("update_offline_data").size() >= 6; }));
            stopPass();
        }
        ASSERT_TRUE(waitForPassEnd());

        // What was taken is read from the platform's ledger, not from the client, and the store is
        // then compared with it job by job.
        QSet<qint64> taken;
        for (const auto &change : sim.offlineLedger().changes())
            if (change.list == "statuses")
                taken.insert(change.jobId);
        for (const auto &[job, status] : c.statusByJob.asKeyValueRange())
            EXPECT_FALSE(taken.contains(job)) << job << " was refused";
        // The exact number is known only if nothing was dropped and the pass was not stopped.
        // Three refusals leave 20 - 3 = 17 taken, and the lost session leaves 20 - 2 = 18, so the
        // other records still go after a 101.
        if (c.dropShare == 0 && !c.stopMidway) {
            EXPECT_EQ(taken.size(), (last - first + 1) - c.statusByJob.size());
        }
        // A lost session ends with the pass, whoever listens: the store keeps what was not taken.
        EXPECT_EQ(SessionEpoch::current() != session, lost);
        for (qint64 job = first; job <= last; ++job) {
            const auto left = DatabaseManager::shared().fetchUnsyncedTasks(job);
            if (taken.contains(job)) {
                EXPECT_TRUE(left.isEmpty()) << job;
                // After a lost session only the absence of the sent change is checked, not the
                // task's sync value.
                if (!lost)
                    EXPECT_EQ(syncOf(job), 1) << job;
            } else {
                // A job the platform did not take keeps its single change, with its own reason,
                // and stays marked as unsent.
                ASSERT_EQ(left.size(), 1) << job;
                EXPECT_EQ(left.first().reason, QStringLiteral("pass %1").arg(job));
                EXPECT_EQ(syncOf(job), 0) << job;
            }
        }

        // The next pass, of the agent signed in again after a lost session, sends what was left,
        // and only that.
        if (lost)
            signIn();
        // With no more drops and an empty map of refusals, this pass can send whatever remains.
        sim.setFailureShare("update_offline_data", sim::Failure::dropConnection, 0);
        answer({});
        runPass();
        EXPECT_EQ(OfflineDataModel::unsyncedObjectCount(), 0);
        // The ledger was not cleared between the two passes, so together they must come to 20
        // changes, one for each job.
        EXPECT_EQ(applied("statuses"), last - first + 1);
        EXPECT_TRUE(duplicates().isEmpty()) << duplicates().join(", ").toStdString();
    }
}
