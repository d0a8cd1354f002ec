/*
 * Drives the offline store through its public calls against a real SQLite file and checks what it
 * keeps, replaces, refuses and reports. The tests reach the store through one helper, while a
 * second connection to the same file plants what the store would not write itself: damaged rows,
 * older schemas and triggers that make a write fail. Messages meant for the banner are collected
 * in a list, so a failure that was shown can be told from a silent one. Where a test needs a new
 * file midway, it resets the shared objects before it touches the file, since the running store
 * still has it open.
 */
#include "store/DatabaseManager.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/MessageBanner.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace drovel;

namespace {
// Asks for the shared store on each call and keeps no reference, because some tests reset the
// shared objects midway and go on with a new store.
DatabaseManager &store() { return DatabaseManager::shared(); }

// Builds a whole task from one fixture and changes two fields. The customer's name serves as a
// mark that tells one saved copy from another.
TaskPtr task(qint64 jobId, const QString &customer = QStringLiteral("Ada"))
{
    QJsonObject json = QJsonDocument::fromJson(test::fixture("tasks/pickup.json")).object();
    json.insert("job_id", jobId);
    json.insert("customer_username", customer);
    return TasksAssignedToDate::initWithJSON(json);
}

QString customerOf(const std::optional<TaskRecord> &r)
{
    return r && r->task ? r->task->customerUsername.value_or(QString()) : QStringLiteral("<none>");
}

// A second connection to the file, for what the store itself never does: planting rows and faults.
class RawFile {
public:
    // The connection name is fixed, and Qt replaces a connection when its name is added again, so
    // two of these must not be alive at once.
    explicit RawFile(const QString &path = DatabaseManager::storePath())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.open();
    }
    ~RawFile()
    {
        m_db.close();
        // Lets go of the last handle before the connection is removed. Qt warns about a connection
        // that is still in use when its name is taken away.
        m_db = {};
        QSqlDatabase::removeDatabase(m_name);
    }
    // Binds the values to the question marks by position, counted from 0. A failing statement
    // marks the test as failed but returns from here only, so the test itself goes on.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

private:
    QString m_name = QStringLiteral("raw-test-connection");
    QSqlDatabase m_db;
};

// Every message the banner would show, while the test runs.
class StoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
    }
    // The presenter set above captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { Singleton::setMessagePresenter(&MessageBanner::show); }

    // Holds the texts in the order they were shown; the kind of message is not kept.
    QStringList messages;
};
} // namespace

// Asks an empty store for one of everything. Absence is an ordinary answer here, false or empty,
// and none of it may reach the banner.
TEST_F(StoreTest, EmptyStoreAndAbsentJobAnswerNothingStored)
{
    ASSERT_TRUE(store().isAvailable());
    EXPECT_TRUE(QFile::exists(DatabaseManager::storePath()));

    EXPECT_FALSE(store().updateTask(7, *task(7), 0)) << "no copy to update";
    EXPECT_FALSE(store().taskExists(7)) << "updateTask inserted nothing";
    EXPECT_FALSE(store().fetchTask(7));
    EXPECT_TRUE(store().fetchTaskByTimestamp("2024-05-01").isEmpty());
    EXPECT_TRUE(store().fetchTasksToSync().isEmpty());
    EXPECT_TRUE(store().fetchUnsyncedTasks(7).isEmpty());
    EXPECT_TRUE(store().fetchPendingImages().isEmpty());
    EXPECT_FALSE(store().fetchUserInfo());
    EXPECT_FALSE(store().fetchPolyline("2024-05-01"));
    EXPECT_FALSE(store().updatePendingImage(1, "a.jpg", "", "b.jpg", ""));
    EXPECT_FALSE(store().deletePendingImage("a.jpg"));
    // Counts are never negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(store().countTasksToSync() + store().countUnsyncedTasks() + store().countPendingImages(), 0);
    // Emptying what is already empty must pass without a message, also for the two entities that
    // the other tests do not fill.
    for (auto e : {StoreEntity::Task, StoreEntity::UnsyncedTask, StoreEntity::PendingImages, StoreEntity::UserInfo,
                   StoreEntity::Polyline, StoreEntity::Notification, StoreEntity::PendingDocs})
        store().deleteAllRecords(e);
    EXPECT_TRUE(messages.isEmpty());
}

