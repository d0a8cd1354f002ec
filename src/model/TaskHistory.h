#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {
namespace json {
class ObjectView;
}

class TaskHistory;
using TaskHistoryPtr = std::shared_ptr<TaskHistory>;

// One entry of a task's history, or one note, image, signature or barcode added to the task.
class TaskHistory {
public:
    explicit TaskHistory(const QJsonObject &json);
    explicit TaskHistory(const json::ObjectView &json);
    explicit TaskHistory(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("TaskHistory"); }
    TaskHistoryPtr copy() const;

    std::optional<QString> creationDatetime = QString();
    // The note's text, the barcode, or the image or signature address (a local path until uploaded).
    std::optional<QString> taskDescription = QString();
    std::optional<qint64> fleetId = 0;
    std::optional<qint64> IDs = 0;
    std::optional<qint64> jobId = 0;
    std::optional<double> latitude = 0;
    std::optional<double> longitude = 0;
    std::optional<QString> type = QString();
    std::optional<QString> notes = QString();
    std::optional<QString> extra_fields = QString();

private:
    template <typename Object>
    void read(const Object &json);
};

} // namespace drovel
