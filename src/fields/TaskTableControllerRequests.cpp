/*
 * Checks the shown cells of a task table, copies them into the stored body, and sends row status
 * and body changes through TableFieldChanges. The shown rows in detailArray leave out the status
 * column, so a position in a row is not a column number of the head: validateRows counts past that
 * column, and applyRowEdits asks columnForLine. A status change is validated before it is sent.
 * Both requests answer through callbacks that can run after the screen has gone, so these hold the
 * controller by QPointer.
 */
#include "fields/TaskTableController.h"

#include "fields/FieldTextView.h"
#include "fields/TaskTableCell.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "net/ActionAnswer.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"

namespace drovel {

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
    // Without a status column this is -1, which matches no index, so no column is skipped.
    const qint64 statusColumn = t->indexOfStatusType.value_or(-1);
    int position = 0;
    for (qsizetype c = 0; c < t->head.size(); ++c) {
        if (c == statusColumn)
            continue;
        const QJsonObject column = t->head.at(c).toObject();
        // Counts the shown lines, so it has to advance before optional columns are passed over.
        // With the status at column 1, columns 0, 2 and 3 get positions 0, 1 and 2.
        const int p = position++;
        if (json::stringFromAny(column.value(QLatin1String("required"))) != QLatin1String("1"))
            continue;
        const QString type = column.value(QLatin1String("type")).toString();
        const QJsonValue label = column.value(QLatin1String("label"));
        // A required column of any type not named in this chain gets no rule, and its cells are
        // not checked.
        if (type == QLatin1String("text") || type == QLatin1String("number"))
            rules.append({p, Rule::filled, label});
        else if (type == QLatin1String("dropdown"))
            rules.append({p, Rule::choice, label});
        else if (type == QLatin1String("phone"))
            rules.append({p, Rule::phone, label});
    }
    if (rules.isEmpty())
        return true;
    // Goes row by row, and within a row in column order, so the agent is told of the first failing
    // cell and nothing after it is looked at.
    for (int s = 0; s < t->detailArray.size(); ++s) {
        const QJsonArray &row = t->detailArray.at(s);
        for (const Rule &rule : std::as_const(rules)) {
            // A row shorter than the rule's position gives a null value, which the filled and
            // choice rules count as empty.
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
                // Only the length of the text counts, not what it is made of: five characters
                // fail, six pass.
                fails = lineText(value).size() < 6;
                break;
            }
            if (!fails)
                continue;
            // A line's number packs row and position together: row 2, position 3 is 2003. A line
            // that is not visible cannot be marked, but the message below is shown all the same.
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

// Writes the shown values back as "val" of the matching body cells. Rows are paired by index, and
// rows or cells without a counterpart of the right shape are left as they are.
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
            // From the position among the shown lines back to the column of the body row, which
            // counts the status column too.
            const int c = columnForLine(position);
            if (c >= t->typeArray.size() || c >= row.size() || !row.at(c).isObject())
                continue;
            // Only values that changed are written, so an untouched row is not copied.
            const QJsonValue value = shown.at(position);
            QJsonObject cell = row.at(c).toObject();
            // The second test gives a cell that has no "val" yet its key, whatever the shown value
            // is.
            if (cell.value(QLatin1String("val")) == value && cell.contains(QLatin1String("val")))
                continue;
            cell.insert(QStringLiteral("val"), value);
            row[c] = cell;
            changed = true;
        }
        // The row was taken out as a copy, so without putting it back the edits would be lost.
        if (changed)
            body[s] = row;
    }
}

// Gives 0 without a table or for a row outside the status list, so callers need no check of their
// own.
int TaskTableController::storedRowStatus(int row) const
{
    const TaskTableData *t = table();
    return t && row >= 0 && row < t->status.size() ? t->status.at(row).toInt() : 0;
}

void TaskTableController::showReplyFailure(const QJsonObject &reply)
{
    // The general text stands in when the message is missing, empty or not a text.
    const QJsonValue message = reply.value(QStringLiteral("message"));
    const QString text = message.isString() && !message.toString().isEmpty() ? message.toString() : somethingWrongTryAgainText();
    // A 101 signs the agent out: the change's door shows that, screen or not. Refusals come here
    // too, so the status alone judges.
    if (!ActionAnswer::read(true, reply).sessionExpired())
        Singleton::shared().showErrorMessage(text, ERROR_TYPE::error);
}