// Saves one record of each kind, reads it back field by field, and then deletes two kinds to see
// that the rest stay.
TEST_F(StoreTest, EachEntityRoundTrips)
{
    // The store stamps a status change with the current time, so the clock is fixed to make the
    // stamp predictable.
    kit::Clock::setNow(QDateTime(QDate(2024, 5, 7), QTime(8, 15, 30), Qt::UTC));
    // The stamp is in local time. Converting the fixed UTC time here lets the test hold in any
    // time zone.
    const QString stamp = QDateTime(QDate(2024, 5, 7), QTime(8, 15, 30), Qt::UTC)
                              .toLocalTime()
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    ASSERT_TRUE(store().saveTask(*task(51001, "Grace"), 51001, "2024-05-07", 1));
    const auto t = store().fetchTask(51001);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->job_id, 51001);
    EXPECT_EQ(t->timestamp, "2024-05-07");
    EXPECT_EQ(t->sync, 1);
    EXPECT_EQ(t->task->jobId, 51001);
    EXPECT_EQ(customerOf(t), "Grace");

    ASSERT_TRUE(store().saveUnsyncedTask(51001, 2, "30.1", "-97.7", "done", "Successful"));
    // A second change of the same job is a row of its own and does not replace the first.
    ASSERT_TRUE(store().saveUnsyncedTask(51001, 4, "30.2", "-97.8", "", "Arrived"));
    const auto changes = store().fetchUnsyncedTasks(51001);
    ASSERT_EQ(changes.size(), 2);
    const UnsyncedTaskRecord &c = changes[0];
    // Compares the whole record at once, so a value stored in a neighbour's column, such as
    // latitude and longitude swapped, fails.
    EXPECT_EQ(std::tie(c.job_id, c.job_status, c.status, c.latitude, c.longitude, c.reason, c.timestamp),
              std::make_tuple(qint64(51001), qint64(2), QString("Successful"), QString("30.1"), QString("-97.7"),
                              QString("done"), stamp));
    EXPECT_EQ(changes[1].job_status, 4) << "in the order they were made";

    ASSERT_TRUE(store().savePendingImage(51001, "/docs/a.jpg", "front", "Photo", 3, R"({"id":"9"})"));
    const auto images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 1);
    const PendingImageRecord &i = images[0];
    EXPECT_EQ(std::tie(i.job_id, i.image, i.caption, i.custom_label, i.type, i.conditionalData),
              std::make_tuple(qint64(51001), QString("/docs/a.jpg"), QString("front"), QString("Photo"), qint64(3),
                              QString(R"({"id":"9"})")));

    ASSERT_TRUE(store().savePolyline("[\"abc\"]", "2024-05-07", 1));
    ASSERT_TRUE(store().savePolyline("[\"xyz\"]", "2024-05-07", 1));
    EXPECT_EQ(store().fetchPolyline("2024-05-07"), QString("[\"xyz\"]")) << "the latest of the date";
    EXPECT_FALSE(store().fetchPolyline("2024-05-08"));

    const auto profile = std::make_shared<FleetInfoDetails>(
        QJsonDocument::fromJson(test::fixture("profile/full.json")).object());
    ASSERT_TRUE(store().saveUserInfo(*profile, 1));
    // The second save must not get in the way of reading the record back.
    ASSERT_TRUE(store().saveUserInfo(*profile, 0));
    const auto back = store().fetchUserInfo();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fleetId, 123);
    QFile file(DatabaseManager::storePath());
    QFile wal(DatabaseManager::storePath() + "-wal");
    // Both files are read because a recent write stays in the -wal file until a checkpoint moves
    // it to the main one.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly) && wal.open(QIODevice::ReadOnly));
    EXPECT_FALSE((file.readAll() + wal.readAll()).contains("test-access-token-123")) << "no token in the file";

    // Emptying one entity leaves the others.
    store().deleteUserInfo();
    EXPECT_FALSE(store().fetchUserInfo());
    store().deleteUnsyncedTask(51001);
    EXPECT_TRUE(store().fetchUnsyncedTasks(51001).isEmpty());
    EXPECT_TRUE(store().taskExists(51001));
    EXPECT_EQ(store().countPendingImages(), 1);
}

// Saves copies in an order that would mislead a query without a sort or a grouping, and then
// checks each answer against the dates.
TEST_F(StoreTest, OneCopyPerJobAndDateAndNoAnswerHangsOnRowOrder)
{
    ASSERT_TRUE(store().saveTask(*task(1, "first"), 1, "2024-05-07", 1));
    ASSERT_TRUE(store().saveTask(*task(1, "second"), 1, "2024-05-07", 0));
    ASSERT_EQ(store().fetchTaskByTimestamp("2024-05-07").size(), 1) << "the save replaced the copy";
    EXPECT_EQ(customerOf(store().fetchTask(1)), "second");

    // The same job cached under two dates: fetch takes the latest date, update keeps both alike, and
    // the job is sent once.
    ASSERT_TRUE(store().saveTask(*task(1, "older list"), 1, "2024-05-06", 0));
    ASSERT_TRUE(store().saveTask(*task(2), 2, "2024-05-07", 1));
    // The copy of the earlier date was saved after this one, so taking the newest row would give
    // "older list".
    EXPECT_EQ(customerOf(store().fetchTask(1)), "second");
    // Counts jobs and not rows. Job 1 has two rows with sync 0 and job 2 is in step, so the answer
    // is 1.
    EXPECT_EQ(store().countTasksToSync(), 1);
    const auto toSync = store().fetchTasksToSync();
    ASSERT_EQ(toSync.size(), 1);
    EXPECT_EQ(toSync[0].job_id, 1);

    // One call writes both dates. A copy left behind would still say sync 0 and have the job sent
    // again.
    ASSERT_TRUE(store().updateTask(1, *task(1, "changed"), 1));
    for (const auto &date : {"2024-05-06", "2024-05-07"}) {
        for (const auto &r : store().fetchTaskByTimestamp(date)) {
            // Job 2 is stored under the later date as well and was not updated.
            if (r.job_id == 1)
                EXPECT_EQ(customerOf(r), "changed") << date;
        }
    }
    EXPECT_TRUE(store().fetchTasksToSync().isEmpty()) << "sent copies are no longer to sync";
}

