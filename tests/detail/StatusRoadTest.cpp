// The road of a status change against the stand-in: location points, the sync pass, the request,
// its reply, the change kept offline and sent later, and the faults each step must survive.
#include "StatusFixture.h"

#include "SimOfflineLedger.h"

#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"

#include "location/LocationTracker.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/JobStatusSender.h"
#include "state/SessionEpoch.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace drovel::test {
namespace {

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

AppOptionalFieldsPtr rule(std::optional<qint64> value)
{
    auto r = std::make_shared<AppOptionalFields>(QJsonObject());
    r->value = value;
    return r;
}

// A delivery of the fixtures with no pickup, its rules set for a plain road.
TaskPtr plainTask(qint64 jobId, qint64 status)
{
    // The JSON is edited before the task is built from it. The pickup id of 0 matters, because an
    // unfinished pickup would hold back a start.
    TaskPtr t = StatusFixture::task(QStringLiteral("delivery"), [&](QJsonObject &json) {
        json.insert("job_id", jobId);
        json.insert("pickup_job_id", 0);
        json.insert("job_type", 1);
    });
    t->jobStatus = status;
    t->acceptOptionalField = rule(1);
    t->arrivedOptionalField = rule(1);
    // The history starts empty, so a size of 1 later on can only be the line of the change under
    // test.
    t->taskHistoryArray = QList<TaskHistoryPtr>();
    return t;
}

// The statuses come in the order the platform logged them, so the list shows both a wrong order
// and a change applied twice, which the final status alone would hide.
QList<int> loggedStatuses(const sim::TaskBoard &board, qint64 jobId)
{
    QList<int> out;
    for (const auto &a : board.log(jobId))
        out << a.status;
    return out;
}

class StatusRoadTest : public StatusFixture {
protected:
    void SetUp() override
    {
        StatusFixture::SetUp();
        // The helper's day is the same date that the tests store their tasks under.
        NetworkingHelper::shared().currentDate = Auxillary::todayDateString();
    }

    // The two roads an automatic arrival takes: the detail's own check and the list's trigger.
    static std::vector<std::pair<const char *, std::function<void(const TaskPtr &)>>> arrivalRoads()
    {
        // The first road goes through the detail's model and the second calls the sender directly
        // with status 4. Both must keep to the same rule of one change per task, so the tests
        // below run each of them.
        return {
            {"the detail's check", [](const TaskPtr &t) { model().checkAutoArrival(1, t); }},
            {"the list's trigger",
             [](const TaskPtr &t) { JobStatusSender::send(Singleton::shared().getAccessToken(), *t->jobId, 4, {}, t); }},
        };
    }

    // Starts the change of the selected task and waits for its end.
    void change(qint64 status, const QString &reason = {})
    {
        // The id is read before the change starts, so the wait is for the task the change was made
        // on, even if the selection moves meanwhile.
        const qint64 jobId = Singleton::shared().selectedTaskDetails->jobId.value_or(0);
        model().changeStatus(status, reason);
        EXPECT_TRUE(settle(jobId));
    }
};

} // namespace

TEST_F(StatusRoadTest, AStartGoesThroughTheSyncPassToThePlatformAndIsAppliedEverywhere)
{
    // The platform is set to the device's status first, so that both sides agree on where the
    // change starts from.
    sim.taskBoard().setStatus(81001, 7);
    TaskPtr t = select(plainTask(81001, 7));
    ASSERT_TRUE(DatabaseManager::shared().saveTask(*t, 81001, Auxillary::todayDateString(), 1));
    // The day loaded again while the task was open: its list holds a copy of its own.
    const TaskPtr listed = plainTask(81001, 7);
    // This copy is a separate object with the same job id. Updating the selected task does not
    // reach it, so the change has to find it by id.
    NetworkingHelper::shared().dayTasksListArray = {{listed}};
    model().positiveAction();
    ASSERT_TRUE(settle(81001));
    EXPECT_EQ(listed->jobStatus, 1) << "the day's list shows the start too";
    NetworkingHelper::shared().dayTasksListArray.clear();

    const auto sent = sim.requests("change_job_status");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent.first().parameters;
    // Ids and statuses travel as text, and the comparison is strict about type: the number 81001
    // would fail. An empty reason must be sent as "" too, since a key left out reads as undefined
    // and not as an empty string.
    EXPECT_EQ(body.value("job_id"), QJsonValue("81001"));
    EXPECT_EQ(body.value("job_status"), QJsonValue("1"));
    EXPECT_EQ(body.value("reason"), QJsonValue(""));
    // The position goes only in the battery mode 3.
    EXPECT_EQ(body.value("lat"), QJsonValue(""));
    EXPECT_EQ(body.value("lng"), QJsonValue(""));

    EXPECT_EQ(t->jobStatus, 1);
    // Read back from the store, which must hold the new status as well as the copy in memory.
    EXPECT_EQ(DatabaseManager::shared().fetchTask(81001)->task->jobStatus, 1);
    ASSERT_EQ(t->taskHistoryArray->size(), 1);
    EXPECT_EQ(t->taskHistoryArray->last()->taskDescription, QStringLiteral("Started at"));
    EXPECT_EQ(sim.taskBoard().status(81001), 1);
    EXPECT_FALSE(model().isChangeOnRoad(81001));
}

