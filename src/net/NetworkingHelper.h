#pragma once
#include "net/ImageCache.h"
#include "net/RequestBuilder.h"
#include "state/Constants.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace drovel {

class NotificationDataObject;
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
    // The sync progress banner (the offline sync's SyncView) while it is loaded.
    QPointer<QWidget> syncView;
    qint64 notificationCount = 0;
    qint64 notificationJobId = -1;

    // What this object needs from subsystems built elsewhere. Each may be left empty: the error
    // banner then becomes a console line, no sync banner shows and no queued push is presented.
    struct Services {
        std::function<void(const QString &message, ERROR_TYPE type)> showErrorMessage;
        // The banner's view, newly made, or null when it cannot be had.
        std::function<QWidget *()> loadSyncView;
        // Puts the banner on the host's window with the two texts and fades it in.
        std::function<void(QWidget *view, const QString &title, const QString &subtitle)> showSyncing;
        std::function<void()> openQueuedPush;
    };
    static void setServices(Services services);
    static const Services &services();

    // The request operation. Offline it answers at once, on the calling thread, with false,
    // "status" 0 and the no-connection text. Otherwise a "GET" (exactly) carries the parameters in
    // its query string, each key and value encoded as a query component; the reply is judged by
    // handleResponse and the completion runs once, on the main thread.
    void sendRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     ReplyCompletion completion);
    // 200 and 210: true, the reply unchanged; 101: true with only "data", "status", "message";
    // any other whole-number status: false with that "status" and a "message"; anything else:
    // false, "status" 0 and the generic failure text.
    static void handleResponse(bool success, const QJsonObject &reply, const ReplyCompletion &completion);
    static QString queryString(const QJsonObject &parameters);

    // Sends one task's offline changes to "update_offline_data" and waits for the reply object.
    // Worker threads only (the offline sync's queue); absent when nothing usable came back.
    std::optional<QJsonObject> updateOfflineData(qint64 jobId, const QJsonObject &data);

    // The sync banner; main thread.
    virtual void showSyncView();
    virtual void hideSyncView();

    // Pretty-printed JSON text, or absent (after the console line "Error") when a value has no
    // JSON form.
    static std::optional<QString> jsonStringFromStringDictionary(const QMap<QString, QString> &dictionary);
    static std::optional<QString> jsonStringFromOptionalDictionary(
        const QMap<QString, std::optional<QVariant>> &dictionary);
    static std::optional<QString> jsonStringFromDictionary(const QVariantMap &dictionary);

    // Reply handlers of the direct uploads. Accepted replies reach the completion on the main
    // thread; refusals and transport failures on the calling thread, unless a handler says otherwise.
    static void onLocationUploadReply(bool success, const QJsonObject &reply, const QString &locations,
                                      const ReplyCompletion &completion);
    static void onTaskDetailAddReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                     const QString &text, const QString &timeStamp, const QString &type,
                                     const QString &imagePath, qint64 jobId);
    static void onTaskDetailDeleteReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                        const QString &imagePath, qint64 jobId);
    static void onAttachmentFieldReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                       const QString &label, qint64 jobId);
    static void onFileUploadResponse(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                     const QString &imagePath);
    // removeFromImageArray drops every entry equal to the path from the field's image list; it is
    // called on the main thread, before the completion, when the platform refuses the upload.
    static void onCustomFieldUploadReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                         const QString &label, int index, const QString &imagePath, qint64 jobId,
                                         std::function<void(const QString &path)> removeFromImageArray);
    static void onCustomFieldUpdateReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                         const QString &imagePath, int collectionIndex, qint64 jobId);
    static void onPlaceSearchReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion);
    static void onGeocodeReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion);

    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }

    NetworkingHelper(const NetworkingHelper &) = delete;
    NetworkingHelper &operator=(const NetworkingHelper &) = delete;
    virtual ~NetworkingHelper();

private:
    NetworkingHelper();
    friend void setNetworkActivityIndicator(bool visible);
    bool m_networkActivityIndicatorVisible = false;
};

// The status bar's network-activity indicator; main thread only.
void setNetworkActivityIndicator(bool visible);
// A blocking request with the indicator switched on (from the main queue) while it runs.
std::optional<QByteArray> requestSynchronousDataShowingActivity(const URLRequest &request);

} // namespace drovel