TEST_F(StoreTest, EachDaySaveTakesItsOwnDateAndFlag)
{
    // The day's save keeps its statement from call to call: nothing of one call may reach the next.
    ASSERT_TRUE(store().saveTasks({{task(1)->archivedData(), 1}, {task(2)->archivedData(), 2}}, "2024-05-07", 1));
    // One task after a call with two. If anything of the earlier call were still bound, job 2 or
    // the earlier date would turn up here.
    ASSERT_TRUE(store().saveTasks({{task(3, "third")->archivedData(), 3}}, "2024-05-08", 0));
    // Follows two real dates with a null one, which has to be stored as the empty date and not as
    // the date before it.
    ASSERT_TRUE(store().saveTasks({{task(4)->archivedData(), 4}}, QString(), 1));
    // Each date with the pairs of job and sync flag expected under it.
    const std::pair<const char *, QList<std::pair<qint64, qint64>>> days[] = {
        {"2024-05-07", {{1, 1}, {2, 1}}}, {"2024-05-08", {{3, 0}}}, {"", {{4, 1}}}};
    for (const auto &[date, expected] : days) {
        QList<std::pair<qint64, qint64>> found;
        for (const auto &r : store().fetchTaskByTimestamp(date))
            found << std::make_pair(r.job_id, r.sync);
        // Compares full lists, so a task that strayed in from another call fails just as a missing
        // one does.
        EXPECT_EQ(found, expected) << date;
    }
    EXPECT_EQ(customerOf(store().fetchTask(3)), "third");
}

// Three records share one image text, two of them in job 1. The test follows which one each call
// picks, with a job given and without.
TEST_F(StoreTest, PendingImagesOfOneTextGoEarliestFirstWithinTheirJob)
{
    ASSERT_TRUE(store().savePendingImage(2, "a.jpg", "two", "", 1, ""));
    ASSERT_TRUE(store().savePendingImage(1, "a.jpg", "one", "", 1, ""));
    ASSERT_TRUE(store().savePendingImage(1, "a.jpg", "one again", "", 1, ""));

    // Should change "one" and leave "one again", the later record of the same job and text.
    ASSERT_TRUE(store().updatePendingImage(1, "a.jpg", "one, edited", "b.jpg", "{}"));
    auto images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(std::tie(images[0].image, images[0].caption), std::make_tuple(QString("a.jpg"), QString("two")))
        << "another job's record of the text is not the job's";
    EXPECT_EQ(std::tie(images[1].image, images[1].caption), std::make_tuple(QString("b.jpg"), QString("one, edited")));
    EXPECT_EQ(images[2].caption, "one again");
    // Job 3 has no record yet, and a match on the text alone must not be enough.
    EXPECT_FALSE(store().updatePendingImage(3, "a.jpg", "", "c.jpg", ""));

    // The update renamed one of job 1's records to b.jpg, so a single a.jpg is left in that job.
    // The first call takes it and the second finds none.
    EXPECT_TRUE(store().deletePendingImage(1, "a.jpg"));
    EXPECT_FALSE(store().deletePendingImage(1, "a.jpg"));
    images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].caption, "two");

    // Without a job: the earliest record of the text, whichever job it has.
    EXPECT_TRUE(store().savePendingImage(3, "b.jpg", "three", "", 1, ""));
    // At this point b.jpg names job 1's edited record and job 3's new one, and the edited one is
    // earlier.
    EXPECT_TRUE(store().deletePendingImage("b.jpg"));
    images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].caption, "three") << "the earlier record of the text went";
    // Job 2's record is the last with this text. What remains is job 3's, hence the count of 1 at
    // the end.
    EXPECT_TRUE(store().deletePendingImage("a.jpg"));
    EXPECT_FALSE(store().deletePendingImage("a.jpg"));
    EXPECT_EQ(store().countPendingImages(), 1);
}

// Deletes status changes by position from a fresh set of three and checks the exact rows that are
// left.
TEST_F(StoreTest, DeletesByRowIdTakeThoseRowsAndNoOthers)
{
    // Collects the row ids with job 1's first and then job 2's, the order that the positions in
    // the cases refer to.
    const auto changeIds = [] {
        QList<qint64> ids;
        for (qint64 job : {1, 2})
            for (const auto &r : store().fetchUnsyncedTasks(job))
                ids << r.id;
        return ids;
    };
    struct Case {
        const char *name;
        QList<int> deleted; // positions among the three changes: job 1's two, then job 2's
        QList<int> left;
    };
    const Case cases[] = {
        {"none", {}, {0, 1, 2}},
        {"the earlier of a job's two", {0}, {1, 2}},
        {"the later of a job's two", {1}, {0, 2}},
        {"across jobs", {0, 2}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Row ids are read again after each refill, so a case does not depend on the ids of the
        // one before.
        store().deleteAllUnsyncedTasks();
        ASSERT_TRUE(store().saveUnsyncedTask(1, 1, "", "", "", "Started"));
        ASSERT_TRUE(store().saveUnsyncedTask(1, 4, "", "", "", "Arrived"));
        ASSERT_TRUE(store().saveUnsyncedTask(2, 1, "", "", "", "Started"));
        const QList<qint64> all = changeIds();
        // Begins with an id beyond those of the few rows here, so even the case that deletes none
        // sends a list that is not empty.
        QList<qint64> deleted{999999}, left;
        for (int at : c.deleted)
            deleted << all[at];
        for (int at : c.left)
            left << all[at];
        EXPECT_TRUE(store().deleteUnsyncedTasksById(deleted)) << "an id no row has is passed over";
        EXPECT_EQ(changeIds(), left);
    }

    // A pending record is deleted by its row, not by the first record of its text.
    ASSERT_TRUE(store().savePendingImage(1, "a.jpg", "one", "", 1, ""));
    ASSERT_TRUE(store().savePendingImage(2, "a.jpg", "two", "", 1, ""));
    // The later record is job 2's. A deletion by text would take job 1's record instead, since
    // both have the same text.
    const qint64 later = store().fetchPendingImages().last().id;
    EXPECT_TRUE(store().deletePendingImageById(later));
    EXPECT_FALSE(store().deletePendingImageById(later));
    const auto images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].caption, "one");
}