TEST_F(StatusRoadTest, QueuedPointsGoFirstAndOnlyTheAcknowledgedOnesLeave)
{
    // Two points wait in the stored queue before the change begins. Both must be acknowledged and
    // gone by the end, and the in-flight mark must be down again, or the next change would wait
    // for an upload that is over.
    defaults().setArray(keys::locationArray,
                        {QVariantMap{{"lat", 51.45}, {"lng", -2.58}, {"tm_stmp", "1714550401000"}},
                         QVariantMap{{"lat", 51.46}, {"lng", -2.59}, {"tm_stmp", "1714550402000"}}});
    ASSERT_EQ(LocationTracker::shared().queue().size(), 2);
    select(plainTask(81002, 7));
    change(1);
    EXPECT_EQ(sim.acceptedLocationPoints().size(), 2);
    EXPECT_TRUE(LocationTracker::shared().queue().isEmpty());
    EXPECT_EQ(sentChanges(), QStringList{"81002:1"});
    EXPECT_FALSE(defaults().boolValue(keys::isHitInProgress));
}

TEST_F(StatusRoadTest, AnotherUploadInFlightForFifteenStepsStopsTheChange)
{
    // Set by hand with no upload behind it, so nothing will ever clear it and the change can only
    // run out of steps.
    defaults().setBool(keys::isHitInProgress, true);
    select(plainTask(81003, 7));
    model().changeStatus(1, {});
    // A waiting step needs both calls: the clock makes it due and draining the main queue runs it.
    // After 14 rounds the change still waits, and the fifteenth ends it.
    for (int step = 0; step < 14; ++step) {
        kit::Clock::advance(1.0);
        kit::Dispatch::drainMain();
    }
    EXPECT_TRUE(model().isChangeOnRoad(81003)) << "still waiting after 14 steps";
    kit::Clock::advance(1.0);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(model().isChangeOnRoad(81003));
    // The count ends one above the 15 one-second steps.
    EXPECT_EQ(model().hitProgessCount, 16);
    EXPECT_EQ(messages.last(), QStringLiteral("Location is updating. Please try again."));
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
}

TEST_F(StatusRoadTest, FiveFailedUploadsStopTheChange)
{
    defaults().setArray(keys::locationArray,
                        {QVariantMap{{"lat", 51.45}, {"lng", -2.58}, {"tm_stmp", "1714550401000"}}});
    sim.setReply("update_fleet_location", sim::SimReply::json({{"status", 201}, {"message", "Refused"}}));
    select(plainTask(81004, 7));
    model().changeStatus(1, {});
    // One round is one attempt: the upload arrives, its refusal is shown, and a second passes
    // before the next. The messages are cleared each time, or the "Refused" of the first attempt
    // would satisfy the wait of the second before its own reply was handled.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return sim.requests("update_fleet_location").size() == attempt; }));
        ASSERT_TRUE(waitUntil([&] { kit::Dispatch::drainMain(); return messages.contains("Refused"); }));
        messages.clear();
        kit::Clock::advance(1.0);
        kit::Dispatch::drainMain();
    }
    EXPECT_TRUE(settle(81004));
    EXPECT_EQ(sim.requests("update_fleet_location").size(), 5);
    // After the fifth refusal the general message takes the place of the platform's own, and the
    // change ends without a status request.
    EXPECT_EQ(messages.last(), QStringLiteral("Unable to process the request. Please try again"));
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
    EXPECT_EQ(LocationTracker::shared().queue().size(), 1) << "nothing acknowledged, nothing leaves";
}

TEST_F(StatusRoadTest, AFailedSyncPassSendsNoStatusAndAlertsOnce)
{
    // Two other tasks hold offline changes; the platform refuses both.
    for (qint64 other : {82001, 82002}) {
        // Two tasks are used so that the single alert checked below says something: two refused
        // records must not raise two alerts.
        TaskPtr o = plainTask(other, 1);
        ASSERT_TRUE(DatabaseManager::shared().saveTask(*o, other, Auxillary::todayDateString(), 0));
        ASSERT_TRUE(DatabaseManager::shared().saveUnsyncedTask(other, 4, "", "", "", "Arrived"));
    }
    sim.setReply("update_offline_data", sim::SimReply::json({{"status", 201}, {"message", "Not now"}}));
    select(plainTask(81005, 7));
    change(1);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
    EXPECT_EQ(screen->count("showStatusSyncAlert"), 1);
    EXPECT_EQ(screen->calls.filter("showStatusSyncAlert").first(), QStringLiteral("showStatusSyncAlert 1 Not now"));

    // 101 during the pass: the session alert instead.
    sim.setReply("update_offline_data", sim::SimReply::json({{"status", 101}, {"message", "Session over"}}));
    // The same task is changed again, which works only because the failed pass left it free. This
    // time 101 ends the pass, and it raises the session alert where 201 raised the sync alert.
    change(1);
    EXPECT_EQ(screen->count("showSessionExpiredAlert"), 1);
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
}

