// One cached task's offline changes as "update_offline_data" carries them, and what each answer
// does to the store, the day list and the screens.
#include "SyncFixture.h"

#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TaskTableData.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/NotificationNames.h"

#include "kit/core/NotificationCenter.h"

#include <QJsonDocument>
#include <functional>

using namespace drovel;

namespace {

// The id decides what happens to an entry. With 0, the default, an added note is sent as new; an
// added note with another id is left out as already known. A deleted note is sent by its id.
TaskHistoryPtr note(const QString &text, qint64 id = 0)
{
    auto entry = std::make_shared<TaskHistory>(QJsonObject{{"description", text},
                                                           {"creation_datetime", "2024-03-01 09:05:07"},
                                                           {"type", "text_added"},
                                                           {"latitude", 30.5},
                                                           {"longitude", 76.25}});
    entry->IDs = id;
    return entry;
}

// Sets the three values again after construction, so the result does not depend on how the
// constructor reads them. The sync mark is left to the caller, because it decides whether the
// field is a waiting change.
CustomFieldsPtr field(const QString &label, const QString &type, const QString &data)
{
    auto f = std::make_shared<CustomFields>(QJsonObject{{"label", label}, {"data_type", type}, {"data", data}});
    f->label = label;
    f->dataType = type;
    f->data = data;
    return f;
}

// Builds a table with two changes waiting: the body as a whole (bodySyncStatus 0) and the status
// of row 1 ("0" in syncStatusArray). Row 0 is already in step. The three lists run parallel to the
// rows of the body, and column 1 holds the status. The field itself is marked in step, so what
// waits is told by the table's own marks.
CustomFieldsPtr table(const QString &label)
{
    auto f = field(label, "Table", QString());
    auto t = std::make_shared<TaskTableData>(QJsonObject());
    t->body = QJsonArray{QJsonArray{"a", "Done"}, QJsonArray{"b", "Open"}};
    t->status = QStringList{"Done", "Open"};
    t->syncStatusArray = QStringList{"1", "0"};
    t->timeStampArray = QStringList{"2024-03-01 09:00:00", "2024-03-01 09:10:00"};
    t->indexOfStatusType = 1;
    t->bodySyncStatus = 0;
    t->bodySyncTimeStamp = "2024-03-01 08:00:00";
    f->taskTableData = t;
    f->sync = 1;
    return f;
}

// The values are given by position, so they follow the order of the record's members. The job is
// fixed at 5, and only the record's id and the new status vary.
UnsyncedTaskRecord statusChange(qint64 id, qint64 status)
{
    return {id, 5, "Started", status, "2024-03-01 10:00:00", "30.5", "76.25", "late"};
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ChangeRequest : public test::SyncFixture {};

} // namespace

TEST_F(ChangeRequest, OnlyAStatusChangeSendsFiveListsFourOfThemEmpty)
{
    const auto lists = OfflineDataModel::changeLists({statusChange(1, 1)}, *task(5));
    ASSERT_TRUE(lists);
    // The five keys are present even when their lists are empty. keys() of a Qt JSON object comes
    // back sorted, so the order compared here is fixed.
    EXPECT_EQ(lists->keys(), (QStringList{"barcode", "custom_field", "notes", "statuses", "tb_custom_field"}));
    EXPECT_EQ(lists->value("statuses").toArray(),
              (QJsonArray{QJsonObject{{"job_status", 1},
                                      {"reason", "late"},
                                      {"timestamp", "2024-03-01 10:00:00"},
                                      {"latitude", "30.5"},
                                      {"longitude", "76.25"}}}));
    for (const QString list : {"barcode", "custom_field", "notes", "tb_custom_field"})
        EXPECT_TRUE(lists->value(list).toArray().isEmpty()) << list.toStdString();
}

TEST_F(ChangeRequest, NotesSendNewEntriesThenDeletedOnesWithTheirIds)
{
    TaskPtr t = task(5);
    // A note without text and without latitude, to show that the two gaps are treated differently:
    // the text is sent as null, the latitude is left out.
    auto bare = note("no text");
    bare->taskDescription.reset();
    bare->latitude.reset();
    t->addedNotesArray = QList<TaskHistoryPtr>{note("new"), note("known", 12), bare};
    t->deletedNotesArray = {note("gone", 9)};
    const auto notes = OfflineDataModel::changeLists({}, *t)->value("notes").toArray();
    // Four notes go in and three come out: "new", the bare one and the deleted one. "known" has id
    // 12 and is skipped.
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].toObject(), (QJsonObject{{"data", "new"},
                                                {"type", "text_added"},
                                                {"timestamp", "2024-03-01 09:05:07"},
                                                {"latitude", 30.5},
                                                {"longitude", 76.25}}));
    // A missing key would read as undefined, which is not null, so this also shows that the key is
    // present.
    EXPECT_TRUE(notes[1].toObject().value("data").isNull());
    EXPECT_FALSE(notes[1].toObject().contains("latitude"));
    EXPECT_EQ(notes[2].toObject().value("id").toInteger(), 9);
}