// Deleting the sent changes and updating the task's copies must succeed or fail together. If the
// changes went and the update failed, the task would be left marked as unsent with no record of
// what had been done.
TEST_F(StoreTest, SettlingASentTaskIsOneWrite)
{
    // The first three flags set up the case; the remaining fields are what the store must show
    // afterwards.
    struct Case {
        const char *name;
        bool withTask;
        bool changeOnTheWay;
        bool updateFails;
        bool settled;
        qint64 syncAfter;
        QString customerAfter;
        int changesLeft;
    };
    const Case cases[] = {
        {"status changes and the task", true, false, false, true, 1, "sent", 0},
        // A change saved while the request was on its way keeps the task for the next pass.
        {"a change saved on the way", true, true, false, true, 0, "sent", 1},
        {"status changes only", false, true, false, true, 0, "before", 1},
        {"the task's update fails: the sent changes stay", true, true, true, false, 0, "before", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lets go of the running store before its file is removed. A new file is needed for each
        // case because a trigger is stored in the database and would still be there in the next
        // one.
        kit::Shared::resetAllForTests();
        QFile::remove(DatabaseManager::storePath());
        messages.clear();
        ASSERT_TRUE(store().saveTask(*task(1, "before"), 1, "2024-05-06", 0));
        // The job is cached under two dates, and settling has to treat both copies alike.
        ASSERT_TRUE(store().saveTask(*task(1, "before"), 1, "2024-05-07", 0));
        ASSERT_TRUE(store().saveUnsyncedTask(1, 1, "", "", "", "Started"));
        // Read before the second change is saved, so it names just the change that went out with
        // the request.
        const qint64 sent = store().fetchUnsyncedTasks(1).first().id;
        if (c.changeOnTheWay)
            ASSERT_TRUE(store().saveUnsyncedTask(1, 4, "", "", "", "Arrived"));
        if (c.updateFails)
            RawFile().exec("CREATE TRIGGER full BEFORE UPDATE ON Task BEGIN SELECT RAISE(ABORT, 'disk full'); END");

        // Without an archive the reply covers status changes alone, and the copies keep the
        // customer "before".
        const auto archive = c.withTask ? std::optional(task(1, "sent")->archivedData()) : std::nullopt;
        // The last argument is 1 in each case, yet the copies end at sync 0 while a change is
        // left. In the second case "Started" is deleted and "Arrived" remains, so the sent task is
        // stored but the job still waits for the next pass.
        EXPECT_EQ(store().settleSentTask(1, {sent}, archive, 1), c.settled);
        // When the update fails, 2 are left: the deletion of the sent change has been undone with
        // it.
        EXPECT_EQ(store().fetchUnsyncedTasks(1).size(), c.changesLeft);
        for (const auto &date : {"2024-05-06", "2024-05-07"}) {
            const auto copies = store().fetchTaskByTimestamp(date);
            ASSERT_EQ(copies.size(), 1) << date;
            EXPECT_EQ(std::tie(copies[0].sync, copies[0].task->customerUsername),
                      std::make_tuple(c.syncAfter, std::optional<QString>(c.customerAfter)))
                << date;
        }
        EXPECT_EQ(messages.size(), c.settled ? 0 : 1) << "a failed write shows the banner";
    }
}

// Day pages go to the writer and the caller goes on: each answers on the main thread after the
// call returns, a page replacing the cache makes the ones still waiting moot, the copies holding
// offline work stay, and a failed page answers false with the banner.
TEST_F(StoreTest, QueuedDayPagesReachTheFileBehindTheCallerAndAnswerOnTheMainThread)
{
    // Starts from a new store and file, so the rows counted below are those of this test.
    kit::Shared::resetAllForTests();
    QFile::remove(DatabaseManager::storePath());
    const QString day = QStringLiteral("2024-05-06");
    ASSERT_TRUE(store().saveTask(*task(9, "offline"), 9, day, 0));
    const QByteArray archive = task(1)->archivedData();
    // Makes a page of consecutive jobs and adds a reloaded copy of job 9, which is already stored
    // with unsent work. page(700, 3, true) holds 700, 701, 702 and 9. The jobs share one archive,
    // as the row's number comes from the pair and not from the archive.
    const auto page = [&](qint64 first, int count, bool replace) {
        DatabaseManager::DayPage p;
        p.replace = replace;
        for (qint64 job = first; job < first + count; ++job)
            p.tasks.append({archive, job});
        p.tasks.append({task(9, "reloaded")->archivedData(), 9});
        return p;
    };
    QList<bool> answers;
    QList<bool> onMain;
    const auto answer = [&](bool cached) {
        answers << cached;
        // Notes the thread here and compares it later, so each answer is checked for where it
        // arrived.
        onMain << kit::Dispatch::isMainThread();
    };
    store().cacheDayPage(page(1, 500, true), day, nullptr, answer);
    store().cacheDayPage(page(600, 10, false), day, nullptr, answer);
    // This page replaces the cache, so the jobs of the two pages queued before it must not be
    // found at the end.
    auto last = page(700, 3, true);
    last.polyline = QStringLiteral("[\"latest\"]");
    store().cacheDayPage(last, day, nullptr, answer);
    EXPECT_TRUE(answers.isEmpty()) << "answered after the call returns";
    bool written = false;
    // Runs once the writes queued so far are done. The answers are posted to the main thread, so
    // the queue there is drained as well before they are counted.
    store().afterQueuedWrites(nullptr, [&] { written = true; });
    ASSERT_TRUE(test::waitUntil([&] { return written; }));
    kit::Dispatch::drainMain();
    // The two pages that were overtaken answer true as well: to their callers, being replaced is
    // not a failure.
    EXPECT_EQ(answers, QList<bool>({true, true, true}));
    EXPECT_EQ(onMain, QList<bool>({true, true, true}));
    QList<qint64> jobs;
    for (const TaskRecord &r : store().fetchTaskByTimestamp(day))
        jobs << r.job_id;
    // Jobs 1 to 500 and 600 to 609 are gone, while job 9 was stored first and was not removed by
    // either replacing page.
    EXPECT_EQ(jobs, QList<qint64>({9, 700, 701, 702}));
    EXPECT_EQ(customerOf(store().fetchTask(9)), "offline") << "offline work is never overwritten";
    EXPECT_EQ(store().fetchPolyline(day), QStringLiteral("[\"latest\"]"));
    EXPECT_TRUE(messages.isEmpty());

    // A context gone first drops its answer; a failed page answers false and shows the banner.
    RawFile().exec("CREATE TRIGGER full BEFORE INSERT ON Task BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // Drops the three earlier answers, since the wait below ends as soon as the list is not empty.
    answers.clear();
    auto context = std::make_unique<QObject>();
    store().cacheDayPage(page(800, 1, false), day, context.get(), answer);
    // Destroyed while the main thread is still in this function, so before its answer can be
    // delivered there.
    context.reset();
    store().cacheDayPage(page(900, 1, false), day, nullptr, answer);
    ASSERT_TRUE(test::waitUntil([&] { return !answers.isEmpty(); }));
    kit::Dispatch::drainMain();
    // A single answer, from the page that had no context.
    EXPECT_EQ(answers, QList<bool>({false}));
    // Both pages failed, and the one whose answer was dropped still reports its failure.
    EXPECT_EQ(messages.size(), 2) << messages.join("; ").toStdString();
    EXPECT_TRUE(messages.last().startsWith("Failure to save context: "));
    // The four are job 9 and 700 to 702, as before the failed pages.
    EXPECT_EQ(store().fetchTaskByTimestamp(day).size(), 4) << "a failed page writes nothing";
}

// Covers a job in step, a job with unsent work under both dates, and a job that is in step under
// one date and changed under the other.
TEST_F(StoreTest, DeletingSyncedTasksKeepsEveryCopyHoldingChanges)
{
    ASSERT_TRUE(store().saveTask(*task(1), 1, "2024-05-07", 1));
    ASSERT_TRUE(store().saveTask(*task(2), 2, "2024-05-06", 0));
    ASSERT_TRUE(store().saveTask(*task(2), 2, "2024-05-07", 0));
    ASSERT_TRUE(store().saveTask(*task(3), 3, "2024-05-06", 1));
    ASSERT_TRUE(store().saveTask(*task(3), 3, "2024-05-07", 0));
    // A changed row that does not read back is still the agent's work: it stays as it is.
    RawFile().exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 4, '2024-05-07', 0)",
                   {task(4)->archivedData().left(40)});

    store().deleteSyncedTasks();
    EXPECT_FALSE(store().taskExists(1));
    // Job 3's copy of this date was in step and goes, although the same job has unsent work under
    // the other date. Job 2's copy stays.
    EXPECT_EQ(store().fetchTaskByTimestamp("2024-05-06").size(), 1);
    QList<qint64> kept;
    for (const auto &r : store().fetchTaskByTimestamp("2024-05-07"))
        kept << r.job_id;
    // Job 4's row is still in the table but missing from this list, because its shortened archive
    // cannot be read.
    EXPECT_EQ(kept, (QList<qint64>{2, 3}));
    // Jobs 2, 3 and 4. Job 2 counts once for its two rows, and job 4 counts even though it cannot
    // be read, which shows that its row was not deleted.
    EXPECT_EQ(store().countTasksToSync(), 3);
}