TEST_F(StatusRoadTest, RepliesOfEveryShapeEndInTheirBranch)
{
    // Only the reply that cannot be read moves the task, from 7 to 1, because the change is then
    // kept on the device. A reply that can be read but does not accept the change leaves 7 and
    // keeps nothing, even when its message says "Done".
    struct Case {
        const char *what;
        std::optional<sim::SimReply> reply; // absent: an HTML page
        qint64 statusAfter;
        bool keptOffline;
        QString message;
    } cases[] = {
        {"an HTML page is no answer: kept offline", std::nullopt, 1, true, ""},
        {"{}", sim::SimReply::json({}), 7, false, "Unable to process the request. Please try again"},
        {"status as text", sim::SimReply::json({{"status", "200"}, {"message", "Done"}}), 7, false, "Done"},
        {"200 with data a list: only a refresh", sim::SimReply::json({{"status", 200}, {"data", QJsonArray{}}}), 7,
         false, ""},
        {"201", sim::SimReply::json({{"status", 201}, {"message", "Refused"}}), 7, false, "Refused"},
    };
    qint64 jobId = 83000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A job id of its own for each case keeps a change stored by one row out of the count of
        // another.
        ++jobId;
        messages.clear();
        if (c.reply) {
            sim.setFailure("change_job_status", std::nullopt);
            sim.setReply("change_job_status", *c.reply);
        } else {
            sim.clearReply("change_job_status");
            sim.setFailure("change_job_status", sim::Failure::htmlBody);
        }
        TaskPtr t = select(plainTask(jobId, 7));
        change(1);
        EXPECT_EQ(t->jobStatus, c.statusAfter);
        EXPECT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(jobId).size(), c.keptOffline ? 1 : 0);
        if (!c.message.isEmpty())
            EXPECT_TRUE(messages.contains(c.message)) << messages.join('|').toStdString();
    }
    sim.setFailure("change_job_status", std::nullopt);
}

TEST_F(StatusRoadTest, OfflineChangesAreStoredTogetherWithTheirOwnNameAndSentOnceInOrder)
{
    // Start and arrival are made with no network. Each becomes a record of its own with its own
    // name, so the later arrival must not overwrite the start.
    setOnline(false);
    TaskPtr t = select(plainTask(84001, 7));
    model().positiveAction(); // start
    ASSERT_TRUE(settle(84001));
    model().positiveAction(); // arrival
    ASSERT_TRUE(settle(84001));
    EXPECT_EQ(t->jobStatus, 4);
    EXPECT_EQ(screen->count("showNoInternetView"), 2);
    const auto kept = DatabaseManager::shared().fetchUnsyncedTasks(84001);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].job_status, 1);
    EXPECT_EQ(kept[0].status, QStringLiteral("Started"));
    EXPECT_EQ(kept[1].job_status, 4);
    EXPECT_EQ(kept[1].status, QStringLiteral("Arrived"));
    const auto record = DatabaseManager::shared().fetchTask(84001);
    ASSERT_TRUE(record);
    // The stored task carries the latest status, 4, with sync 0, while the two records keep the
    // steps that led there.
    EXPECT_EQ(record->sync, 0);
    EXPECT_EQ(record->task->jobStatus, 4);
    EXPECT_TRUE(sim.requests().isEmpty());

    // The network returns: the next change waits for the pass that sends the offline ones first.
    setOnline(true);
    t->arrivedOptionalField = rule(1);
    model().positiveAction(); // successful
    ASSERT_TRUE(settle(84001));
    // The 1 and 4 come from the kept records and the 2 from the change just made. One pass carries
    // both records, and the new status has to wait for it, or the log would begin with 2.
    EXPECT_EQ(loggedStatuses(sim.taskBoard(), 84001), (QList<int>{1, 4, 2}));
    EXPECT_EQ(sim.requests("update_offline_data").size(), 1);
    EXPECT_TRUE(DatabaseManager::shared().fetchUnsyncedTasks(84001).isEmpty());
}

TEST_F(StatusRoadTest, OfflineWorkNotAllowedDropsTheChange)
{
    setOnline(false);
    // With offline work off there is nowhere to keep the change. The task stays at 7 and nothing
    // is stored, but the user still sees the view for a missing network.
    defaults().setInteger(keys::appCaching, 0);
    TaskPtr t = select(plainTask(84002, 7));
    change(1);
    EXPECT_EQ(t->jobStatus, 7);
    EXPECT_FALSE(DatabaseManager::shared().taskExists(84002));
    EXPECT_EQ(screen->count("showNoInternetView"), 1);
}

TEST_F(StatusRoadTest, AnOfflineStartOfADeliveryWaitsForItsUnfinishedPickup)
{
    setOnline(false);
    TaskPtr pickup = plainTask(84010, 7);
    pickup->jobType = 0;
    // The pickup is neither selected nor in a list, so the store is the one place where its status
    // 7 can be found. That is enough to hold the delivery back.
    ASSERT_TRUE(DatabaseManager::shared().saveTask(*pickup, 84010, Auxillary::todayDateString(), 1));
    TaskPtr delivery = select(plainTask(84011, 7));
    delivery->pickupJobId = 84010;
    change(1);
    EXPECT_EQ(delivery->jobStatus, 7);
    EXPECT_EQ(screen->count("askOpenPickupTask 84010"), 1);
    EXPECT_EQ(screen->pickupMessage, QStringLiteral("Pickup not fully completed yet. Please complete pickup Task first."));
    // The refusal comes before anything is kept, otherwise the next pass would send a start that
    // the pickup does not allow yet.
    EXPECT_TRUE(DatabaseManager::shared().fetchUnsyncedTasks(84011).isEmpty());
}