TEST_F(ChangeRequest, FieldsByKind)
{
    TaskPtr t = task(5);
    // This is the one ordinary field that is sent: it waits (sync 0) and its conditional flag is
    // present and 0. Size lacks the flag and Photo is an image, so neither shows up in the lists
    // although both wait.
    auto plain = field("Colour", "Text", "red");
    plain->sync = 0;
    plain->isConditionalDropDown = 0;
    // Without a timestamp the entry is expected to hold just the label and the data.
    plain->timestamp.reset();
    auto noFlag = field("Size", "Text", "L");
    noFlag->sync = 0;
    noFlag->isConditionalDropDown.reset();
    auto image = field("Photo", "Image", "x.jpg");
    image->sync = 0;
    image->isConditionalDropDown = 0;
    t->customFieldArray = QList<CustomFieldsPtr>{plain, noFlag, image, table("Items")};
    // A conditional choice is sent as its inner object, after the ordinary fields. The outer key
    // "Car" is dropped.
    t->offlineConditinalData = {QJsonObject{{"Car", QJsonObject{{"custom_field_label", "Car"}, {"child_label", "Make"}}}}};

    const auto lists = OfflineDataModel::changeLists({}, *t);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->value("custom_field").toArray(),
              (QJsonArray{QJsonObject{{"custom_field_label", "Colour"}, {"data", "red"}},
                          QJsonObject{{"custom_field_label", "Car"}, {"child_label", "Make"}}}));
    const auto tables = lists->value("tb_custom_field").toArray();
    // The table gives two entries, the body first. It carries flag 1 and the body's own time,
    // while the second stands for row 1 alone, with its own time and the value "Open" found in the
    // status column. Row 0 is in step and adds nothing.
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].toObject().value("flag").toInt(), 1);
    EXPECT_EQ(tables[0].toObject().value("timestamp").toString(), "2024-03-01 08:00:00");
    EXPECT_EQ(tables[1].toObject(), (QJsonObject{{"custom_field_label", "Items"},
                                                 {"data", "Open"},
                                                 {"timestamp", "2024-03-01 09:10:00"},
                                                 {"row", 1},
                                                 {"col", 1}}));
}