// Passes null text to each call that stores text. Qt binds a null QString as SQL NULL, and NULL
// does not equal the empty text in a query, so such rows would not be found again under the empty
// date.
TEST_F(StoreTest, NullTextIsStoredAsEmptyText)
{
    // Default constructed, which makes it null and not merely empty.
    const QString none;
    const std::pair<const char *, std::function<bool()>> saves[] = {
        {"saveUnsyncedTask", [&] { return store().saveUnsyncedTask(1, 2, none, none, none, none); }},
        {"savePendingImage", [&] { return store().savePendingImage(1, none, none, none, 1, none); }},
        {"savePolyline", [&] { return store().savePolyline(none, none, 1); }},
        {"saveTask", [&] { return store().saveTask(*task(1), 1, none, 0); }},
        {"saveTasks", [&] { return store().saveTasks({{task(2)->archivedData(), 2}}, none, 0); }},
    };
    for (const auto &[name, save] : saves)
        EXPECT_TRUE(save()) << name;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

    const auto change = store().fetchUnsyncedTasks(1);
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(std::tie(change[0].reason, change[0].latitude, change[0].status), std::make_tuple("", "", ""));
    EXPECT_EQ(store().fetchPendingImages().value(0).image, "");
    EXPECT_EQ(store().fetchPolyline(""), QString(""));
    // One task came from saveTask and one from saveTasks, and both are found under the empty date.
    EXPECT_EQ(store().fetchTaskByTimestamp("").size(), 2);
}