TEST_F(StatusRoadTest, AnOfflineAcceptanceOfAPickupRecordsItsDeliveryToo)
{
    setOnline(false);
    TaskPtr pickup = select(plainTask(84020, 0));
    pickup->jobType = 0;
    // The two tasks point at each other by id, and the delivery is also set as the selected pair.
    // Accepting the pickup must then move both from 0 to 7.
    pickup->deliveryJobId = 84021;
    TaskPtr delivery = plainTask(84021, 0);
    delivery->pickupJobId = 84020;
    Singleton::shared().selectedDeliveryJobDetails = delivery;
    model().positiveAction();
    ASSERT_TRUE(settle(84020));
    EXPECT_EQ(pickup->jobStatus, 7);
    EXPECT_EQ(delivery->jobStatus, 7);
    ASSERT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(84020).size(), 1);
    // The delivery needs a record under its own id, because the pickup's record says nothing about
    // it when the pass sends the changes later.
    const auto other = DatabaseManager::shared().fetchUnsyncedTasks(84021);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other.first().job_status, 7);
    EXPECT_EQ(other.first().status, QStringLiteral("Accepted"));
}

TEST_F(StatusRoadTest, AFailedOfflineWriteLeavesNeitherRecordAndRestoresTheStatus)
{
    setOnline(false);
    // The store has to exist with its tables before the second connection opens it, since SQLite
    // cannot create a trigger on a table that is not there.
    ASSERT_TRUE(DatabaseManager::shared().isAvailable());
    {
        // A second connection makes every new status change fail inside the store's transaction.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "blocker");
        db.setDatabaseName(DatabaseManager::storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // RAISE(ABORT) makes the insert itself fail, so the error comes in the middle of the
        // store's work, after it has begun. The task's record written with it must disappear as
        // well, which the checks on taskExists and the count below show.
        ASSERT_TRUE(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON UnsyncedTask BEGIN SELECT RAISE(ABORT, 'full'); END"));
        db.close();
    }
    // Comes after the inner block on purpose: the connection and its query must be destroyed
    // before the name is removed, or Qt warns that it is still in use.
    QSqlDatabase::removeDatabase("blocker");
    TaskPtr t = select(plainTask(84030, 7));
    change(1);
    EXPECT_EQ(t->jobStatus, 7);
    EXPECT_FALSE(DatabaseManager::shared().taskExists(84030));
    EXPECT_EQ(DatabaseManager::shared().countUnsyncedTasks(), 0);
    EXPECT_TRUE(messages.contains("Unable to process the request. Please try again"));
}

TEST_F(StatusRoadTest, AChangeKeptBeforeARestartIsSentByTheNextPassOnce)
{
    setOnline(false);
    select(plainTask(84040, 7));
    change(1);
    ASSERT_EQ(DatabaseManager::shared().countUnsyncedTasks(), 1);
    // The platform had applied it before its answer was lost: the replay is not applied twice.
    sim.taskBoard().apply(84040, 1);
    // A new process: only the store remains.
    const auto agent = Singleton::shared().fleetDetails.load();
    // Drops the shared objects, so the agent is read out before this line and put back after it.
    // The kept change is not carried over by hand: it has to come from the store.
    kit::Shared::resetAllForTests();
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    Singleton::shared().fleetDetails = agent;
    setOnline(true);
    auto pass = OfflineDataModel::make();
    pass->syncUnsyncedTasksFromJobDetail();
    ASSERT_TRUE(waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 20000));
    EXPECT_EQ(sim.requests("update_offline_data").size(), 1);
    // The log holds a single 1, the one applied before the restart, though the record was sent
    // again. The record must leave the store all the same, or each later pass would repeat it.
    EXPECT_EQ(loggedStatuses(sim.taskBoard(), 84040), QList<int>{1});
    EXPECT_EQ(DatabaseManager::shared().countUnsyncedTasks(), 0);
}

TEST_F(StatusRoadTest, OneChangeAtATimePerTask)
{
    select(plainTask(84050, 7));
    // The second call and the positive action come while the first change is still on its way, and
    // both must be turned away without a request.
    model().changeStatus(1, {});
    model().changeStatus(1, {});
    model().positiveAction();
    ASSERT_TRUE(settle(84050));
    EXPECT_EQ(sentChanges(), QStringList{"84050:1"});
}

// The detail's copy may be replaced by a fresh read while the change travels: the copy it shows
// then gets the change once, whether it was read before the platform took the change or after.
TEST_F(StatusRoadTest, AnAcceptedChangeLandsOnTheCopyTheDetailShowsNow)
{
    struct Case {
        const char *fresh;
        qint64 freshStatus;
        int freshLines;
    };
    // Both rows must end with one line. The first copy has none and gets the change's line, 0 + 1;
    // the second was read with the line already in it, 1 + 0, and adding another would double it.
    const Case cases[] = {{"read before the platform took it", 7, 0}, {"read after", 1, 1}};
    qint64 job = 84055;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fresh);
        ++job;
        sim.taskBoard().setStatus(job, 7);
        TaskPtr asked = select(plainTask(job, 7));
        ASSERT_TRUE(DatabaseManager::shared().saveTask(*asked, job, Auxillary::todayDateString(), 1));
        model().changeStatus(1, {});
        // Selecting here, between the start of the change and its reply, replaces the copy the
        // change was started with. The name set on the new copy shows later which of the two was
        // written to the store.
        TaskPtr fresh = select(plainTask(job, c.freshStatus));
        fresh->customerUsername = QStringLiteral("Read afresh");
        for (int i = 0; i < c.freshLines; ++i)
            fresh->taskHistoryArray->append(std::make_shared<TaskHistory>(QJsonObject{{"description", "Started at"}}));
        ASSERT_TRUE(settle(job));
        EXPECT_EQ(fresh->jobStatus, 1);
        ASSERT_EQ(fresh->taskHistoryArray->size(), 1) << "the shown copy holds the change's line once";
        const auto stored = DatabaseManager::shared().fetchTask(job);
        ASSERT_TRUE(stored && stored->task);
        EXPECT_EQ(stored->task->jobStatus, 1);
        EXPECT_EQ(stored->task->customerUsername, QStringLiteral("Read afresh")) << "the store keeps the copy shown";
    }
}

