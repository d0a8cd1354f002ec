// The walk's end check: once the last sync pass has run, every task the app holds (the day's list in
// memory, every copy in the store) is compared with what the platform holds for it, its fields with
// the platform's values and tables, and its attachments and history between the two copies; every
// table of the store is read from the store's own schema and judged for work left unsent.
#include "Walk.h"

#include "SimTables.h"
#include "SimTaskBoard.h"

#include "detail/DetailController.h"
#include "detail/StatusControls.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "widgets/CustomSlider.h"

#include "kit/core/Reachability.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QTest>
#include <algorithm>
#include <limits>

namespace drovel::test {
namespace {

// One row of the store's task table, its archive read back.
struct StoredCopy {
    qint64 job = 0;
    QString date;
    qint64 sync = 0;
    TaskPtr task;
};

QStringList cells(const QJsonArray &body)
{
    QStringList out;
    for (const QJsonValue &row : body)
        for (const QJsonValue &cell : row.toArray())
            out << TaskTableData::lineValue(cell.toObject()).toVariant().toString();
    return out;
}

QStringList tableCells(const TaskTableDataPtr &table) { return table ? cells(table->body) : QStringList(); }

QHash<QString, CustomFieldsPtr> fieldsOf(const TaskPtr &t)
{
    QHash<QString, CustomFieldsPtr> byLabel;
    if (t && t->customFieldArray)
        for (const CustomFieldsPtr &field : *t->customFieldArray)
            if (field)
                byLabel.insert(field->label, field);
    return byLabel;
}

// A task's history, or one of its lists of added or removed attachments, as lines to compare.
QStringList lines(const std::optional<QList<TaskHistoryPtr>> &list)
{
    QStringList out;
    if (list)
        for (const TaskHistoryPtr &entry : *list)
            if (entry)
                out << QStringLiteral("%1 %2 \"%3\"").arg(entry->type.value_or(QString()), entry->creationDatetime.value_or(QString()),
                                                          entry->taskDescription.value_or(QString()).left(60));
    return out;
}

// What a copy of a task holds beside its status and fields: its history and every attachment list.
QMap<QString, QStringList> attachmentsOf(const TaskPtr &t)
{
    if (!t)
        return {};
    return {{QStringLiteral("history"), lines(t->taskHistoryArray)},
            {QStringLiteral("added notes"), lines(t->addedNotesArray)},
            {QStringLiteral("removed notes"), lines(t->deletedNotesArray)},
            {QStringLiteral("added images"), lines(t->addedImagesArray)},
            {QStringLiteral("added signatures"), lines(t->addedSignatureArray)},
            {QStringLiteral("added barcodes"), lines(t->addedScannerArray)},
            {QStringLiteral("removed barcodes"), lines(t->deletedScannerArray)}};
}

} // namespace

const QSet<QString> &listPaths()
{
    static const QSet<QString> paths{api::viewAllPushNotifications, api::getFleetCapacity, api::agentWallet,
                                     api::readTransferHistoryFleet, api::getPaytmTransactionLogs, api::getPaytmDetails,
                                     api::fetchFleetWeeklyJobReport, api::getIncentiveFleetReport, api::getWeekAvailablilty,
                                     api::viewTasks, api::getTemplates, api::getNewTasks, api::getFreelancerJobs,
                                     api::viewTasksForDate, api::heatMap};
    return paths;
}

void Walk::compareWithPlatform()
{
    auto &store = DatabaseManager::shared();
    const StoreFile file = readStoreFile();
    // The table whose rows hold a task's archive is the tasks' cache: every copy of a task in it.
    QList<StoredCopy> copies;
    QString taskTable;
    for (auto table = file.tables.cbegin(); table != file.tables.cend(); ++table) {
        if (!table->columns.contains(QStringLiteral("task_object")))
            continue;
        taskTable = table.key();
        for (const QList<QByteArray> &row : table->rows)
            copies << StoredCopy{table->cell(row, QStringLiteral("job_id")).toLongLong(),
                                 QString::fromUtf8(table->cell(row, QStringLiteral("timestamp"))),
                                 table->cell(row, QStringLiteral("sync")).toLongLong(),
                                 TasksAssignedToDate::unarchive(table->cell(row, QStringLiteral("task_object")))};
    }
    QMap<qint64, TaskPtr> memory;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &task : group)
            if (task && task->jobId)
                memory.insert(*task->jobId, task);
    // Every task the app holds anywhere, and every one the walk saw an answer name.
    QSet<qint64> all = m_touched;
    for (auto it = memory.cbegin(); it != memory.cend(); ++it)
        all.insert(it.key());
    for (const StoredCopy &copy : std::as_const(copies))
        all.insert(copy.job);
    QList<qint64> jobs(all.begin(), all.end());
    std::sort(jobs.begin(), jobs.end());
    const QList<qint64> unsent = store.fetchJobIdsToSync();
    const sim::TaskBoard &board = m_sim.taskBoard();
    static const QStringList typed = {QStringLiteral("Text"),  QStringLiteral("Number"),   QStringLiteral("Email"),
                                      QStringLiteral("Telephone"), QStringLiteral("URL"), QStringLiteral("Dropdown"),
                                      QStringLiteral("Checkbox"), QStringLiteral("Barcode")};
    for (qint64 job : std::as_const(jobs)) {
        if (unsent.contains(job)) {
            fail(Invariant::sync, QStringLiteral("task %1 still holds unsent changes after the sync pass").arg(job));
            continue;
        }
        const TaskPtr inMemory = memory.value(job);
        const std::optional<TaskRecord> latest = store.fetchTask(job);
        const TaskPtr inStore = latest ? latest->task : nullptr;
        const std::optional<int> platform = board.status(job);
        QStringList differ;
        // The status: memory, the latest copy in the store and every other copy of the job, and the platform.
        const auto statusOf = [](const TaskPtr &task) { return task ? task->jobStatus : std::nullopt; };
        if (statusOf(inMemory) && statusOf(inStore) && *statusOf(inMemory) != *statusOf(inStore))
            differ << QStringLiteral("status %1 in memory, %2 in the store").arg(*statusOf(inMemory)).arg(*statusOf(inStore));
        if (platform && statusOf(inMemory) && *statusOf(inMemory) != *platform)
            differ << QStringLiteral("status %1 in memory, %2 on the platform").arg(*statusOf(inMemory)).arg(*platform);
        for (const StoredCopy &copy : std::as_const(copies))
            if (copy.job == job && platform && statusOf(copy.task) && *statusOf(copy.task) != *platform)
                differ << QStringLiteral("status %1 in the store's copy under %2, %3 on the platform")
                              .arg(*statusOf(copy.task))
                              .arg(copy.date)
                              .arg(*platform);
        // The field values: memory against the store for every field, and against the platform where
        // it keeps the task (values the agent types, and the tables' cells).
        const QHash<QString, CustomFieldsPtr> mine = fieldsOf(inMemory);
        const QHash<QString, CustomFieldsPtr> kept = fieldsOf(inStore);
        QStringList labels = mine.keys();
        std::sort(labels.begin(), labels.end());
        for (const QString &label : std::as_const(labels)) {
            const CustomFieldsPtr &field = mine.value(label);
            if (const CustomFieldsPtr inStoreField = kept.value(label)) {
                if (field->data != inStoreField->data)
                    differ << QStringLiteral("field \"%1\" is \"%2\" in memory, \"%3\" in the store")
                                  .arg(label, field->data.left(40), inStoreField->data.left(40));
                if (!m_tableEditsNotTaken.contains(QStringLiteral("%1\n%2").arg(job).arg(label))
                    && tableCells(field->taskTableData) != tableCells(inStoreField->taskTableData))
                    differ << QStringLiteral("table \"%1\" differs between memory and the store").arg(label);
            }
        }
        if (const std::optional<QJsonObject> onPlatform = board.task(job); onPlatform && inMemory) {
            const QJsonArray fields =
                onPlatform->value(QStringLiteral("fields")).toObject().value(QStringLiteral("custom_field")).toArray();
            for (const QJsonValue &value : fields) {
                const QJsonObject field = value.toObject();
                const QString label = field.value(QStringLiteral("label")).toString();
                const CustomFieldsPtr own = mine.value(label);
                if (!own)
                    continue;
                // As a reading takes it: the agent's value ("fleet_data") when not blank, else "data".
                const QString agents = field.value(QStringLiteral("fleet_data")).toVariant().toString();
                const QString platformValue = agents.trimmed().isEmpty() ? field.value(QStringLiteral("data")).toVariant().toString() : agents;
                if (typed.contains(own->dataType) && own->data != platformValue)
                    differ << QStringLiteral("field \"%1\" is \"%2\" in memory, \"%3\" on the platform")
                                  .arg(label, own->data.left(40), platformValue.left(40));
                if (own->dataType == QStringLiteral("Table")) {
                    // Edits the platform did not take stay in memory only: the store's copy then
                    // answers for the table.
                    const bool notTaken = m_tableEditsNotTaken.contains(QStringLiteral("%1\n%2").arg(job).arg(label));
                    const CustomFieldsPtr storeField = kept.value(label);
                    const CustomFieldsPtr judged = notTaken ? storeField : own;
                    const std::optional<QJsonArray> body = m_sim.tables().body(job, label);
                    if (judged && body && tableCells(judged->taskTableData) != cells(*body))
                        differ << QStringLiteral("table \"%1\" differs between %2 and the platform")
                                      .arg(label, notTaken ? QStringLiteral("the store") : QStringLiteral("memory"));
                }
            }
        }
        // Its history and attachments: the two copies tell one story.
        if (inMemory && inStore) {
            const QMap<QString, QStringList> shown = attachmentsOf(inMemory), stored = attachmentsOf(inStore);
            for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                if (it.value() != stored.value(it.key()))
                    differ << QStringLiteral("its %1 in memory (%2 lines) is not the store's (%3 lines)")
                                  .arg(it.key())
                                  .arg(it.value().size())
                                  .arg(stored.value(it.key()).size());
        }
        if (!differ.isEmpty())
            fail(Invariant::sync, QStringLiteral("task %1: %2").arg(job).arg(differ.join(QStringLiteral("; "))));
    }
    // Every other table of the store that names a task holds work still to send: after the pass,
    // none is left.
    for (auto table = file.tables.cbegin(); table != file.tables.cend(); ++table)
        if (table.key() != taskTable && table->columns.contains(QStringLiteral("job_id")) && !table->rows.isEmpty()) {
            // The rows' tasks named, so a trace finds what put them there.
            const qsizetype at = table->columns.indexOf(QStringLiteral("job_id"));
            QStringList tasks;
            for (const QList<QByteArray> &row : table->rows)
                tasks << QString::fromUtf8(at < row.size() ? row.at(at) : QByteArray());
            fail(Invariant::sync, QStringLiteral("the store's %1 table still holds %2 rows after the sync pass (tasks %3)")
                                      .arg(table.key())
                                      .arg(table->rows.size())
                                      .arg(tasks.join(QStringLiteral(", "))));
        }
    m_endJudged[0] = int(jobs.size());
    m_endJudged[1] = int(copies.size());
    m_endJudged[2] = int(file.tables.size());
}

