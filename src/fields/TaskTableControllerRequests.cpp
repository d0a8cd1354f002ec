#include "fields/TaskTableController.h"

#include "fields/FieldTextView.h"
#include "fields/TaskTableCell.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

namespace drovel {
namespace {
const QString requestPath = QStringLiteral("update_tb_custom_field");

bool cachingOn()
{
    return kit::UserDefaults::standard().integer(keys::appCaching) == 1;
}

qint64 replyStatus(const QJsonObject &reply)
{
    const QJsonValue status = reply.value(QStringLiteral("status"));
    return status.isDouble() ? json::wholeNumber(status).value_or(-1) : -1;
}
} // namespace

bool TaskTableController::validateRows()
{
    const TaskTableData *t = table();
    if (!t)
        return true;
    // The required columns' rules, read once for every row.
    struct Rule {
        int position;
        enum { filled, choice, phone } kind;
        QJsonValue label;
    };
    QList<Rule> rules;
    const qint64 statusColumn = t->indexOfStatusType.value_or(-1);
    int position = 0;
    for (qsizetype c = 0; c < t->head.size(); ++c) {
        if (c == statusColumn)
            continue;
        const QJsonObject column = t->head.at(c).toObject();
        const int p = position++;
        if (json::stringFromAny(column.value(QLatin1String("required"))) != QLatin1String("1"))
            continue;
        const QString type = column.value(QLatin1String("type")).toString();
        const QJsonValue label = column.value(QLatin1String("label"));
        if (type == QLatin1String("text") || type == QLatin1String("number"))
            rules.append({p, Rule::filled, label});
        else if (type == QLatin1String("dropdown"))
            rules.append({p, Rule::choice, label});
        else if (type == QLatin1String("phone"))
            rules.append({p, Rule::phone, label});
    }
    if (rules.isEmpty())
        return true;
    for (int s = 0; s < t->detailArray.size(); ++s) {
        const QJsonArray &row = t->detailArray.at(s);
        for (const Rule &rule : std::as_const(rules)) {
            const QJsonValue value = rule.position < row.size() ? row.at(rule.position) : QJsonValue();
            bool fails = false;
            switch (rule.kind) {
            case Rule::filled:
                // A number always has a text; anything but a text or a number reads as empty.
                fails = value.isString() ? value.toString().isEmpty() : !value.isDouble();
                break;
            case Rule::choice:
                // Several choices in one value: none was picked.
                fails = value.isString() ? value.toString().isEmpty() || value.toString().contains(QLatin1Char(','))
                                         : !value.isDouble();
                break;
            case Rule::phone:
                fails = lineText(value).size() < 6;
                break;
            }
            if (!fails)
                continue;
            if (TaskTableCell *cell = visibleLine(s * 1000 + rule.position)) {
                cell->setUnderlineColor(Qt::red);
                cell->subTitleTextView->becomeFirstResponder();
            }
            Singleton::shared().showErrorMessage(pleaseEnterText() + QLatin1Char(' ') +
                                                     (rule.label.isString() ? rule.label.toString() : QString()),
                                                 ERROR_TYPE::error);
            return false;
        }
    }
    return true;
}

void TaskTableController::applyRowEdits()
{
    CustomFields *f = field();
    TaskTableData *t = table();
    if (!f || !t)
        return;
    QJsonArray &body = t->body;
    for (qsizetype s = 0; s < body.size() && s < t->detailArray.size(); ++s) {
        if (!body.at(s).isArray())
            continue;
        QJsonArray row = body.at(s).toArray();
        const QJsonArray &shown = t->detailArray.at(s);
        bool changed = false;
        for (int position = 0; position < shown.size(); ++position) {
            const int c = columnForLine(position);
            if (c >= t->typeArray.size() || c >= row.size() || !row.at(c).isObject())
                continue;
            // Only values that changed are written, so an untouched row is not copied.
            const QJsonValue value = shown.at(position);
            QJsonObject cell = row.at(c).toObject();
            if (cell.value(QLatin1String("val")) == value && cell.contains(QLatin1String("val")))
                continue;
            cell.insert(QStringLiteral("val"), value);
            row[c] = cell;
            changed = true;
        }
        if (changed)
            body[s] = row;
    }
}

int TaskTableController::storedRowStatus(int row) const
{
    const TaskTableData *t = table();
    return t && row >= 0 && row < t->status.size() ? t->status.at(row).toInt() : 0;
}

bool TaskTableController::storeTaskOffline()
{
    if (!currentTask || !unsyncedObjectContext)
        return false;
    const qint64 job = jobId.value_or(currentTask->jobId.value_or(0));
    if (unsyncedObjectContext->updateTask(job, *currentTask, 0))
        return true;
    return unsyncedObjectContext->saveTask(*currentTask, currentTask->jobId.value_or(job),
                                           NetworkingHelper::shared().currentDate.value_or(QString()), 0);
}

void TaskTableController::showReplyFailure(const QJsonObject &reply)
{
    const QJsonValue message = reply.value(QStringLiteral("message"));
    const QString text = message.isString() && !message.toString().isEmpty() ? message.toString() : somethingWrongTryAgainText();
    if (replyStatus(reply) == 101)
        Singleton::shared().showLogoutAlert(text);
    else
        Singleton::shared().showErrorMessage(text, ERROR_TYPE::error);
}

void TaskTableController::changeRowStatus(int row, int status, TaskTableButton *bar, int tag)
{
    TaskTableData *t = table();
    CustomFields *f = field();
    if (!t || !f || row < 0 || row >= t->status.size())
        return;
    const QString text = QString::number(status);
    if (forEditTask) {
        t->status[row] = text;
        const qint64 statusColumn = t->indexOfStatusType.value_or(-1);
        QJsonArray cells = t->body.at(row).toArray();
        if (statusColumn >= 0 && statusColumn < cells.size() && cells.at(statusColumn).isObject()) {
            QJsonObject cell = cells.at(statusColumn).toObject();
            cell.insert(QStringLiteral("val"), text);
            cells[statusColumn] = cell;
            t->body[row] = cells;
        }
        return;
    }
    if (!validateRows()) {
        TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
        return;
    }
    const QVariantMap key{{QStringLiteral("Key"), text}};
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_status"), key);
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Status Action"), key);

    if (IJReachability::isConnectedToNetwork()) {
        const auto [lat, lng] = NetworkingHelper::requestLocationText();
        const QJsonObject parameters{{QStringLiteral("custom_field_label"), f->label},
                                     {QStringLiteral("job_id"), jobId.value_or(0)},
                                     {QStringLiteral("data"), text},
                                     {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                     {QStringLiteral("row"), row},
                                     {QStringLiteral("col"), t->indexOfStatusType.value_or(-1)},
                                     {QStringLiteral("lat"), lat},
                                     {QStringLiteral("lng"), lng}};
        NetworkingHelper::shared().sendRequest(
            requestPath, parameters, QStringLiteral("POST"),
            [this, row, status, bar = QPointer<TaskTableButton>(bar), tag](bool success, const QJsonObject &reply) {
                onStatusUpdateResponse(success, reply, row, status, bar, tag);
            },
            this);
        return;
    }
    if (cachingOn()) {
        t->status[row] = text;
        if (row < t->timeStampArray.size())
            t->timeStampArray[row] = Auxillary::currentLocalDateString();
        if (row < t->syncStatusArray.size())
            t->syncStatusArray[row] = QStringLiteral("0");
        if (!storeTaskOffline()) {
            Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::message);
            TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
        }
        return;
    }
    showNoInternetView();
    TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
}

void TaskTableController::onStatusUpdateResponse(bool success, const QJsonObject &reply, int row, int status,
                                                 QPointer<TaskTableButton> bar, int tag)
{
    TaskTableData *t = table();
    if (!t || row >= t->status.size())
        return;
    // Only the platform's 200 is an accepted change.
    if (success && replyStatus(reply) == 200) {
        t->status[row] = QString::number(status);
        // The platform now holds the row's latest status; other rows' offline changes still wait.
        if (row < t->syncStatusArray.size())
            t->syncStatusArray[row] = QStringLiteral("1");
        if (currentTask && unsyncedObjectContext)
            unsyncedObjectContext->updateTask(jobId.value_or(0), *currentTask, 1);
        TaskTableButton::onTableStatusResponse(true, status, bar, tag);
        return;
    }
    showReplyFailure(reply);
    TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
}

void TaskTableController::editRow()
{
    TaskTableData *t = table();
    CustomFields *f = field();
    if (!t || !f || forEditTask)
        return;
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_edit"));
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Edit Action"));
    if (IJReachability::isConnectedToNetwork()) {
        const auto [lat, lng] = NetworkingHelper::requestLocationText();
        const QJsonObject parameters{{QStringLiteral("custom_field_label"), f->label},
                                     {QStringLiteral("job_id"), jobId.value_or(0)},
                                     {QStringLiteral("data"), QString::fromUtf8(QJsonDocument(t->body).toJson(QJsonDocument::Indented))},
                                     {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                     {QStringLiteral("flag"), 1},
                                     {QStringLiteral("lat"), lat},
                                     {QStringLiteral("lng"), lng}};
        NetworkingHelper::shared().sendRequest(
            requestPath, parameters, QStringLiteral("POST"),
            [this](bool success, const QJsonObject &reply) { onEditUpdateResponse(success, reply); }, this);
        return;
    }
    if (cachingOn()) {
        t->bodySyncTimeStamp = Auxillary::currentLocalDateString();
        t->bodySyncStatus = 0;
        if (!storeTaskOffline())
            Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::error);
        t->isReq = 0;
        if (closureReloadTbl)
            closureReloadTbl();
        return;
    }
    showNoInternetView();
}

void TaskTableController::onEditUpdateResponse(bool success, const QJsonObject &reply)
{
    if (success && replyStatus(reply) == 200) {
        if (TaskTableData *t = table())
            t->isReq = 0;
        if (closureReloadTbl)
            closureReloadTbl();
        return;
    }
    showReplyFailure(reply);
}

} // namespace drovel
