#pragma once
#include "net/ImageCache.h"

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class NotificationDataObject;
class SyncView;
class TasksAssignedToDate;

// The one object through which the system reaches the platform, and the state the screens share
// about what the server sent. Created on first use.
class NetworkingHelper {
public:
    static NetworkingHelper &shared();

    ImageCache allImagesCache;
    std::optional<QString> currentDate;
    std::optional<QString> currentDateForWallet;
    std::optional<QString> currentDateForHistory;
    QList<QList<std::shared_ptr<TasksAssignedToDate>>> dayTasksListArray;
    QList<QList<std::shared_ptr<TasksAssignedToDate>>> newTaskListArray;
    std::optional<QJsonArray> polylines;
    QList<std::shared_ptr<NotificationDataObject>> notificationArray;
    QList<std::shared_ptr<NotificationDataObject>> allNotificationDataArray;
    QPointer<SyncView> syncView;
    qint64 notificationCount = 0;
    qint64 notificationJobId = -1;

    NetworkingHelper(const NetworkingHelper &) = delete;
    NetworkingHelper &operator=(const NetworkingHelper &) = delete;
    ~NetworkingHelper();

private:
    NetworkingHelper();
};

} // namespace drovel