// The pass reads of a stored task only what its changes are made of: for every kind of change it
// sends what the whole record would send, and of a job whose latest copy does not read back, the
// copy before it.
TEST_F(ChangeRequest, TheStoresReadOfAChangedTaskSendsWhatTheWholeRecordWould)
{
    // Gives each lambda the same function type, so that cases of different kinds fit into one
    // list.
    const auto changed = [](const char *name, std::function<void(TasksAssignedToDate &)> change) {
        return std::pair{name, std::move(change)};
    };
    // A barcode entry is a note of another type, so the ids work the same way: none for a new one,
    // 42 for the deleted one.
    const auto barcode = [](const QString &code, qint64 id = 0) {
        auto entry = note(code, id);
        entry->type = "barcode_added";
        return entry;
    };
    const QList<std::pair<const char *, std::function<void(TasksAssignedToDate &)>>> cases{
        changed("notes added and deleted",
                [](TasksAssignedToDate &t) {
                    t.addedNotesArray = QList<TaskHistoryPtr>{note("first"), note("sent before", 7)};
                    t.deletedNotesArray = {note("gone", 41)};
                }),
        changed("barcodes added and deleted",
                [&](TasksAssignedToDate &t) {
                    t.addedScannerArray = QList<TaskHistoryPtr>{barcode("4006381333931")};
                    t.deletedScannerArray = {barcode("5901234123457", 42)};
                }),
        changed("fields of each kind",
                [](TasksAssignedToDate &t) {
                    auto plain = field("Colour", "Text", "red");
                    plain->sync = 0;
                    plain->isConditionalDropDown = 0;
                    auto image = field("Photo", "Image", "x.jpg");
                    image->sync = 0;
                    image->isConditionalDropDown = 0;
                    t.customFieldArray = QList<CustomFieldsPtr>{plain, image, table("Items")};
                }),
        changed("conditional choices",
                [](TasksAssignedToDate &t) {
                    t.offlineConditinalData = {
                        QJsonObject{{"Car", QJsonObject{{"custom_field_label", "Car"}, {"child_label", "Make"}}}}};
                }),
        changed("a deleted note without its id, which cannot go",
                [](TasksAssignedToDate &t) {
                    auto entry = note("gone");
                    entry->IDs.reset();
                    t.deletedNotesArray = {entry};
                }),
    };
    auto &store = DatabaseManager::shared();
    // The jobs are numbered from 61 in the order of the cases, so 61 is the case with notes and 65
    // the deleted note without an id. Both numbers are used further down, and a case put in front
    // of either would shift them.
    qint64 job = 60;
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        saveChangedTask(++job, change);
        ASSERT_TRUE(store.saveUnsyncedTask(job, 2, "30.5", "76.25", "late", "Started"));
        const auto read = store.fetchTasksToSync({job});
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].jobId, job);
        // The reader of several jobs and the reader of a single one must report the same version
        // for a job.
        EXPECT_EQ(read[0].version, store.fetchTaskToSync(job)->version);
        ASSERT_EQ(read[0].statusChanges.size(), 1);
        // The record as it was changed, before the store had it.
        const TaskPtr saved = task(job);
        // Repeats the change on a fresh task, so the expected lists do not pass through the store
        // and an error in reading the record cannot hide on both sides.
        change(*saved);
        EXPECT_EQ(read[0].changes, OfflineDataModel::changeLists(read[0].statusChanges, *saved));
        // Job 65 still comes back with its status change, but without lists: the deleted note that
        // lacks an id holds back the whole request.
        EXPECT_EQ(read[0].changes.has_value(), job != 65);
    }

    // A later copy of job 61 that does not read back: the one before it is what goes.
    const auto before = store.fetchTasksToSync({61});
    // The bytes are stored as they are given, so the save succeeds and the damage shows only when
    // the copy is read.
    ASSERT_TRUE(store.saveTask(QByteArray("not an archive"), 61, "2999-01-01", 0));
    const auto read = store.fetchTasksToSync({61});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].changes, before[0].changes);
    // The two are "first" and the deleted "gone"; "sent before" has an id and is not sent. The
    // count makes sure that the comparison above was not between two empty results.
    EXPECT_EQ(read[0].changes->value("notes").toArray().size(), 2);
}