// The day's list, loaded again while the task was open, holds a copy of its own: a start the
// platform took online, or one kept offline, reaches it with the change's history line, as the
// store's copy holds it; a copy read after the platform took the change holds the line already.
TEST_F(StatusRoadTest, AChangeReachesTheDaysOwnCopyWithItsHistoryLineOnce)
{
    struct Case {
        const char *name;
        bool online;
        qint64 listedStatus;
        int listedLines;
    };
    const Case cases[] = {{"online", true, 7, 0}, {"kept offline", false, 7, 0}, {"online, listed after it was taken", true, 1, 1}};
    qint64 job = 84070;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++job;
        setOnline(c.online);
        sim.taskBoard().setStatus(job, 7);
        select(plainTask(job, 7));
        ASSERT_TRUE(DatabaseManager::shared().saveTask(*Singleton::shared().selectedTaskDetails, job,
                                                       Auxillary::todayDateString(), 1));
        // The list gets its own object, so that it can pass only if the change is carried over to
        // it. In the third case it already holds status 1 and the line, and must stay as it is.
        const TaskPtr listed = plainTask(job, c.listedStatus);
        for (int i = 0; i < c.listedLines; ++i)
            listed->taskHistoryArray->append(std::make_shared<TaskHistory>(QJsonObject{{"description", "Started at"}}));
        NetworkingHelper::shared().dayTasksListArray = {{listed}};
        change(1);
        EXPECT_EQ(listed->jobStatus, 1);
        EXPECT_EQ(listed->taskHistoryArray->size(), 1) << "the list's copy holds the change's line once";
        const auto stored = DatabaseManager::shared().fetchTask(job);
        ASSERT_TRUE(stored && stored->task && stored->task->taskHistoryArray);
        // The store's copy is counted apart from the list's: each must hold the line once.
        EXPECT_EQ(stored->task->taskHistoryArray->size(), 1);
        NetworkingHelper::shared().dayTasksListArray.clear();
    }
    setOnline(true);
}

// The tasks of the group an acceptance moves with it are shown moved in the day list too, online
// or kept offline: the list never offers "Accept" again for a task the store holds accepted.
TEST_F(StatusRoadTest, AnAcceptanceMovesTheDaysCopiesOfItsGroupsTasks)
{
    qint64 job = 84200;
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "kept offline");
        setOnline(online);
        // Ids are taken from left to right, 84201 and 84202 in the first round and 84203 and 84204
        // in the second, so what the online round stored cannot affect the offline one.
        const qint64 first = ++job, second = ++job;
        for (qint64 j : {first, second})
            sim.taskBoard().setStatus(j, 0);
        const TaskPtr opened = select(plainTask(first, 0));
        const TaskPtr grouped = plainTask(second, 0);
        // The group ties the two tasks together for the acceptance. The second task exists twice,
        // as the group's copy and as the list's, and both must move to 7.
        Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{opened, grouped};
        const TaskPtr listed = plainTask(second, 0);
        NetworkingHelper::shared().dayTasksListArray = {{plainTask(first, 0), listed}};
        change(7);
        EXPECT_EQ(grouped->jobStatus, 7);
        EXPECT_EQ(listed->jobStatus, 7);
        EXPECT_TRUE(listed->taskHistoryArray->isEmpty()) << "no line of the change made on another task";
        NetworkingHelper::shared().dayTasksListArray.clear();
        Singleton::shared().selectedTaskRelatedArray.reset();
    }
    // The last round ran offline, so the network is put back.
    setOnline(true);
}