QString Walk::endSummary() const
{
    return QStringLiteral("at the end: %1 tasks compared, %2 stored copies, %3 store tables read")
        .arg(m_endJudged[0])
        .arg(m_endJudged[1])
        .arg(m_endJudged[2]);
}

// ---- A status change, and the two copies it leaves ----

namespace {

// A task the agent moves on from the detail's own control.
bool movable(const TasksAssignedToDate &t)
{
    const qint64 s = t.jobStatus.value_or(-1);
    return t.vertical != 1 && (s == 0 || s == 1 || s == 4 || s == 7);
}

} // namespace

QString Walk::copiesDiffer(qint64 job, const TaskPtr &copy, qsizetype historyBefore)
{
    const std::optional<TaskRecord> stored = DatabaseManager::shared().fetchTask(job);
    if (!copy || !stored || !stored->task)
        return QString();
    QStringList differ;
    if (copy->jobStatus != stored->task->jobStatus)
        differ << QStringLiteral("status %1 shown, %2 in the store").arg(copy->jobStatus.value_or(-1)).arg(stored->task->jobStatus.value_or(-1));
    const QStringList shown = lines(copy->taskHistoryArray), kept = lines(stored->task->taskHistoryArray);
    if (shown.size() <= historyBefore)
        differ << QStringLiteral("its history has no line for it (%1 lines, as before)").arg(shown.size());
    if (shown != kept)
        differ << QStringLiteral("its history shown (%1 lines) is not the store's (%2 lines)").arg(shown.size()).arg(kept.size());
    return differ.join(QStringLiteral("; "));
}

