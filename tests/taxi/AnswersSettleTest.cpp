// Every kind of answer that keeps something beyond its screen, answered with the screen open and
// again after it has gone: both end with the same task in memory, store, session, overlay and
// session models; only the drawing differs.
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "SimTaskBoard.h"

#include "availability/AvailabilityController.h"
#include "availability/CapactiyManagementViewController.h"
#include "detail/DetailController.h"
#include "detail/FieldUploads.h"
#include "lists/NewTasksController.h"
#include "model/AvailabilityDay.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/NetworkingHelper.h"
#include "profile/ProfileViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "taxi/TaxiController.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::test {
namespace {

enum class Answer { accepted, sessionLost, refused, unanswered };

// Feeds the trace message of a failing row. The switch has no default, so a compiler that warns
// about unhandled enumerators can point here when one is added. The return after it is reached
// only by a value outside the enum.
const char *nameOf(Answer answer)
{
    switch (answer) {
    case Answer::accepted: return "accepted";
    case Answer::sessionLost: return "101";
    case Answer::refused: return "refused";
    case Answer::unanswered: return "kept offline";
    }
    return "";
}

// What outlives the screen, as the test reads it after an answer has settled.
struct Settled {
    // None when the row works without a task, as the profile and capacity rows do.
    std::optional<qint64> taskStatus;   // the asking task in memory
    // None when there is no task, when it has no id, or when the store has no row for it. The rows
    // expect none after a 101 and a kept copy after a refusal.
    std::optional<qint64> storedStatus; // its copy in the store
    // The defaults describe a signed-in agent with no overlay, so an expected value sets only what
    // differs from that. No row sets overlay, so an activity indicator still showing after the
    // reply fails the comparison.
    bool signedIn = true;
    bool overlay = false;
    // Kept as text so that one type serves rows that watch quite different things, and so that a
    // mismatch can be read straight from the failure message.
    QString models; // what the kind keeps in the session's models or the store besides