namespace {
// The task's door where the fix is, and an arrival there made automatically.
void arriveAutomaticallyAtTheFix(TasksAssignedToDate &t)
{
    // These are the same coordinates as the position the tests supply, so the distance is 0 and
    // within a range of 100. The arrived setting must be on the task already, because it is copied
    // into the list of settings below.
    t.jobLatitude = QStringLiteral("51.4545");
    t.jobLongitude = QStringLiteral("-2.5879");
    t.autoArriveOptionalField = rule(100);
    t.appOptionalFieldArray = QList<AppOptionalFieldsPtr>{t.autoArriveOptionalField, t.arrivedOptionalField};
}
} // namespace

// Within a task's range every fix asks for the arrival again: while one is on its way, neither the
// detail's check nor the list's sends another, so the platform and the history get it once.
TEST_F(StatusRoadTest, AnArrivalIsAskedOnceWhateverTheFixesMeanwhile)
{
    // The tracker is made first, because making it later would replace the position source set on
    // the next line.
    LocationTracker::shared();
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4545, -2.5879)); });
    const auto roads = arrivalRoads();
    qint64 job = 84100;
    for (const auto &[road, fix] : roads) {
        SCOPED_TRACE(road);
        ++job;
        sim.taskBoard().setStatus(job, 1);
        TaskPtr t = select(plainTask(job, 1));
        arriveAutomaticallyAtTheFix(*t);
        // The requests add up over both roads, so each round counts from here.
        const qsizetype before = sim.requests("change_job_status").size();
        // Three calls with no wait between them stand for positions that come in while the first
        // arrival is still travelling.
        for (int i = 0; i < 3; ++i)
            fix(t);
        ASSERT_TRUE(settle(job));
        EXPECT_EQ(sim.requests("change_job_status").size() - before, 1);
        EXPECT_EQ(loggedStatuses(sim.taskBoard(), job), QList<int>{4});
        EXPECT_EQ(t->jobStatus, 4);
        EXPECT_EQ(t->taskHistoryArray->size(), 1);
    }
    AgentPosition::setCurrentFixSource({});
}

// A start kept offline and not sent yet, the network back: an automatic arrival goes behind the
// start, else the pass's older record would move the task back on the platform after it.
TEST_F(StatusRoadTest, AnAutomaticArrivalGoesBehindAStartNotSentYet)
{
    LocationTracker::shared();
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4545, -2.5879)); });
    const auto roads = arrivalRoads();
    qint64 job = 84190;
    for (const auto &[road, fix] : roads) {
        SCOPED_TRACE(road);
        ++job;
        // The platform stays at 7 while the device goes on to 1, so it has yet to hear of the
        // start when the network returns.
        sim.taskBoard().setStatus(job, 7);
        TaskPtr t = select(plainTask(job, 7));
        arriveAutomaticallyAtTheFix(*t);
        setOnline(false);
        change(1);
        setOnline(true);
        const qsizetype before = sim.requests("change_job_status").size();
        fix(t);
        ASSERT_TRUE(settle(job));
        // The arrival must be kept behind the start and not sent by itself. Nothing has gone
        // through change_job_status here, though the network is back.
        EXPECT_EQ(sim.requests("change_job_status").size(), before) << "the arrival went online ahead of the start";
        // The next pass sends both, in the order they were made.
        auto pass = OfflineDataModel::make();
        pass->syncUnsyncedTasksFromJobDetail();
        ASSERT_TRUE(waitUntil([] { return !OfflineDataModel::isSyncRunning(); }, 20000));
        EXPECT_EQ(loggedStatuses(sim.taskBoard(), job), (QList<int>{1, 4}));
        EXPECT_EQ(sim.taskBoard().status(job), 4);
        EXPECT_EQ(t->jobStatus, 4);
    }
    AgentPosition::setCurrentFixSource({});
}

TEST_F(StatusRoadTest, AReplyIsAppliedToTheTaskItWasSentFor)
{
    TaskPtr first = select(plainTask(84060, 7));
    model().changeStatus(1, {});
    // The selection moves while the first reply is still on its way. Applying the reply to
    // whatever task is selected would mark 84061 as started.
    TaskPtr second = select(plainTask(84061, 7));
    ASSERT_TRUE(settle(84060));
    EXPECT_EQ(first->jobStatus, 1);
    EXPECT_EQ(second->jobStatus, 7);
}

TEST_F(StatusRoadTest, OnlyAnAcceptedArrivalCountsAsOne)
{
    int arrivals = 0;
    QObject owner;
    kit::NotificationCenter::defaultCenter().addObserver(&owner, notificationName::updateHomeDataOnArrived,
                                                         [&](const kit::Notification &) { ++arrivals; });
    // The normaliser hands 410 on as a success, so the arrival must be judged by the status 200
    // and not by that flag. Here neither the notification nor the stored mark may appear.
    sim.setReply("change_job_status",
                 sim::SimReply::json({{"status", 410}, {"message", "Pickup first"}, {"data", QJsonObject{{"job_id", 1}}}}));
    select(plainTask(84070, 1));
    change(4);
    EXPECT_EQ(arrivals, 0);
    EXPECT_NE(defaults().string(keys::hasArrived), QStringLiteral("2"));

    sim.clearReply("change_job_status");
    sim.taskBoard().setStatus(84071, 1);
    select(plainTask(84071, 1));
    change(4);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(defaults().string(keys::hasArrived), QStringLiteral("2"));
}