// Plants rows that cannot be read among good ones. A bad row must count as absent and must not
// spoil the answer for the rows around it.
TEST_F(StoreTest, DamagedArchiveIsNotStoredForItsRowOnly)
{
    ASSERT_TRUE(store().saveTask(*task(1), 1, "2024-05-07", 0));
    ASSERT_TRUE(store().saveTask(*task(3), 3, "2024-05-07", 0));
    {
        // The inner block closes this connection before the store is read.
        RawFile raw;
        // Only the first 40 bytes of a valid archive, as if the write had been cut short.
        const QByteArray damaged = task(2)->archivedData().left(40);
        raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 2, '2024-05-07', 0)", {damaged});
        // Here the archive is good and the job number is not. SQLite keeps text that is no number
        // as text even in an INTEGER column, so a reader has to expect it.
        raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 'x', '2024-05-08', 0)",
                 {task(4)->archivedData()});
        raw.exec("INSERT INTO UserInfo (info, sync) VALUES (?, 1)", {QByteArray("\xa1\x01", 2)});
    }
    QList<qint64> loaded;
    for (const auto &r : store().fetchTaskByTimestamp("2024-05-07"))
        loaded << r.job_id;
    EXPECT_EQ(loaded, (QList<qint64>{1, 3}));
    // Four rows have sync 0, but just jobs 1 and 3 can be read in full.
    EXPECT_EQ(store().fetchTasksToSync().size(), 2);
    EXPECT_FALSE(store().fetchTask(2));
    EXPECT_FALSE(store().fetchUserInfo());
    // A good save heals the row.
    ASSERT_TRUE(store().saveTask(*task(2), 2, "2024-05-07", 0));
    // The good save took the place of the damaged row, since a job has one copy for each date.
    EXPECT_TRUE(store().fetchTask(2));
}

// Makes the database refuse writes through triggers and checks that each kind of save answers
// false and shows one message with the reason.
TEST_F(StoreTest, FailedSaveShowsTheBannerAndAnswersFalse)
{
    // Opens the store first, so the tables exist before triggers are put on them.
    ASSERT_TRUE(store().isAvailable());
    {
        RawFile raw;
        // RAISE(ABORT) fails the insert with the given text, and that text must turn up in the
        // banner.
        for (const char *table : {"Task", "UnsyncedTask", "PendingImages", "Polyline", "UserInfo"})
            raw.exec(QStringLiteral("CREATE TRIGGER full_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                         .arg(table));
        // Does not matter until the end of the test, where the insert trigger on Task is dropped
        // and this one stays.
        raw.exec("CREATE TRIGGER full_update BEFORE UPDATE ON Task BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    const auto profile = std::make_shared<FleetInfoDetails>(QJsonObject{});
    const std::pair<const char *, std::function<bool()>> saves[] = {
        {"saveTask", [] { return store().saveTask(*task(1), 1, "2024-05-07", 0); }},
        {"saveTasks", [] { return store().saveTasks({{task(1)->archivedData(), 1}}, "2024-05-07", 1); }},
        {"saveUnsyncedTask", [] { return store().saveUnsyncedTask(1, 2, "", "", "", ""); }},
        {"savePendingImage", [] { return store().savePendingImage(1, "a.jpg", "", "", 1, ""); }},
        {"savePolyline", [] { return store().savePolyline("[]", "2024-05-07", 1); }},
        {"saveUserInfo", [&] { return store().saveUserInfo(*profile, 1); }},
    };
    for (const auto &[name, save] : saves) {
        // Cleared for each save, so exactly one message has to come from that save.
        messages.clear();
        EXPECT_FALSE(save()) << name;
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].startsWith("Failure to save context: ")) << name;
        EXPECT_TRUE(messages[0].contains("disk full")) << name;
    }
    // An update that finds its row fails the same way.
    RawFile().exec("DROP TRIGGER full_Task");
    // The row has to exist: updating a job that is not stored also answers false, but shows no
    // message and would never reach the trigger.
    ASSERT_TRUE(store().saveTask(*task(1), 1, "2024-05-07", 0));
    messages.clear();
    EXPECT_FALSE(store().updateTask(1, *task(1), 1));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(StoreTest, OlderFileOpensInPlaceAndKeepsItsRows)
{
    // The first version: PendingImages without conditionalData, several copies of a job per date.
    {
        RawFile raw;
        // Has no unique index, which is how one job could get several rows for the same date.
        raw.exec("CREATE TABLE Task (id INTEGER PRIMARY KEY, task_object BLOB, job_id INTEGER, timestamp TEXT, sync INTEGER)");
        raw.exec("CREATE TABLE PendingImages (id INTEGER PRIMARY KEY, job_id INTEGER, image TEXT, caption TEXT, "
                 "custom_label TEXT, type INTEGER)");
        raw.exec("CREATE TABLE UnsyncedTask (id INTEGER PRIMARY KEY, job_id INTEGER, status TEXT, job_status INTEGER, "
                 "timestamp TEXT, latitude TEXT, longitude TEXT, reason TEXT)");
        raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 1, '2024-05-07', 0)",
                 {task(1, "offline edit")->archivedData()});
        // Added after the offline edit, so keeping the newest row when the copies are merged would
        // lose the agent's unsent work.
        raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 1, '2024-05-07', 1)",
                 {task(1, "from the list")->archivedData()});
        raw.exec("INSERT INTO PendingImages (job_id, image, caption, custom_label, type) VALUES (1, 'a.jpg', 'c', '', 1)");
        raw.exec("INSERT INTO UnsyncedTask (job_id, status, job_status, timestamp, latitude, longitude, reason) "
                 "VALUES (1, 'Started', 1, '2024-05-07 10:00:00', '1', '2', '')");
        raw.exec("PRAGMA user_version = 1");
    }
    // The first use of the store in this test, so this is where the older file is opened and
    // brought up to date.
    ASSERT_TRUE(store().isAvailable());
    const auto images = store().fetchPendingImages();
    ASSERT_EQ(images.size(), 1);
    // The old row has no value for the added column, and it reads as empty text.
    EXPECT_EQ(std::tie(images[0].image, images[0].conditionalData), std::make_tuple(QString("a.jpg"), QString()));
    EXPECT_EQ(store().fetchUnsyncedTasks(1).size(), 1);
    ASSERT_EQ(store().fetchTaskByTimestamp("2024-05-07").size(), 1);
    EXPECT_EQ(customerOf(store().fetchTask(1)), "offline edit") << "the copy with unsent changes stays";

    // The added column has to take new values as well as exist.
    ASSERT_TRUE(store().savePendingImage(2, "b.jpg", "", "", 1, "{\"Delete\":\"1\"}"));
    EXPECT_EQ(store().fetchPendingImages().last().conditionalData, "{\"Delete\":\"1\"}");
}