// Data that cannot be turned into a change gives no lists at all, rather than lists with that part
// left out. The three tasks each have one such defect: a deleted note without an id, a table with
// no status column, and a conditional choice that is not an object.
TEST_F(ChangeRequest, StoredDataThatIsNoChangeIsNotSent)
{
    TaskPtr deletedWithoutId = task(5);
    auto entry = note("gone");
    entry->IDs.reset();
    deletedWithoutId->deletedNotesArray = {entry};
    TaskPtr tableWithoutColumn = task(5);
    auto t = table("Items");
    // Row 1 still waits, but without the index of the status column there is neither a value nor a
    // column number to send for it.
    t->taskTableData->indexOfStatusType.reset();
    tableWithoutColumn->customFieldArray = QList<CustomFieldsPtr>{t};
    TaskPtr badConditional = task(5);
    badConditional->offlineConditinalData = {QJsonObject{{"Car", "not a map"}}};
    for (const TaskPtr &bad : {deletedWithoutId, tableWithoutColumn, badConditional})
        EXPECT_FALSE(OfflineDataModel::changeLists({}, *bad));
}

TEST_F(ChangeRequest, ClearingTakesOutWhatWasSentAndKeepsLaterChanges)
{
    TaskPtr t = task(5);
    auto plain = field("Colour", "Text", "red");
    plain->sync = 0;
    plain->isConditionalDropDown = 0;
    t->addedNotesArray = QList<TaskHistoryPtr>{note("first")};
    t->customFieldArray = QList<CustomFieldsPtr>{plain, table("Items")};
    // Keeps the lists as they were when the request went out. Clearing works from this copy and
    // not from what the task holds by then, which is how a later change can be told from a sent
    // one.
    const QJsonObject sent = *OfflineDataModel::changeLists({}, *t);

    // A note added while the request was on its way stays for the next pass.
    t->addedNotesArray->append(note("second"));
    // The answer tells whether the task is now in step. It is false here because "second" still
    // waits, and true below once that note has been cleared as well.
    EXPECT_FALSE(OfflineDataModel::clearSentChanges(*t, sent));
    const auto left = OfflineDataModel::changeLists({}, *t);
    EXPECT_EQ(left->value("notes").toArray().size(), 1);
    EXPECT_EQ(left->value("notes").toArray()[0].toObject().value("data").toString(), "second");
    EXPECT_TRUE(left->value("custom_field").toArray().isEmpty());
    EXPECT_TRUE(left->value("tb_custom_field").toArray().isEmpty());

    EXPECT_TRUE(OfflineDataModel::clearSentChanges(*t, *left));
}

TEST_F(ChangeRequest, ReplyTable)
{
    // sent is the answer expected from handleOfflineReply, and statusChangesGo says whether the
    // stored status changes of job 5 are removed. A failMessage of none differs from an empty
    // text: without a reply no message is set, while a reply that has neither status nor message
    // sets an empty one.
    struct Case {
        const char *name;
        std::optional<QJsonObject> reply;
        bool sent;
        qint64 failStatus;
        std::optional<QString> failMessage;
        bool statusChangesGo;
    };
    const QString expired = "Please re-login Your session has been expired.";
    // A 200 is accepted unless it names a different job: an answer with job_id 6 to a request for
    // job 5 is refused and its message kept. Of the codes here only 101 is passed on in
    // hitFailStatus, and it falls back to the session text when the reply brings no message.
    const QList<Case> cases = {
        {"no reply", std::nullopt, false, 0, std::nullopt, false},
        {"200 naming the job", QJsonObject{{"status", 200}, {"data", QJsonObject{{"job_id", 5}}}}, true, 0,
         std::nullopt, true},
        {"200 without a job", QJsonObject{{"status", 200}, {"data", QJsonObject()}}, true, 0, std::nullopt, true},
        {"200 naming another job", QJsonObject{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"job_id", 6}}}},
         false, 0, "ok", false},
        {"101 without a message", QJsonObject{{"status", 101}}, false, 101, expired, false},
        {"101 with one", QJsonObject{{"status", 101}, {"message", "gone"}}, false, 101, "gone", false},
        {"400", QJsonObject{{"status", 400}, {"message", "no"}}, false, 0, "no", false},
        {"no status", QJsonObject(), false, 0, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same two records. The one of job 6 takes no part in the request
        // and must survive every reply, which shows that removal is limited to the job that was
        // sent.
        DatabaseManager::shared().deleteAllUnsyncedTasks();
        saveStatusChange(5, 1);
        saveStatusChange(6, 2);
        // Collects the ids of the stored status changes, which the reply handler needs to know
        // what the request carried.
        const auto ids = [](qint64 job) {
            QList<qint64> out;
            for (const auto &r : DatabaseManager::shared().fetchUnsyncedTasks(job))
                out << r.id;
            return out;
        };
        auto model = OfflineDataModel::make();
        EXPECT_EQ(model->handleOfflineReply(c.reply, 5, ids(5), QJsonObject()), c.sent);
        EXPECT_EQ(model->hitFailStatus, c.failStatus);
        EXPECT_EQ(model->hitFailMessage, c.failMessage);
        EXPECT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(5).isEmpty(), c.statusChangesGo);
        EXPECT_EQ(DatabaseManager::shared().fetchUnsyncedTasks(6).size(), 1);
    }
}