TEST_F(StatusRoadTest, ACompletionShowsItsEarningsAndTotals)
{
    // The agent is copied, changed and put back as a new object, so anything still holding the old
    // one does not see it change.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->rating_comments = 1;
    Singleton::shared().fleetDetails = agent;
    sim.taskBoard().setStatus(84080, 4);
    TaskPtr t = select(plainTask(84080, 4));
    change(2);
    EXPECT_EQ(t->jobStatus, 2);
    EXPECT_EQ(screen->count("presentCompletedTaskEarnings 2 1 6.2 18 1"), 1) << screen->calls.join('|').toStdString();
    // The totals are not on the task beforehand: they arrive with the completion and must be
    // written to the task as well as shown.
    EXPECT_EQ(t->driverJobTotal, QStringLiteral("9.46"));
    EXPECT_EQ(t->customerJobTotal, QStringLiteral("12"));
    EXPECT_EQ(screen->count("handleStatusChanged 1"), 1);

    // A finished task refuses further changes.
    change(3, QStringLiteral("late"));
    // The platform keeps 2: a completed task is not turned into a failed one by a late request.
    EXPECT_EQ(sim.taskBoard().status(84080), 2);
    EXPECT_TRUE(messages.contains("This task is already finished"));
}

TEST_F(StatusRoadTest, ARefusedDeliveryHandsOverToItsPickupAndOpensOnlyThatJob)
{
    // 61001 is the pair's pickup (accepted), 61002 its delivery: the stand-in refuses the start.
    TaskPtr delivery = select(StatusFixture::task("pickup_delivery_pair", [](QJsonObject &json) {
        json.insert("job_id", 61002);
        json.insert("job_type", 1);
    }));
    delivery->jobStatusLocallyChanged = 7;
    change(1);
    // The question about the pickup can come after the change itself has settled, so it needs a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] { kit::Dispatch::drainMain(); return screen->count("askOpenPickupTask") > 0; }));
    EXPECT_EQ(screen->count("askOpenPickupTask 61001"), 1);
    EXPECT_EQ(delivery->jobStatus, 7);
    // The refused delivery is kept as the selected pair, so it is not lost when the pickup is
    // opened in its place.
    EXPECT_EQ(Singleton::shared().selectedDeliveryJobDetails, delivery);

    model().openPickupTask(61001);
    ASSERT_TRUE(waitUntil([] { kit::Dispatch::drainMain(); return Singleton::shared().selectedTaskDetails->jobId == 61001; }));
    EXPECT_EQ(screen->count("refreshAndMinimiseSheet"), 1);
    // The job asked for must be the pickup, 61001, and not the delivery that was open.
    EXPECT_EQ(sim.requests("view_task_via_id").last().parameters.value("job_id").toInteger(), 61001);
}

TEST_F(StatusRoadTest, AnArrivalAfterAStartKeptOfflineFollowsItOffline)
{
    LocationTracker::shared(); // the tracker installs its own source when made
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(51.4545, -2.5879)); });
    // The device is online, but the reply to the start cannot be read, so the start is kept on the
    // device. The automatic arrival that follows at the same place must then join it as a second
    // record.
    sim.setFailure("change_job_status", sim::Failure::htmlBody);
    TaskPtr t = select(plainTask(84090, 7));
    t->jobLatitude = QStringLiteral("51.4545");
    t->jobLongitude = QStringLiteral("-2.5879");
    t->autoArriveOptionalField = rule(100);
    t->appOptionalFieldArray = QList<AppOptionalFieldsPtr>{t->autoArriveOptionalField, t->arrivedOptionalField};
    change(1);
    const auto kept = DatabaseManager::shared().fetchUnsyncedTasks(84090);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].job_status, 1);
    EXPECT_EQ(kept[1].job_status, 4);
    EXPECT_EQ(sim.requests("change_job_status").size(), 1) << "the arrival did not go online ahead of the start";
    sim.setFailure("change_job_status", std::nullopt);
    AgentPosition::setCurrentFixSource({});
}

// The status road outlives a session: a reply that comes back after the session ended applies
// nothing to the task, its history or the store, and the task is free for the next change.
TEST_F(StatusRoadTest, AReplyOfAnEndedSessionAppliesNothingAndLeavesTheTaskFree)
{
    sim.taskBoard().setStatus(84080, 7);
    TaskPtr t = select(plainTask(84080, 7));
    ASSERT_TRUE(DatabaseManager::shared().saveTask(*t, 84080, Auxillary::todayDateString(), 1));
    sim.setFailure("change_job_status", sim::Failure::timeout);
    model().positiveAction();
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    SessionEpoch::advance();
    // The failure is lifted first, so that the held request is answered by the normal route. The
    // reply is then a real acceptance, and only the ended session can keep it from being applied.
    sim.setFailure("change_job_status", std::nullopt);
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(settle(84080));
    EXPECT_FALSE(model().isChangeOnRoad(84080));
    // The empty history and the stored 7 show that the acceptance was dropped, while the road
    // itself was still closed.
    EXPECT_TRUE(t->taskHistoryArray->isEmpty());
    EXPECT_EQ(DatabaseManager::shared().fetchTask(84080)->task->jobStatus, 7);
}

