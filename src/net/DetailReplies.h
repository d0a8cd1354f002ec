#pragma once
#include "model/FORMULA_FIELDS.h"
#include "model/TasksAssignedToDate.h"
#include "net/ActionAnswer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace drovel {

// What the detail screen reads of the completion the request layer hands it for "add_task_details":
// the platform's own answer under "responseData" and the values the request echoes back. Any shape
// reads: what is missing or of another kind is absent or empty.
struct TaskDetailAnswer {
    // The platform's answer as read when the request layer passed it on as answered.
    ActionAnswer platform;
    // The completion's own "status" and "message" (failures: 999 no answer, 0 unsent, 201 refused).
    std::optional<qint64> status;
    QString message;
    QString type;
    QString text;
    QString timeStamp;
    QString imagePath;
    std::optional<qint64> jobId;
    // "responseData"."data" when it is an object, and its "insertedID" when a whole number.
    std::optional<QJsonObject> data;
    std::optional<qint64> insertedID;

    static TaskDetailAnswer read(const QJsonObject &completion);
};

// The same for the completions of "update_custom_fields" sent for a file: an upload ("Index", the
// platform's answer under "json") or a removal ("collectionIndex", under "response").
struct FieldFileAnswer {
    std::optional<qint64> status;
    QString message;
    std::optional<qint64> platformStatus;
    QString platformMessage;
    std::optional<int> fieldIndex;
    QString imagePath;
    std::optional<qint64> jobId;

    static FieldFileAnswer read(const QJsonObject &completion);
};

// The platform's PDF of a task: its address when "data" is a text.
std::optional<QString> exportedPDFAddress(const ActionAnswer &answer);
// A task group's tasks, in the reply's order; elements that are not objects are skipped.
QList<TaskPtr> relatedTasks(const QJsonValue &data);
// The id of a deleted note or barcode: "data"."insertedID" as a decimal text.
std::optional<qint64> deletedDetailId(const QJsonValue &data);

// A finished task's report: its earning and pricing lines and its totals as texts.
struct JobReport {
    QList<FormulaFieldsPtr> earnings;
    QList<FormulaFieldsPtr> pricing;
    QString totalDistance;
    QString totalDuration;

    static JobReport read(const QJsonObject &data);
};

// What a completed task's accepted status change brings: its report, and whether to ask for a
// rating comment (only when the agent's fleet asks for them).
struct CompletionSummary {
    JobReport report;
    qint64 rating = 0;

    // The summary opens with earnings, pricing or a rating to ask for.
    bool opens() const { return !report.earnings.isEmpty() || rating == 1 || !report.pricing.isEmpty(); }
    // Also moves the totals that say something (a number other than 0, a text other than "0") into
    // the task.
    static CompletionSummary read(const QJsonObject &data, TasksAssignedToDate *task);
};

} // namespace drovel