    // Compares member by member, so a field added here joins the comparison by itself. PrintTo
    // below has to be extended by hand, or the failure message would hide the field that differs.
    bool operator==(const Settled &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Settled.
// Without it a failed EXPECT_EQ would print raw bytes.
void PrintTo(const Settled &s, std::ostream *os)
{
    // An empty optional prints as "none", which keeps a missing status apart from status 0.
    const auto text = [](std::optional<qint64> v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{task " << text(s.taskStatus) << ", stored " << text(s.storedStatus) << ", signed in " << s.signedIn
        << ", overlay " << s.overlay << ", models \"" << s.models.toStdString() << "\"}";
}

constexpr qint64 kRide = 990101;
constexpr qint64 kDelivery = 990102;
constexpr qint64 kGroupMate = 990103;

// Lists the first task of each offer group in order. Groups {7} and {8} give "offers [7,8]". An
// empty group or a null first task shows as "?", and a task without an id as 0, so a broken list
// still yields text to compare.
QString offerIds()
{
    QStringList ids;
    for (const auto &group : NetworkingHelper::shared().newTaskListArray)
        ids << (group.isEmpty() || !group.first() ? QStringLiteral("?") : QString::number(group.first()->jobId.value_or(0)));
    return QStringLiteral("offers [%1]").arg(ids.join(QLatin1Char(',')));
}

// Makes one group of one task in status 0 per id, so offersOf({1, 2}) has two groups. Each call
// builds new task objects, and two lists made from the same ids share nothing.
QList<QList<TaskPtr>> offersOf(std::initializer_list<qint64> ids)
{
    QList<QList<TaskPtr>> offers;
    for (qint64 id : ids)
        offers << QList<TaskPtr>{TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", id}, {"job_status", 0}})};
    return offers;
}

class AnswersSettle : public SimScreenFixture {
protected:
    // One row of the table. run() calls open, then ask, delivers the reply and calls models. The
    // test compares the outcome with expected, once with the screen open and once with it gone.
    // The functions run twice per answer, so they must not depend on what an earlier run left.
    struct Kind {
        const char *name;
        // The path whose request is held. It may stay empty for a row that is only ever
        // unanswered, since run() does not read it then.
        QString path;
        // The answers the row is tried with. Answer::unanswered belongs only to rows that take the
        // network away in open, because run() then holds nothing and expects no request.
        QList<Answer> answers;
        // Opens the screen (and selects its task); returns it.
        std::function<kit::ViewController *()> open;
        // Sends the request, unless the screen asked as it loaded.
        std::function<void(kit::ViewController &)> ask;
        // The platform's accepted reply; none: as the stand-in's route answers it.
        std::optional<QJsonObject> accepted;
        // Read after the reply has settled and before an open screen is popped, so it must read
        // state that outlives the screen and must not touch the screen itself.
        std::function<QString()> models;
        // Takes the answer but not whether the screen was open, because one result has to hold for
        // both.
        std::function<Settled(Answer)> expected;
    };

    void SetUp() override
    {
        SimScreenFixture::SetUp();
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
        kit::UserDefaults::standard().setBool(keys::isHitInProgress, false);
        // The same day that selectStored files its task under in the store.
        NetworkingHelper::shared().currentDate = Auxillary::todayDateString();
    }
    void TearDown() override
    {
        // The offline rows leave the network forced off, and nothing in the loop turns it on again
        // after the last row. It comes back before the base class tears down.
        kit::Reachability::shared().force(true);
        Singleton::shared().isTaxiTask = false;
        SimScreenFixture::TearDown();
    }

    // A fresh stack for each row: a log-out replaces the window's root.
    void freshSession()
    {
        // A sign-in: a session of its own begins.
        SessionEpoch::begin();
        // A row that ended in 101 or a log-out left no token and no agent. Without these two lines
        // the next row would start signed out and its signedIn value would mean nothing.
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // The fixture keeps its own reference to the agent, so the same object returns to the
        // session after a log-out, together with any settings a test changed on it.
        Singleton::shared().fleetDetails = agent;
        Singleton::shared().capacityDataModel.reset();
        Singleton::shared().availabilityData.clear();
        Singleton::shared().selectedTaskRelatedArray.reset();
        Singleton::shared().selectedDeliveryJobDetails.reset();
        NetworkingHelper::shared().newTaskListArray.clear();
        kit::UserDefaults::standard().setArray(keys::savedLocations, {});
        Singleton::shared().isTaxiTask = false;
        // The offline rows expect exactly one pending row. The open run and the closed run keep
        // the same file name, so a row left by the first would make the second count 2.
        DatabaseManager::shared().deleteAllPendingImages();
        kit::Reachability::shared().force(true);
        // Reassigns the fixture's pointer, so pushed() and closeTopScreen() act on this stack and
        // not on the one a log-out may have replaced.
        nav = new kit::NavigationController(new kit::ViewController);
        window->setRootViewController(nav);
        settle();
    }

    // Returns null when the storyboard yields no screen, which run() reports as a failure.
    // Settling before returning lets the screen's first steps on the main queue run, so a request
    // made on loading may already be out when ask is called.
    kit::ViewController *pushed(const QString &storyboard, const QString &identifier)
    {
        kit::ViewController *screen = kit::Storyboard(storyboard).instantiateViewController(identifier);
        if (!screen)
            return nullptr;
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }

    // The task selected for the screen, kept in the store as in step with the platform.
    TaskPtr selectStored(QJsonObject json, qint64 status)
    {
        // Works on a copy of the JSON, so the caller's object keeps its own status. The JSON must
        // carry a job_id, because saving dereferences the id without a check.
        json.insert(QStringLiteral("job_status"), status);
        json.insert(QStringLiteral("user_id"), 300);
        task = TasksAssignedToDate::initWithJSON(json);
        task->jobStatus = status;
        // Starts from an empty history instead of an absent one. An accepted change then reads as
        // "history 1" and a refused one as "history 0", while "history -1" would mean that there
        // is no list at all.
        task->taskHistoryArray = QList<TaskHistoryPtr>();
        Singleton::shared().selectedTaskDetails = task;
        // The last argument is the sync mark. The offline rows later look for 0 there, so starting
        // at 1 makes the change to unsent visible.
        EXPECT_TRUE(DatabaseManager::shared().saveTask(*task, *task->jobId, Auxillary::todayDateString(), 1));
        return task;
    }
    static QJsonObject showcaseTask()
    {
        return QJsonDocument::fromJson(fixture(QStringLiteral("../../tools/platform-sim/data/field_showcase_task.json"))).object();
    }
    // A task of the detail's with its pair's other half, its group and an offer of its own, and a path
    // saved: what an accepted change of it may write beyond the task.
    TaskPtr selectWithPairAndGroup(qint64 status)
    {
        // Must go in before selectStored, because both the task in memory and its stored copy are
        // built from this JSON. It names the same id as the pair's other half created below.
        QJsonObject json = showcaseTask();
        json.insert(QStringLiteral("delivery_job_id"), kDelivery);
        selectStored(json, status);
        const auto other = [&](qint64 id) {
            QJsonObject copy = showcaseTask();
            copy.insert(QStringLiteral("job_id"), id);
            copy.insert(QStringLiteral("job_status"), status);
            return TasksAssignedToDate::initWithJSON(copy);
        };
        Singleton::shared().selectedDeliveryJobDetails = other(kDelivery);
        // The first member is the selected task itself, the same object, and the second is a
        // separate copy. Starting the task alone therefore reads as group [1,7], while accepting
        // the whole group reads as [7,7].
        Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{task, other(kGroupMate)};
        // The task's own offer comes first and an unrelated offer second. Acceptance has to remove
        // the first and leave 5, which shows that the list was filtered and not emptied.
        NetworkingHelper::shared().newTaskListArray = QList<QList<TaskPtr>>{{task}, offersOf({5}).first()};
        // One saved point is enough to tell a path that was cleared, counted as 0, from one that
        // was left alone, counted as 1.
        kit::UserDefaults::standard().setArray(keys::savedLocations, {QVariantMap{{"lat", 51.45}, {"lng", -2.58}}});
        return task;
    }
    // What a status change writes besides the task's status.
    QString changeWrites() const
    {
        // Puts everything into one line, such as "history 1, offers [5], pair 7, group [7,7], path
        // 1". A missing pair shows as "none", and an absent group or path counts as empty.
        const Singleton &session = Singleton::shared();
        const auto statusText = [](const TaskPtr &t) {
            return t && t->jobStatus ? QString::number(*t->jobStatus) : QStringLiteral("none");
        };
        QStringList group;
        for (const TaskPtr &t : session.selectedTaskRelatedArray.value_or(QList<TaskPtr>()))
            group << statusText(t);
        return QStringLiteral("history %1, %2, pair %3, group [%4], path %5")
            .arg(task && task->taskHistoryArray ? task->taskHistoryArray->size() : -1)
            .arg(offerIds(), statusText(session.selectedDeliveryJobDetails), group.join(QLatin1Char(',')))
            .arg(kit::UserDefaults::standard().array(keys::savedLocations).value_or(QVariantList()).size());
    }
    // A task's own picture or signature kept for the next sync: its rows, and its stored copy.
    QString keptForSync(qint64 rowType, const QString &path, bool signature) const
    {
        // A row counts only when task, type and file name all match. Expecting exactly 1 catches a
        // picture kept twice as well as one that was lost.
        int rows = 0;
        for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
            rows += r.job_id == task->jobId.value_or(0) && r.type == rowType && r.image == path;
        // The stored copy is read back from the database, so a path that was added only to the
        // task in memory is not found here.
        const std::optional<TaskRecord> stored = DatabaseManager::shared().fetchTask(task->jobId.value_or(0));
        bool listed = false;
        if (stored && stored->task) {
            const auto &list = signature ? stored->task->addedSignatureArray : stored->task->addedImagesArray;
            for (const TaskHistoryPtr &entry : list.value_or(QList<TaskHistoryPtr>()))
                listed = listed || (entry && entry->taskDescription == path);
        }
        // The two flags print as 0 or 1. "unsent" is also 0 when no copy is stored at all, so a
        // lost copy cannot pass for one waiting to be sent.
        return QStringLiteral("rows %1, stored copy %2 unsent %3").arg(rows).arg(listed).arg(stored && stored->sync == 0);
    }

    // Reads the database and not the task in memory, which lets a row show that the two agree
    // after a reply.
    std::optional<qint64> storedStatus() const
    {
        if (!task || !task->jobId)
            return std::nullopt;
        const std::optional<TaskRecord> record = DatabaseManager::shared().fetchTask(*task->jobId);
        return record && record->task ? record->task->jobStatus : std::nullopt;
    }

    static QJsonObject replyFor(Answer answer, const std::optional<QJsonObject> &accepted)
    {
        switch (answer) {
        case Answer::sessionLost: return {{"status", 101}, {"message", "Session ended"}, {"data", QJsonObject()}};
        case Answer::refused: return {{"status", 201}, {"message", "Not allowed"}, {"data", QJsonObject()}};
        default: return accepted.value_or(QJsonObject());
        }
    }

    // Plays one row from a fresh session to the settled result. The request is held until the
    // screen has been kept or closed, so the two runs differ in that alone and the order does not
    // depend on timing.
    Settled run(const Kind &kind, Answer answer, bool closeFirst)
    {
        freshSession();
        // Held from the start: a screen may ask as it loads.
        if (answer != Answer::unanswered)
            sim.setFailure(kind.path, sim::Failure::timeout);
        kit::ViewController *screen = kind.open();
        // An ASSERT macro cannot be used in a function that returns a value, so a missing screen
        // is recorded here and the row ends early with an empty result.
        EXPECT_TRUE(screen);
        if (!screen)
            return {};
        // Becomes null when the screen is destroyed, whoever destroys it. It proves that close()
        // really ended the screen, and it guards the pop at the end.
        QPointer<kit::ViewController> alive(screen);
        const auto close = [&] {
            closeTopScreen(*nav);
            EXPECT_FALSE(alive) << "the screen is still there";
        };
        if (answer == Answer::unanswered) {
            // Nothing to wait for: the screen may go in the very turn the file is kept.
            kind.ask(*screen);
            if (closeFirst)
                close();
        } else {
            kind.ask(*screen);
            // Waits for exactly one held request. With none, or with a second one to the same
            // path, the wait runs out and fails here, before a reply could be sent to the wrong
            // request.
            EXPECT_TRUE(settle([&] { return sim.heldCount() == 1; })) << "no request held";
            // Lifted before the reply goes out, so a request that the reply itself sets off to
            // this path is answered normally and not held. The request already held stays held
            // until it is answered below.
            sim.setFailure(kind.path, std::nullopt);
            if (closeFirst)
                close();
            if (answer == Answer::accepted && !kind.accepted)
                sim.answerHeldAsRoutes();
            else
                sim.answerHeld(sim::SimReply::json(replyFor(answer, kind.accepted)));
            // Waits for the reply and for its handlers on the main thread. Reading the state
            // earlier would catch it half written.
            settleReplies();
        }
        settle();
        // Moves the manual clock on, so that steps the reply put off by up to a second have run
        // before the state is read.
        advance(1);
        Settled out;
        // All of the result is read before the open screen is popped below. Otherwise the closing
        // would leak into the open run and hide the difference this test looks for.
        out.taskStatus = task ? task->jobStatus : std::nullopt;
        out.storedStatus = storedStatus();
        out.signedIn = !SessionSecrets::accessToken().isEmpty();
        out.overlay = ActivityIndicator::shared().isShowing();
        out.models = kind.models();
        advance(1);
        // A log-out replaces the root and may take the screen and its stack with it, so nav is
        // used only while the screen is known to exist.
        if (alive)
            nav->popViewController(false);
        settle();
        return out;
    }

    // Returns -1 when no field has the label. The callers use the result as an index straight
    // away, so the label must be one that the showcase task has.
    int fieldIndexOf(const QString &label) const
    {
        const QList<CustomFieldsPtr> fields = task->customFieldArray.value_or(QList<CustomFieldsPtr>());
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields[i]->label == label)
                return int(i);
        return -1;
    }

    // Shared by the open, ask and models steps of a row. The fixture object lives through all rows
    // of a test, so a row without a task has to reset it, or the result would report the task of
    // the row before.
    TaskPtr task;
};

// Runs each kind with each of its answers twice, with the screen open and with it gone. The two
// results must equal each other and the expected value. Equality alone would also pass if both
// runs were wrong in the same way.
TEST_F(AnswersSettle, TheScreenOpenOrGoneEndsAlikeButForTheDrawing)
{
    const QList<Answer> replies{Answer::accepted, Answer::sessionLost, Answer::refused};
    const QJsonObject changed{{"status", 200}, {"message", "Status updated"}, {"data", QJsonObject()}};
    // Prints two flags. freshSession() turns taxi mode off, so a 1 here was set again after the
    // row began.
    const auto taxiModels = [] {
        return QStringLiteral("taxi mode %1, selected %2")
            .arg(Singleton::shared().isTaxiTask)
            .arg(Singleton::shared().selectedTaskDetails ? 1 : 0);
    };

    const QList<Kind> kinds{
        {"the detail's status change", QStringLiteral("fleet/change_job_status"), replies,
         [this] {
             // No pair, group, offers or path are set up, so the line also shows that a plain
             // change invents none of them.
             selectStored(showcaseTask(), 4);
             return pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
         },
         [](kit::ViewController &screen) { qobject_cast<DetailController *>(&screen)->changeJobStatus(3, QStringLiteral("Closed")); },
         changed, [this] { return changeWrites(); },
         [](Answer answer) {
             Settled s;
             s.taskStatus = answer == Answer::accepted ? 3 : 4;
             // Uses the status set just above, so the order of these lines matters. An accepted
             // change must reach the store as well as memory, and a refusal must reach neither.
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : s.taskStatus;
             s.signedIn = answer != Answer::sessionLost;
             s.models = QStringLiteral("history %1, offers [], pair none, group [], path 0").arg(answer == Answer::accepted);
             return s;
         }},
        {"the detail's acceptance", QStringLiteral("fleet/change_job_status"), replies,
         [this] {
             selectWithPairAndGroup(0);
             return pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
         },
         [](kit::ViewController &screen) { qobject_cast<DetailController *>(&screen)->changeJobStatus(7, QString()); },
         changed, [this] { return changeWrites(); },
         [](Answer answer) {
             Settled s;
             s.taskStatus = answer == Answer::accepted ? 7 : 0;
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : s.taskStatus;
             s.signedIn = answer != Answer::sessionLost;
             // Accepted, 7 spreads to the pair and to the group, the task's own offer goes and the
             // path stays. After a 101 the session's models are empty. A refusal leaves everything
             // as selectWithPairAndGroup built it.
             s.models = answer == Answer::accepted      ? QStringLiteral("history 1, offers [5], pair 7, group [7,7], path 1")
                        : answer == Answer::sessionLost ? QStringLiteral("history 0, offers [], pair none, group [], path 0")
                                                        : QStringLiteral("history 0, offers [990001,5], pair 0, group [0,0], path 1");
             return s;
         }},
        {"the detail's start", QStringLiteral("fleet/change_job_status"), replies,
         [this] {
             selectWithPairAndGroup(7);
             return pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
         },
         [](kit::ViewController &screen) { qobject_cast<DetailController *>(&screen)->changeJobStatus(1, QString()); },
         changed, [this] { return changeWrites(); },
         [](Answer answer) {
             Settled s;
             s.taskStatus = answer == Answer::accepted ? 1 : 7;
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : s.taskStatus;
             s.signedIn = answer != Answer::sessionLost;
             // Starting moves only this task: the pair stays at 7 and the group reads [1,7]. Both
             // offers remain, since 990001 leaves the list on acceptance and not here. The saved
             // path is emptied, so path goes from 1 to 0.
             s.models = answer == Answer::accepted      ? QStringLiteral("history 1, offers [990001,5], pair 7, group [1,7], path 0")
                        : answer == Answer::sessionLost ? QStringLiteral("history 0, offers [], pair none, group [], path 0")
                                                        : QStringLiteral("history 0, offers [990001,5], pair 7, group [7,7], path 1");
             return s;
         }},
        {"the ride's reason", QStringLiteral("fleet/change_job_status"), replies,
         [this] {
             selectStored(sim.readFixture(QStringLiteral("taxi_ride_task.json")), 4);
             sim.taskBoard().setStatus(kRide, 4);
             return pushed(QStringLiteral("Home"), QStringLiteral("TaxiController"));
         },
         [](kit::ViewController &screen) {
             qobject_cast<TaxiController *>(&screen)->sendFleetStatusChange(3, QStringLiteral("Closed"));
         },
         changed, taxiModels,
         // What the platform took is stored; otherwise the store holds what it held before.
         [](Answer answer) {
             Settled s;
             s.taskStatus = answer == Answer::accepted ? 3 : 4;
             // The explicit optional is needed because nullopt and a plain number have no common
             // type in a conditional expression.
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : std::optional<qint64>(answer == Answer::accepted ? 3 : 4);
             s.signedIn = answer != Answer::sessionLost;
             // Status 3 ends the ride, so taxi mode goes off and the selection is dropped. A 101
             // drops the selection but leaves taxi mode on, and a refusal leaves both.
             s.models = answer == Answer::accepted      ? QStringLiteral("taxi mode 0, selected 0")
                        : answer == Answer::sessionLost ? QStringLiteral("taxi mode 1, selected 0")
                                                        : QStringLiteral("taxi mode 1, selected 1");
             return s;
         }},
        {"the ride's state", QStringLiteral("change_job_status"), replies,
         [this] {
             selectStored(sim.readFixture(QStringLiteral("taxi_ride_task.json")), 4);
             sim.taskBoard().setStatus(kRide, 4);
             return pushed(QStringLiteral("Home"), QStringLiteral("TaxiController"));
         },
         [](kit::ViewController &screen) { qobject_cast<TaxiController *>(&screen)->sendTaxiStatus(1, QString()); },
         changed, taxiModels,
         [](Answer answer) {
             Settled s;
             s.taskStatus = answer == Answer::accepted ? 1 : 4;
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : std::optional<qint64>(answer == Answer::accepted ? 1 : 4);
             s.signedIn = answer != Answer::sessionLost;
             // Status 1 keeps the ride going, so accepted and refused read alike here. The task's
             // status above is what tells them apart.
             s.models = answer == Answer::sessionLost ? QStringLiteral("taxi mode 1, selected 0")
                                                      : QStringLiteral("taxi mode 1, selected 1");
             return s;
         }},
        {"the profile's log-out", QStringLiteral("fleet_logout"), replies,
         [this] {
             task.reset();
             return pushed(ProfileViewController::storyboardName, ProfileViewController::identifier);
         },
         [](kit::ViewController &screen) { qobject_cast<ProfileViewController *>(&screen)->logout(); },
         QJsonObject{{"status", 200}, {"message", "Logged out"}, {"data", QJsonObject()}},
         [] { return QStringLiteral("agent %1").arg(Singleton::shared().fleetDetails.load() ? 1 : 0); },
         [](Answer answer) {
             Settled s;
             // An accepted log-out and a lost session both end signed out with no agent. Only a
             // refusal keeps the session.
             s.signedIn = answer == Answer::refused;
             s.models = s.signedIn ? QStringLiteral("agent 1") : QStringLiteral("agent 0");
             return s;
         }},
        {"capacity", QStringLiteral("get_fleet_capacity"), replies,
         [this] {
             task.reset();
             return pushed(QStringLiteral("Home"), CapactiyManagementViewController::identifier);
         },
         [](kit::ViewController &) {},
         QJsonObject{{"status", 200},
                     {"message", "ok"},
                     {"data", QJsonArray{QJsonObject{{"total_capacity", 9}, {"available_capacity", 4}}}}},
         [] {
             // An empty text means that no capacity was stored. A stored model without a total
             // would show as -1, so the two cases cannot be confused.
             const auto &capacity = Singleton::shared().capacityDataModel;
             return capacity ? QStringLiteral("capacity %1").arg(capacity->total_capacity.value_or(-1)) : QString();
         },
         [](Answer answer) {
             Settled s;
             s.signedIn = answer != Answer::sessionLost;
             // The 9 is the total_capacity of the reply above. Any other answer leaves the model
             // unset, as freshSession() made it.
             s.models = answer == Answer::accepted ? QStringLiteral("capacity 9") : QString();
             return s;
         }},
        {"the availability week", QStringLiteral("get_week_availablilty"), replies,
         [this] {
             task.reset();
             return pushed(QStringLiteral("Home"), AvailabilityController::identifier);
         },
         [](kit::ViewController &) {},
         std::nullopt,
         [] { return QStringLiteral("%1 days").arg(Singleton::shared().availabilityData.size()); },
         [](Answer answer) {
             Settled s;
             s.signedIn = answer != Answer::sessionLost;
             s.models = answer == Answer::accepted ? QStringLiteral("60 days") : QStringLiteral("0 days");
             return s;
         }},
        {"a field's photo kept offline", QString(), {Answer::unanswered},
         [this] {
             selectStored(showcaseTask(), 4);
             kit::ViewController *screen = pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
             // Forced off only after the screen has opened, so that it loads online and the upload
             // alone meets a missing network.
             kit::Reachability::shared().force(false);
             return screen;
         },
         [this](kit::ViewController &screen) {
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(Qt::darkGreen);
             const int index = fieldIndexOf(QStringLiteral("Shelf_Photos"));
             qobject_cast<DetailController *>(&screen)->uploads->uploadImage(
                 FieldUploads::ImageKind::photo, index, Singleton::agentFilePath(QStringLiteral("settle-photo.png")),
                 image, QStringLiteral("Shelf"));
         },
         std::nullopt,
         [this] {
             // The field's photo is kept under row type 3, while the task's own picture and
             // signature use 1 and 2 through keptForSync. This count looks at task and type but
             // not at the file name.
             int rows = 0;
             for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
                 rows += r.job_id == task->jobId.value_or(0) && r.type == 3;
             const std::optional<TaskRecord> stored = DatabaseManager::shared().fetchTask(task->jobId.value_or(0));
             const int index = fieldIndexOf(QStringLiteral("Shelf_Photos"));
             // Looks the photo up in the stored copy by the index it has in the task in memory,
             // which relies on both keeping the fields in the same order.
             const bool listed = stored && stored->task && stored->task->customFieldArray
                                 && stored->task->customFieldArray->at(index)->imageArray.contains(
                                     Singleton::agentFilePath(QStringLiteral("settle-photo.png")));
             return QStringLiteral("rows %1, stored copy %2 unsent %3").arg(rows).arg(listed).arg(stored && stored->sync == 0);
         },
         [](Answer) {
             Settled s;
             s.taskStatus = 4;
             s.storedStatus = 4;
             s.models = QStringLiteral("rows 1, stored copy 1 unsent 1");
             return s;
         }},
        {"the task's signature kept offline", QString(), {Answer::unanswered},
         [this] {
             selectStored(showcaseTask(), 4);
             kit::ViewController *screen = pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
             kit::Reachability::shared().force(false);
             return screen;
         },
         [this](kit::ViewController &screen) {
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(Qt::darkBlue);
             // Passes the task explicitly. The result then checks that the stored copy lists the
             // same file name and is marked unsent.
             qobject_cast<DetailController *>(&screen)->uploads->saveTaskSignature(task, QStringLiteral("990001_sign.png"),
                                                                                   image);
         },
         std::nullopt, [this] { return keptForSync(2, QStringLiteral("990001_sign.png"), true); },
         [](Answer) {
             Settled s;
             s.taskStatus = 4;
             s.storedStatus = 4;
             s.models = QStringLiteral("rows 1, stored copy 1 unsent 1");
             return s;
         }},
        {"the task's picture kept offline", QString(), {Answer::unanswered},
         [this] {
             selectStored(showcaseTask(), 4);
             kit::ViewController *screen = pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
             kit::Reachability::shared().force(false);
             return screen;
         },
         // Its file written, the picture is sent or kept while the detail still shows the task.
         [this](kit::ViewController &screen) {
             FieldUploads::PendingItem item;
             item.kind = ADDED_DETAILS_TYPE::image_added;
             item.image = QImage(8, 8, QImage::Format_RGB32);
             item.imagePath = QStringLiteral("990001_porch.png");
             item.extraText = QStringLiteral("Porch");
             // selectStored saved the task before this entry was added. Finding the path in the
             // stored copy afterwards therefore shows that the task was saved again with it.
             task->addedImagesArray = QList<TaskHistoryPtr>{
                 std::make_shared<TaskHistory>(QJsonObject{{"description", item.imagePath}})};
             qobject_cast<DetailController *>(&screen)->uploads->sendTaskPicture(task, item, false);
         },
         std::nullopt, [this] { return keptForSync(1, QStringLiteral("990001_porch.png"), false); },
         [](Answer) {
             Settled s;
             s.taskStatus = 4;
             s.storedStatus = 4;
             s.models = QStringLiteral("rows 1, stored copy 1 unsent 1");
             return s;
         }},
    };

    const QList<Kind> moreKinds{
        {"the offers pop-up's list", QStringLiteral("get_new_tasks"), replies,
         [this] {
             task.reset();
             // An old offer to start from. The accepted list must replace it, giving [7,8] and not
             // [1,7,8], and a refusal must leave it as [1].
             NetworkingHelper::shared().newTaskListArray = offersOf({1});
             return pushed(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
         },
         [](kit::ViewController &) {}, // it asks as it opens
         QJsonObject{{"status", 200},
                     {"message", "ok"},
                     {"data", QJsonObject{{"new_tasks", QJsonArray{QJsonArray{QJsonObject{{"job_id", 7}}},
                                                                   QJsonArray{QJsonObject{{"job_id", 8}}}}}}}},
         offerIds,
         [](Answer answer) {
             Settled s;
             s.signedIn = answer != Answer::sessionLost;
             s.models = answer == Answer::accepted      ? QStringLiteral("offers [7,8]")
                        : answer == Answer::sessionLost ? QStringLiteral("offers []")
                                                        : QStringLiteral("offers [1]");
             return s;
         }},
        {"an offer taken from the pop-up", QStringLiteral("change_job_status"), replies,
         [this] {
             task.reset();
             auto *screen = pushed(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
             // That request goes to another path than the one held, so it is answered. It has to
             // land before the offers are set below, or its reply could replace them.
             settleReplies(); // its own ask as it opens
             NetworkingHelper::shared().newTaskListArray = offersOf({1, 2});
             // The pop-up has a list of its own beside the shared one. Both get the same ids, so
             // that the offer the pop-up acts on is also there to be removed from the shared list.
             qobject_cast<NewTasksController *>(screen)->newTaskListArray() = offersOf({1, 2});
             return screen;
         },
         [](kit::ViewController &screen) { qobject_cast<NewTasksController *>(&screen)->changeJobStatus(1, 1, 0, 0, false); },
         changed, offerIds,
         [](Answer answer) {
             Settled s;
             s.signedIn = answer != Answer::sessionLost;
             s.models = answer == Answer::accepted      ? QStringLiteral("offers [2]")
                        : answer == Answer::sessionLost ? QStringLiteral("offers []")
                                                        : QStringLiteral("offers [1,2]");
             return s;
         }},
        {"the task's group", QStringLiteral("get_related_tasks_fleet"), replies,
         [this] {
             selectStored(showcaseTask(), 4);
             return pushed(QStringLiteral("Home"), QStringLiteral("DetailController"));
         },
         [](kit::ViewController &screen) { qobject_cast<DetailController *>(&screen)->fetchRelatedTasks(); },
         [] {
             // Called on the spot while the table is built, so the row holds a finished reply. It
             // carries the showcase task and a copy under id 4242, which is why the expected group
             // has 2 members.
             QJsonObject other = showcaseTask();
             other.insert(QStringLiteral("job_id"), 4242);
             return QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonArray{showcaseTask(), other}}};
         }(),
         [] {
             // Keeps a group that was never set, "none", apart from one that was set but is empty,
             // "0".
             const auto &group = Singleton::shared().selectedTaskRelatedArray;
             return QStringLiteral("group %1").arg(group ? QString::number(group->size()) : QStringLiteral("none"));
         },
         [](Answer answer) {
             Settled s;
             s.taskStatus = 4;
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : std::optional<qint64>(4);
             s.signedIn = answer != Answer::sessionLost;
             s.models = answer == Answer::accepted ? QStringLiteral("group 2") : QStringLiteral("group none");
             return s;
         }},
    };

    const auto openFinishedRide = [this] {
        selectStored(sim.readFixture(QStringLiteral("taxi_ride_task.json")), 2);
        // Set by hand so that the drop to "taxi mode 0" in the result comes from the invoice reply
        // and not from a flag that was off from the start.
        Singleton::shared().isTaxiTask = true;
        return pushed(QStringLiteral("Home"), QStringLiteral("TaxiController"));
    };
    const QList<Kind> invoiceKinds{
        {"the ride's invoice, none", QStringLiteral("get_extras"), replies, openFinishedRide,
         [](kit::ViewController &screen) { qobject_cast<TaxiController *>(&screen)->getInvoiceHTML(); },
         QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"invoice_html", ""}}}}, taxiModels,
         // Any answer but a page says there is none: the ride ends.
         [](Answer answer) {
             Settled s;
             s.taskStatus = 2;
             s.storedStatus = answer == Answer::sessionLost ? std::nullopt : std::optional<qint64>(2);
             s.signedIn = answer != Answer::sessionLost;
             // The same for all three answers, refusal and lost session included. Those differ
             // only in the sign-in and in the stored copy.
             s.models = QStringLiteral("taxi mode 0, selected 0");
             return s;
         }},
        {"the ride's invoice, asked before another task was selected", QStringLiteral("get_extras"), {Answer::accepted},
         openFinishedRide,
         [](kit::ViewController &screen) {
             qobject_cast<TaxiController *>(&screen)->getInvoiceHTML();
             // The reply is still held at this point, so the selection changes between question
             // and answer. The invoice must land on the ride that asked. The models step reads it
             // from task, and the newly selected 77 has to be left out of it.
             Singleton::shared().selectedTaskDetails = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 77}});
         },
         QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"invoice_html", "<p>Paid</p>"}}}},
         [this] { return QStringLiteral("invoice \"%1\"").arg(task->invoiceHtml); },
         [](Answer) {
             Settled s;
             s.taskStatus = 2;
             s.storedStatus = 2;
             s.models = QStringLiteral("invoice \"<p>Paid</p>\"");
             return s;
         }},
    };

    // A row does not rely on the one before, because run() starts with a fresh session. The lists
    // can be joined in any order.
    for (const Kind &kind : kinds + moreKinds + invoiceKinds) {
        for (const Answer answer : kind.answers) {
            SCOPED_TRACE(std::string(kind.name) + ", " + nameOf(answer));
            const Settled open = run(kind, answer, false);
            const Settled gone = run(kind, answer, true);
            EXPECT_EQ(gone, open) << "the screen's going changed what outlives it";
            EXPECT_EQ(open, kind.expected(answer));
        }
    }
}

