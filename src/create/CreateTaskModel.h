#pragma once
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace drovel {

// The kind of a point the agent creates, as the create request numbers it.
enum class CreatedPointType : qint64 { pickup = 0, delivery = 1, appointment = 2, fieldWorkforce = 3 };
// The kind of a task the platform already holds; appointments and field visits are numbered the
// other way round from created points.
enum class PlatformJobType : qint64 { pickup = 0, delivery = 1, fieldWorkforce = 2, appointment = 3 };

// One point of a task the agent creates or edits: a pickup, a delivery, or an appointment or field
// visit. Texts go into the requests exactly as held; a new model holds empty texts and zeros.
class CreateTaskModel {
public:
    QString email;
    QString phone;
    QString name;
    QString address;
    // "yyyy-MM-dd HH:mm:ss", device time.
    QString startTime;
    QString endTime;
    QString template_;
    QString latitude;
    QString longitude;
    QString taskDescription;
    qint64 has_delivery = 0;
    qint64 has_pickup = 0;
    // A created point's CreatedPointType; when a task is edited, the task's PlatformJobType.
    qint64 jobType = 0;

    // The point's part of "fleet/edit_task"; empty for a job type outside 0-3.
    QJsonObject editTaskParameters() const;
    // One entry of "pickups" or "deliveries".
    static QJsonObject pointParameters(const CreateTaskModel &point);
    // One entry of "appointments".
    static QJsonObject appointmentParameters(const CreateTaskModel &point);
    // The body of "fleet_create_multiple_tasks" for the session's points, without "auto_assign".
    static QJsonObject createTasksParameters();
    // A whole number from the user defaults ("layoutType", "teamId"); 0 when absent or of another kind.
    static qint64 defaultsInteger(const QString &key);
};

} // namespace drovel