DetailController *Walk::awaitDetail()
{
    pump();
    for (int waited = 0; waited < 16 && !detailShown(); ++waited)
        advance(0.5);
    return detailShown();
}

QString Walk::moveOn(DetailController *detail)
{
    QWidget *window = m_window->widget();
    const StatusControls *controls = detail->statusControls.get();
    if (controls && controls->slider && controls->slider->isVisibleTo(window) && controls->slider->isEnabled()
        && controls->slider->slidingImage) {
        QLabel *thumb = controls->slider->slidingImage;
        drag(thumb, thumb->rect().center(), QPointF(controls->slider->width(), 0));
        return QStringLiteral("swipe the slider");
    }
    QString what;
    QAbstractButton *button = offlineChangeControl(detail, false, &what);
    if (!button)
        return QString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return what;
}

// The agent moves a task on online and leaves its detail while the answer is on its way, then opens
// it again and moves it on with the network gone: after each change the copy the app holds and the
// store's tell one story, the change's history line in both. Nothing else is answered meanwhile, so
// what the two copies hold is the change's alone.
bool Walk::statusCopiesAgree()
{
    if (!signedIn() || !kit::Reachability::shared().isReachable() || !openListedTask(movable))
        return false;
    DetailController *detail = awaitDetail();
    const TaskPtr opened = Singleton::shared().selectedTaskDetails;
    if (!detail || !opened || !opened->jobId) {
        m_action = QStringLiteral("moment: %1, no detail shown").arg(m_action);
        return true;
    }
    const qint64 job = *opened->jobId;
    driveTo(placeOf(*opened, false));
    if (detailShown() != detail) {
        m_action = QStringLiteral("moment: task %1, its detail gone on the way").arg(job);
        return true;
    }
    landUploads();
    QMap<quint64, Answer> frozen;
    for (Pending &p : m_pending)
        if (p.answer != Answer::never && p.dueMs != std::numeric_limits<qint64>::max()) {
            frozen.insert(p.id, p.answer);
            p.answer = Answer::never;
        }
    const QSet<QString> claimedBefore = m_claimed;
    m_claimed.unite(listPaths());
    const auto thaw = [&] {
        for (auto it = frozen.cbegin(); it != frozen.cend(); ++it)
            if (auto p = m_pending.find(it.key()); p != m_pending.end())
                p->answer = it.value();
        m_claimed = claimedBefore;
    };
    QString done = QStringLiteral("moment: task %1").arg(job);
    const auto judge = [&](const TaskPtr &copy, qsizetype before, const QString &how) {
        const QString differ = copiesDiffer(job, copy, before);
        if (!differ.isEmpty())
            fail(Invariant::history, QStringLiteral("task %1 moved on %2: %3").arg(job).arg(how, differ));
    };
    // Online: the change asked, the detail left at once, the answer accepted after a hold.
    const TaskPtr asked = Singleton::shared().selectedTaskDetails;
    const qsizetype before = asked && asked->taskHistoryArray ? asked->taskHistoryArray->size() : -1;
    const qsizetype applied = m_sim.taskBoard().log(job).size();
    const quint64 mark = lastSeen();
    const QString what = moveOn(detail);
    Pending *sent = what.isEmpty() || !asked || asked->jobId != job ? nullptr : awaitSent(mark, api::changeJobStatus, 12);
    if (!sent) {
        m_action = done + (what.isEmpty() ? QStringLiteral(" has no status control") : QStringLiteral(", %1: nothing sent").arg(what));
        thaw();
        return true;
    }
    static constexpr double kHolds[] = {0.2, 0.5, 1, 2};
    const double hold = kHolds[std::uniform_int_distribution<int>(0, int(std::size(kHolds)) - 1)(m_rng)];
    answerIn(sent, Answer::accepted, hold);
    done += QStringLiteral(", online %1, back during its %2 s hold").arg(what).arg(hold);
    m_action = done;
    const int session = m_session;
    if (topScreen() == detail)
        goBack();
    advance(hold + 0.5);
    settle();
    if (signedIn() && m_session == session && before >= 0 && m_sim.taskBoard().log(job).size() > applied) {
        judge(asked, before, QStringLiteral("online"));
        for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
            for (const TaskPtr &listed : group)
                if (listed && listed != asked && listed->jobId == job)
                    judge(listed, before, QStringLiteral("online (the list's copy)"));
    }
    // Offline: the same task opened again, the network gone, moved on once more where it still can.
    const bool wasOnline = kit::Reachability::shared().isReachable();
    if (signedIn() && openListedTask([job](const TasksAssignedToDate &t) { return t.jobId == job && movable(t); })) {
        DetailController *again = awaitDetail();
        kit::Reachability::shared().force(false);
        const TaskPtr copy = Singleton::shared().selectedTaskDetails;
        const qsizetype offlineBefore = copy && copy->taskHistoryArray ? copy->taskHistoryArray->size() : -1;
        if (again && copy && copy->jobId == job && offlineBefore >= 0) {
            done += QStringLiteral(", then offline ") + keepOffline(again, false);
            m_action = done;
            if (DatabaseManager::shared().fetchJobIdsToSync().contains(job))
                judge(copy, offlineBefore, QStringLiteral("offline"));
        }
    }
    kit::Reachability::shared().force(wasOnline);
    m_action = done;
    thaw();
    return true;
}

} // namespace drovel::test