// An invoice keeps a finished ride going only for the screen that shows it: with the screen gone
// the ride ends as the reply lands. The day's list, loaded again while the ride was open, holds a
// copy of its own, which shows the finish too.
TEST_F(AnswersSettle, AFinishedRideWithAnInvoiceEndsWhenNoScreenIsLeftToShowIt)
{
    // Captured by reference in the row below, so it must be declared before the row and outlive
    // it. Each run puts a new object in it.
    TaskPtr listed;
    const Kind ride{"a finished ride with an invoice", QStringLiteral("change_job_status"), {Answer::accepted},
                    [this, &listed] {
                        QJsonObject json = sim.readFixture(QStringLiteral("taxi_ride_task.json"));
                        selectStored(json, 1);
                        // Set after the save, so the invoice is on the task in memory and not in
                        // the stored copy.
                        task->invoiceHtml = QStringLiteral("<p>Invoice</p>");
                        // selectStored changed only its own copy of the JSON, so the status is
                        // written again here. The list's task then starts at 1, like the ride, but
                        // as a separate object that has to be updated on its own.
                        json.insert(QStringLiteral("job_status"), 1);
                        listed = TasksAssignedToDate::initWithJSON(json);
                        NetworkingHelper::shared().dayTasksListArray = {{listed}};
                        sim.taskBoard().setStatus(kRide, 1);
                        return pushed(QStringLiteral("Home"), QStringLiteral("TaxiController"));
                    },
                    [](kit::ViewController &screen) { qobject_cast<TaxiController *>(&screen)->sendTaxiStatus(2, QString()); },
                    QJsonObject{{"status", 200}, {"message", "Status updated"}, {"data", QJsonObject()}},
                    [this, &listed] {
                        // Its history too: the list's copy holds the line the ride's copy took.
                        const auto lines = [](const TaskPtr &t) {
                            // Gives -1 for a missing history, so a list copy without one does not
                            // match a ride that has gained a line.
                            return t && t->taskHistoryArray ? int(t->taskHistoryArray->size()) : -1;
                        };
                        return QStringLiteral("taxi mode %1, listed %2, lines as the ride's %3")
                            .arg(Singleton::shared().isTaxiTask)
                            .arg(listed ? listed->jobStatus.value_or(-1) : -1)
                            .arg(lines(listed) == lines(task));
                    },
                    {}};
    // Set on the object that freshSession() puts back into the session, so it holds for both runs.
    agent->has_invoicing_module = 1;
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "screen gone" : "screen open");
        const Settled out = run(ride, Answer::accepted, closeFirst);
        EXPECT_EQ(out.taskStatus, 2);
        EXPECT_EQ(out.storedStatus, 2);
        // Both runs end in status 2 in memory, in the store and in the day's list. Only taxi mode
        // differs: the open screen still has the invoice to show and keeps it at 1, and with the
        // screen gone it falls to 0.
        EXPECT_EQ(out.models, closeFirst ? QStringLiteral("taxi mode 0, listed 2, lines as the ride's 1")
                                        : QStringLiteral("taxi mode 1, listed 2, lines as the ride's 1"));
    }
    agent->has_invoicing_module = 0;
    // freshSession() does not clear the day's list, so the test takes its own entry out.
    NetworkingHelper::shared().dayTasksListArray.clear();
}

} // namespace
} // namespace drovel::test