// The second version had no task versions: its rows take 0, and replies settle by version from then on.
TEST_F(StoreTest, SecondVersionFileGainsTaskVersionsAndRepliesSettleByThem)
{
    {
        // This schema already allows one copy per job and date, so no rows need merging; what it
        // lacks is the column for the version.
        RawFile raw;
        raw.exec("CREATE TABLE Task (id INTEGER PRIMARY KEY, task_object BLOB, job_id INTEGER NOT NULL DEFAULT 0, "
                 "timestamp TEXT NOT NULL DEFAULT '', sync INTEGER NOT NULL DEFAULT 0)");
        raw.exec("CREATE UNIQUE INDEX Task_job_date ON Task (job_id, timestamp)");
        raw.exec("CREATE TABLE UnsyncedTask (id INTEGER PRIMARY KEY, job_id INTEGER NOT NULL DEFAULT 0, status TEXT "
                 "NOT NULL DEFAULT '', job_status INTEGER NOT NULL DEFAULT 0, timestamp TEXT NOT NULL DEFAULT '', "
                 "latitude TEXT NOT NULL DEFAULT '', longitude TEXT NOT NULL DEFAULT '', reason TEXT NOT NULL DEFAULT '')");
        for (const char *date : {"2024-05-06", "2024-05-07"})
            raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, 1, ?, 0)",
                     {task(1, "offline")->archivedData(), date});
        raw.exec("INSERT INTO UnsyncedTask (job_id, status, job_status) VALUES (1, 'Started', 1)");
        raw.exec("PRAGMA user_version = 2");
    }
    // Stands for the copy that a request was built from. Its version, 0, is handed back with both
    // replies below.
    const auto read = store().fetchTask(1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, 0);
    // Takes the flag, the customer and the version of each date's copy, so both copies are checked
    // together.
    const auto copies = [] {
        QList<std::tuple<qint64, QString, qint64>> out;
        for (const auto &date : {"2024-05-06", "2024-05-07"})
            for (const auto &r : store().fetchTaskByTimestamp(date))
                out << std::make_tuple(r.sync, r.task->customerUsername.value_or(QString()), r.version);
        return out;
    };
    int cleared = 0;
    // Called with the stored task when a reply has to be settled by reading it back. The counter
    // tells which of the two ways the store took.
    const auto clearSent = [&](TasksAssignedToDate &t) {
        ++cleared;
        EXPECT_EQ(t.customerUsername, "edited") << "cleared from the copy as it is now";
        return qint64(1);
    };

    // Unchanged since it was read: in step without reading the task back.
    ASSERT_TRUE(store().settleSentTasks({{1, {store().fetchUnsyncedTasks(1).first().id}, true, read->version, clearSent}}));
    // The version sent and the version stored are both 0, so there was no need to look into the
    // task.
    EXPECT_EQ(cleared, 0);
    // The flag changed and the version did not: marking a copy as sent is not an edit of the task.
    EXPECT_EQ(copies(), (QList<std::tuple<qint64, QString, qint64>>{{1, "offline", 0}, {1, "offline", 0}}));

    // Written since: the version moved on, so the reply to what was read settles by reading it back.
    ASSERT_TRUE(store().updateTask(1, *task(1, "edited"), 0));
    ASSERT_TRUE(store().saveUnsyncedTask(1, 4, "", "", "", "Arrived"));
    // Above 0 after the update, so the reply below, which still carries 0, no longer matches.
    const qint64 edited = store().fetchTask(1)->version;
    EXPECT_GT(edited, 0);
    ASSERT_TRUE(store().settleSentTasks({{1, {store().fetchUnsyncedTasks(1).first().id}, true, read->version, clearSent}}));
    // Called once although the job has a copy under each of two dates.
    EXPECT_EQ(cleared, 1);
    const auto settled = copies();
    ASSERT_EQ(settled.size(), 2);
    for (const auto &[sync, customer, version] : settled)
        EXPECT_EQ(std::tie(sync, customer), std::make_tuple(qint64(1), QString("edited")));
    // Settling this way writes the task again, so the copies take a newer version than the edit
    // had.
    EXPECT_GT(std::get<2>(settled[0]), edited);
    EXPECT_TRUE(store().fetchUnsyncedTasks(1).isEmpty());

    // A reopened store goes on past the versions in the file.
    const qint64 last = store().fetchTask(1)->version;
    // Drops the store and keeps the file. A count that began at 0 again could give a new edit a
    // version that an older reply still carries, and that reply would then settle work it never
    // saw.
    kit::Shared::resetAllForTests();
    ASSERT_TRUE(store().saveTask(*task(2), 2, "2024-05-07", 0));
    EXPECT_GT(store().fetchTask(2)->version, last);
}