TEST_F(ChangeRequest, NoLongerAvailableTakesTheTaskOutOfTheDayList)
{
    auto &groups = NetworkingHelper::shared().dayTasksListArray;
    // The list is a reference into the shared helper, so the change made by the reply can be seen
    // through it. The empty first group is dropped, and so is the third once task 5 leaves it
    // empty. What remains is the group with 4 and the last one, which still holds 5 and 7.
    groups = {{}, {task(4)}, {task(5)}, {task(5), task(7)}};
    saveStatusChange(5, 1);
    int filterPosts = 0;
    QObject observer;
    kit::NotificationCenter::defaultCenter().addObserver(&observer, notificationName::filterData,
                                                         [&](const kit::Notification &) { ++filterPosts; });

    auto model = OfflineDataModel::make();
    const qint64 sent = DatabaseManager::shared().fetchUnsyncedTasks(5).first().id;
    // Status 501 counts as handled: the answer is true and the waiting status change is removed,
    // since no later pass could deliver it.
    EXPECT_TRUE(model->handleOfflineReply(QJsonObject{{"status", 501}, {"data", QJsonObject()}}, 5, {sent}, QJsonObject()));

    // The walk passes the empty group and stops at the first group holding the task.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first()->jobId, 4);
    EXPECT_EQ(groups[1].size(), 2);
    EXPECT_TRUE(DatabaseManager::shared().fetchUnsyncedTasks(5).isEmpty());
    EXPECT_EQ(filterPosts, 1);
    EXPECT_EQ(messages, QStringList{"This task is no longer available."});
    // The notice reaches the user through the collected messages, and the model is left with an
    // empty failure text.
    EXPECT_EQ(model->hitFailMessage, QString());
}

