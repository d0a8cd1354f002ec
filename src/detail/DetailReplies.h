#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

// What the detail screen reads of the completion the request layer hands it for "add_task_details":
// the platform's own answer under "responseData" and the values the request echoes back. Any shape
// reads: what is missing or of another kind is absent or empty.
struct TaskDetailAnswer {
    std::optional<qint64> platformStatus;
    QString platformMessage;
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

} // namespace drovel