// Opens a file that SQLite cannot use. Each call has to answer as if nothing were stored, the
// agent is told once, and the file is not touched, so what it holds is not lost.
TEST_F(StoreTest, UnreadableFileLeavesTheSystemRunningWithNothingStored)
{
    struct Case {
        const char *name;
        // Receives the path and leaves an unusable file there.
        std::function<void(const QString &)> spoil;
    };
    const Case cases[] = {
        {"not a database",
         [](const QString &path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"truncated",
         [](const QString &path) {
             {
                 // Closed at the end of its block, so the rows are in the file before it is cut.
                 RawFile raw(path);
                 raw.exec("CREATE TABLE Task (id INTEGER PRIMARY KEY, task_object BLOB, job_id INTEGER, "
                          "timestamp TEXT, sync INTEGER)");
                 // Enough rows to spread over many pages, so cutting the file in half takes away
                 // pages that the database still refers to.
                 for (int i = 0; i < 50; ++i)
                     raw.exec("INSERT INTO Task (task_object, job_id, timestamp, sync) VALUES (?, ?, '2024-05-07', 0)",
                              {task(i)->archivedData(), i});
             }
             QFile f(path);
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the file is removed, so the new file is opened by a new store.
        kit::Shared::resetAllForTests();
        messages.clear();
        const QString path = DatabaseManager::storePath();
        QFile::remove(path);
        c.spoil(path);
        // Read before the store first opens the file, to have the exact bytes to compare with.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        EXPECT_FALSE(store().isAvailable());
        EXPECT_FALSE(store().saveTask(*task(1), 1, "2024-05-07", 0));
        EXPECT_FALSE(store().saveUnsyncedTask(1, 2, "", "", "", ""));
        EXPECT_FALSE(store().fetchTask(1));
        EXPECT_TRUE(store().fetchTaskByTimestamp("2024-05-07").isEmpty());
        EXPECT_TRUE(store().fetchTasksToSync().isEmpty());
        EXPECT_FALSE(store().taskExists(1));
        EXPECT_EQ(store().countPendingImages(), 0);
        // Deleting is harmless here too, and the comparison at the end shows that it did not empty
        // or recreate the file.
        store().deleteAllTasks();
        // Two saves failed above, yet the list holds just the notice from opening.
        EXPECT_EQ(messages, QStringList{offlineStoreUnavailableText()}) << "told once, no save banners";

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the file is left as it was";
    }
}

TEST_F(StoreTest, FileAndJournalsAreOwnerOnly)
{
    // A journal left readable by an earlier run is put right too.
    QFile stale(DatabaseManager::storePath() + "-shm");
    // Creates the journal's file before the store has been opened, so the store meets one that it
    // did not make.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ::chmod(QFile::encodeName(stale.fileName()).constData(), 0644);

    // A write while the store is open makes sure that the main file and both journals exist.
    ASSERT_TRUE(store().saveTask(*task(1), 1, "2024-05-07", 0));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(DatabaseManager::storePath() + suffix).constData(), &st), 0) << suffix;
        // The mask keeps the permission bits alone. 0600 lets the owner read and write and gives
        // nothing to the group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
}

TEST_F(StoreTest, TheLogIsCheckpointedWhileTheWriterGoesOn)
{
    // Each save replaces a 256 KB archive: 48 of them are about 3,000 pages of log, three times
    // what the log may hold before it is checkpointed.
    const TaskPtr large = task(1, QString(256 * 1024, QLatin1Char('x')));
    // Writes about 12 MB in all: 48 saves of 256 KB, each some 64 pages of 4 KB.
    for (int i = 0; i < 48; ++i) {
        ASSERT_TRUE(store().saveTask(*large, 1, "2024-05-07", 1));
        store().waitForQueuedWrites();
    }
    // Half of what was written, so the log must have been started over at least once. A plain
    // checkpoint lets SQLite write from the beginning of the log again without shortening the
    // file, so the size shows how far it once grew.
    EXPECT_LT(QFileInfo(DatabaseManager::storePath() + "-wal").size(), 6 * 1024 * 1024);
    // The last save is still complete after the log has been moved to the main file.
    EXPECT_EQ(customerOf(store().fetchTask(1)).size(), 256 * 1024);
}

// The store may be used from the main thread only. From another thread, a call answers as if it
// had failed or found nothing.
TEST_F(StoreTest, CallsOffTheMainThreadAreRefused)
{
    ASSERT_TRUE(store().saveTask(*task(1), 1, "2024-05-07", 0));
    // Both start as true, so a false must come from the calls in the worker.
    bool saved = true, found = true;
    std::thread worker([&] {
        saved = store().saveTask(*task(2), 2, "2024-05-07", 0);
        found = store().fetchTask(1).has_value();
    });
    // Waiting for the thread to end makes it correct to read the two flags here.
    worker.join();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(found);
    // Asked from the main thread, where an answer counts: the refused save wrote nothing.
    EXPECT_FALSE(store().taskExists(2));
}