// An online change the platform accepted stores the task marked in step only when nothing else on
// it still waits: whatever road stored it, earlier offline work stays for the next pass.
TEST_F(ChangeRequest, AnAcceptedChangeLeavesEarlierOfflineWorkForThePass)
{
    // sync is the mark expected on the stored task: 1 when it is in step, 0 when something still
    // waits. A case with no change function leaves the task as it is built.
    struct Case {
        const char *name;
        std::function<void(TasksAssignedToDate &)> change;
        bool statusChangeWaits;
        qint64 sync;
    };
    // Starts from a table whose rows and body are all in step and lets the case undo one mark.
    // Whatever the case then expects can be traced to that single edit.
    const auto withTable = [](std::function<void(TaskTableData &)> edit) {
        return [edit](TasksAssignedToDate &t) {
            auto f = table("Items");
            f->taskTableData->syncStatusArray = QStringList{"1", "1"};
            f->taskTableData->bodySyncStatus = 1;
            edit(*f->taskTableData);
            t.customFieldArray = QList<CustomFieldsPtr>{f};
        };
    };
    const QList<Case> cases = {
        {"nothing waits", {}, false, 1},
        {"table in step", withTable([](TaskTableData &) {}), false, 1},
        {"a row's status changed offline", withTable([](TaskTableData &t) { t.syncStatusArray[0] = "0"; }), false, 0},
        {"the table edited offline", withTable([](TaskTableData &t) { t.bodySyncStatus = 0; }), false, 0},
        {"a field changed offline",
         [](TasksAssignedToDate &t) {
             auto f = field("Colour", "Text", "red");
             f->sync = 0;
             f->isConditionalDropDown = 0;
             t.customFieldArray = QList<CustomFieldsPtr>{f};
         },
         false, 0},
        {"a note added offline", [](TasksAssignedToDate &t) { t.addedNotesArray = QList<TaskHistoryPtr>{note("new")}; },
         false, 0},
        {"a task status change waits", {}, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &store = DatabaseManager::shared();
        store.deleteAllTasks();
        store.deleteAllUnsyncedTasks();
        // Only the first branch leaves a status change waiting for the job. The other stores the
        // task without one.
        if (c.statusChangeWaits)
            saveStatusChange(5, 1);
        else
            saveChangedTask(5);
        TaskPtr t = task(5);
        if (c.change)
            c.change(*t);
        // The caller asks for the mark 1, but the store may write 0 instead. With the first row's
        // status set back to "0", for example, the task is stored as waiting although 1 was
        // passed.
        ASSERT_TRUE(store.updateTask(5, *t, 1));
        EXPECT_EQ(store.fetchTask(5)->sync, c.sync);
        // The mark and the list of jobs for the next pass must agree: a job stored with 0 is
        // listed, one stored with 1 is not.
        EXPECT_EQ(store.fetchJobIdsToSync(), c.sync ? QList<qint64>() : QList<qint64>{5});
    }
}

// What a pass took is in step on the copies the screens hold too (the open task and the day
// list's), so a copy stored again later sends none of it once more; a change made since stays.
TEST_F(ChangeRequest, SettlingMarksWhatWasSentOnTheCopiesTheScreensHold)
{
    // Builds a new task on each call. The open task and the listed one are therefore separate
    // objects with equal contents, and marking one does not mark the other.
    const auto copyWithChanges = [] {
        TaskPtr t = task(7);
        auto plain = field("Colour", "Text", "red");
        plain->sync = 0;
        plain->isConditionalDropDown = 0;
        t->customFieldArray = QList<CustomFieldsPtr>{plain, table("Items")};
        return t;
    };
    const TaskPtr open = copyWithChanges();
    const TaskPtr listed = copyWithChanges();
    // Taken before the later field is added, so Size is not part of what was sent.
    const QJsonObject sent = *OfflineDataModel::changeLists({}, *open);
    Singleton::shared().selectedTaskDetails = open;
    NetworkingHelper::shared().dayTasksListArray = {{listed}};
    // Typed on the open task while the request was on its way.
    auto later = field("Size", "Text", "large");
    later->sync = 0;
    later->isConditionalDropDown = 0;
    open->customFieldArray->append(later);

    // Both copies are found through the shared state by job 7; neither is passed in.
    OfflineDataModel::settleSentRecords({OfflineDataModel::SentRecord{7, {}, sent, std::nullopt}});
    for (const TaskPtr &copy : {open, listed}) {
        const auto left = OfflineDataModel::changeLists({}, *copy);
        ASSERT_TRUE(left);
        // The field stays in the list and only its mark changes from 0 to 1, so the screens keep
        // showing its value.
        EXPECT_EQ(copy->customFieldArray->at(0)->sync, 1);
        const TaskTableData &items = *copy->customFieldArray->at(1)->taskTableData;
        EXPECT_EQ(items.bodySyncStatus, 1);
        EXPECT_EQ(items.syncStatusArray, (QStringList{"1", "1"}));
        EXPECT_EQ(left->value("tb_custom_field").toArray().size(), 0);
        // The open task still has Size to send. The listed copy never got that field, so nothing
        // is left on it.
        EXPECT_EQ(left->value("custom_field").toArray().size(), copy == open ? 1 : 0);
    }
    // Both places are shared, so they are emptied to keep these tasks out of whatever runs next.
    Singleton::shared().selectedTaskDetails.reset();
    NetworkingHelper::shared().dayTasksListArray.clear();
}