// While a task is being edited the status only goes into the table data, with no validation and no
// request. Otherwise the rows are validated, the action is logged and the request sent, and
// onStatusUpdateResponse settles the bar.
void TaskTableController::changeRowStatus(int row, int status, TaskTableButton *bar, int tag)
{
    TaskTableData *t = table();
    CustomFields *f = field();
    if (!t || !f || row < 0 || row >= t->status.size())
        return;
    const QString text = QString::number(status);
    if (forEditTask) {
        TableFieldChanges::writeRowStatus(*t, row, text);
        return;
    }
    if (!validateRows()) {
        // Nothing has been written yet, so the stored status is the one from before the tap, and
        // the bar is answered with it.
        TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
        return;
    }
    const QVariantMap key{{QStringLiteral("Key"), text}};
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_status"), key);
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Status Action"), key);
    // The change settles on the task and the store whatever becomes of this screen; only the bar's
    // answer is the screen's.
    const QPointer<TaskTableController> self(this);
    TableFieldChanges::changeRowStatus(
        changeTarget(), row, status,
        [self, row, status, bar = QPointer<TaskTableButton>(bar), tag](TableFieldChanges::Outcome outcome,
                                                                      const QJsonObject &reply) {
            if (self)
                self->onStatusUpdateResponse(outcome, reply, row, status, bar, tag);
        });
}

// The job id is the controller's own, else the task's, else 0. The field index is -1 when none is
// selected.
TableFieldChanges::Target TaskTableController::changeTarget() const
{
    return {currentTask, jobId.value_or(currentTask ? currentTask->jobId.value_or(0) : 0), selectedIndex.value_or(-1)};
}

// Accepted and kept return early. The other three outcomes tell the agent why and then fall out of
// the switch to the shared failure answer.
void TaskTableController::onStatusUpdateResponse(TableFieldChanges::Outcome outcome, const QJsonObject &reply, int row,
                                                 int status, QPointer<TaskTableButton> bar, int tag)
{
    using Outcome = TableFieldChanges::Outcome;
    switch (outcome) {
    case Outcome::accepted:
        TaskTableButton::onTableStatusResponse(true, status, bar, tag);
        return;
    case Outcome::kept: // the bar shows the change already
        return;
    case Outcome::notKept:
        Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::message);
        break;
    case Outcome::refused:
        showReplyFailure(reply);
        break;
    case Outcome::noNetwork:
        showNoInternetView();
        break;
    }
    // The status is read from the table now, not remembered from the tap, so the bar gets what the
    // data holds at this moment.
    TaskTableButton::onTableStatusResponse(false, storedRowStatus(row), bar, tag);
}

// Sends the table's body as a change of the field. Does nothing while a task is being edited.
void TaskTableController::editRow()
{
    TaskTableData *t = table();
    CustomFields *f = field();
    if (!t || !f || forEditTask)
        return;
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_edit"));
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Edit Action"));
    // The presenter's reload guards its own screen, and runs after this one has gone too.
    const QPointer<TaskTableController> self(this);
    // The reload closure is copied into the callback, because the member goes with the controller.
    TableFieldChanges::changeBody(
        changeTarget(), [self, reload = closureReloadTbl](TableFieldChanges::Outcome outcome, const QJsonObject &reply) {
            using Outcome = TableFieldChanges::Outcome;
            // These three outcomes reload the presenter even when this screen has gone. A refusal
            // or a missing network reloads nothing and only shows a message, and only while the
            // screen exists.
            if (outcome == Outcome::accepted || outcome == Outcome::kept || outcome == Outcome::notKept) {
                if (outcome == Outcome::notKept && self)
                    Singleton::shared().showErrorMessage(somethingWrongTryAgainText(), ERROR_TYPE::error);
                if (reload)
                    reload();
            } else if (self) {
                if (outcome == Outcome::refused)
                    self->showReplyFailure(reply);
                else
                    self->showNoInternetView();
            }
        });
}

} // namespace drovel