// The location step's reply dropped because its session ended while it travelled still ends the
// road: the overlay comes down, no upload counts as in flight, and the task is free.
TEST_F(StatusRoadTest, ASessionEndedDuringTheLocationStepEndsTheRoad)
{
    defaults().setArray(keys::locationArray,
                        {QVariantMap{{"lat", 51.45}, {"lng", -2.58}, {"tm_stmp", "1714550401000"}}});
    select(plainTask(84081, 7));
    sim.setFailure("update_fleet_location", sim::Failure::timeout);
    model().changeStatus(1, {});
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    // The upload is in flight at this point. If the dropped reply left the mark up, later changes
    // would wait their 15 steps and stop.
    EXPECT_TRUE(defaults().boolValue(keys::isHitInProgress));
    SessionEpoch::advance();
    sim.setFailure("update_fleet_location", std::nullopt);
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(settleReplies());
    EXPECT_FALSE(model().isChangeOnRoad(84081));
    // One more second lets a step still waiting on the clock run, so the checks below see the
    // final state.
    kit::Clock::advance(1.0);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(defaults().boolValue(keys::isHitInProgress));
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_TRUE(sim.requests("change_job_status").isEmpty());
}

} // namespace drovel::test

namespace drovel::test {

// A change that waits (behind a running sync pass, or on another location upload in flight) and
// whose session ends meanwhile goes no further when the wait is over: nothing is sent, online or
// off, and nothing of it is written to the store.
TEST_F(StatusRoadTest, AChangeWhoseSessionEndedWhileItWaitedSendsAndWritesNothing)
{
    // The two waits end differently: a pass ends when its held reply comes, an upload when the
    // mark is cleared. The change must look at its session again after either.
    enum class Wait { syncPass, uploadInFlight };
    const struct Case {
        const char *name;
        Wait wait;
        bool online; // when the wait is over
    } cases[] = {{"behind a pass, online", Wait::syncPass, true},
                 {"behind a pass, offline", Wait::syncPass, false},
                 {"on an upload, online", Wait::uploadInFlight, true},
                 {"on an upload, offline", Wait::uploadInFlight, false}};
    qint64 jobId = 85000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++jobId;
        // The case before ended its session, so each one has to begin a new one, with the network
        // up and an empty list of requests.
        SessionEpoch::begin();
        kit::Reachability::shared().force(true);
        sim.clearRequests();
        const auto sentSinceTheEnd = [&] {
            QStringList paths;
            for (const sim::RecordedRequest &r : sim.requests())
                paths << r.path;
            return paths;
        };
        if (c.wait == Wait::syncPass) {
            // Another task's kept change: the pass the change waits for holds it at the platform.
            TaskPtr other = plainTask(jobId + 100, 1);
            ASSERT_TRUE(DatabaseManager::shared().saveTask(*other, jobId + 100, Auxillary::todayDateString(), 0));
            ASSERT_TRUE(DatabaseManager::shared().saveUnsyncedTask(jobId + 100, 4, "", "", "", "Arrived"));
            sim.setFailure("update_offline_data", sim::Failure::timeout);
        } else {
            // Only the mark is set, with no upload behind it, so the test decides when the wait is
            // over.
            defaults().setBool(keys::isHitInProgress, true);
        }
        select(plainTask(jobId, 7));
        model().changeStatus(1, {});
        if (c.wait == Wait::syncPass)
            ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
        kit::Clock::advance(1.0);
        kit::Dispatch::drainMain();
        ASSERT_TRUE(model().isChangeOnRoad(jobId)) << "waiting";
        // Cleared once the change is known to be waiting, so that the list read at the end holds
        // only what was sent after the session ended, not the pass's own request.
        sim.clearRequests();

        SessionEpoch::advance();
        // Set before the wait is released, because the change would choose between sending and
        // keeping by the network it finds then. Both choices must be closed to it.
        kit::Reachability::shared().force(c.online);
        if (c.wait == Wait::syncPass) {
            sim.setFailure("update_offline_data", std::nullopt);
            sim.answerHeldAsRoutes();
            ASSERT_TRUE(settleReplies());
        } else {
            defaults().setBool(keys::isHitInProgress, false);
        }
        // Several rounds, because one step can lead to another: a reply may queue work that waits
        // for the clock. A single round could miss a request sent late.
        for (int step = 0; step < 3; ++step) {
            settleReplies();
            kit::Clock::advance(1.0);
            kit::Dispatch::drainMain();
        }
        settleBackgroundWork();
        EXPECT_FALSE(model().isChangeOnRoad(jobId));
        EXPECT_EQ(sentSinceTheEnd(), QStringList());
        // The task was only selected and never saved, so a record under its id could come only
        // from the waiting change.
        EXPECT_FALSE(DatabaseManager::shared().fetchTask(jobId)) << "written to the store for no session";
        // The other task may still be listed for sending, so only this job id is looked for.
        EXPECT_FALSE(DatabaseManager::shared().fetchJobIdsToSync().contains(jobId));
    }
    kit::Reachability::shared().force(true);
}

} // namespace drovel::test
