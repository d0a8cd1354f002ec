#pragma once
#include "net/Completion.h"
#include "net/RequestBuilder.h"
#include "state/Constants.h"
#include "state/PagedList.h"
#include "util/ImageCache.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace drovel {

class CustomFields;
class NotificationDataObject;
class TasksAssignedToDate;

// The one object through which the system reaches the platform, and the state the screens share
// about what the server sent. Created on first use.
// Thread: the main thread owns the lists, queues and counters; requests may be started from any
// thread and answer on the main thread (the blocking forms on their own).
class NetworkingHelper {
public:
    static NetworkingHelper &shared();

    ImageCache allImagesCache; // a handle onto ImageCache::shared()
    std::optional<QString> currentDate;
    std::optional<QString> currentDateForWallet;
    std::optional<QString> currentDateForHistory;
    QList<QList<std::shared_ptr<TasksAssignedToDate>>> dayTasksListArray;
    // The day's list holds copies of its own once the day is loaded again while a task is open:
    // they take the status the platform took for that task, and a copy still behind that status
    // takes the change's history line as well (one read after it holds the platform's line); with
    // no line (a task of the pair or the group moved with the one changed), the status alone.
    void bringListedCopiesInStep(const TasksAssignedToDate &task, const std::optional<QJsonObject> &historyLine);
    QList<QList<std::shared_ptr<TasksAssignedToDate>>> newTaskListArray;
    // The offers pop-up's asks, one for each new-task notification: a reply to an earlier ask would
    // put back offers taken since.
    PagedList newTaskRequests;
    std::optional<QJsonArray> polylines;
    QList<std::shared_ptr<NotificationDataObject>> notificationArray;
    // The unread notifications' requests, one each time the app comes back: only the last one's
    // reply fills the list.
    PagedList notificationRequests;
    QList<std::shared_ptr<NotificationDataObject>> allNotificationDataArray;
    // The notification list's requests: a reload, or a clear the platform took, supersedes them.
    PagedList allNotificationRequests;
    // The sync progress banner (the offline sync's SyncView) while it is loaded.
    QPointer<QWidget> syncView;
    qint64 notificationCount = 0;
    // The platform's clock as its notification list last said ("server_time"); "0" after a push.
    std::optional<QString> serverTime;
    qint64 notificationJobId = -1;

    // What this object needs from subsystems built elsewhere. By default the message banner and the
    // push queue are the session state's; tests replace them. Each may be left empty: the error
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
    // The sync banner's owner installs how the banner is made and shown, once at start; the default
    // services use it (tests that set their own services leave it alone).
    static void installSyncBanner(std::function<QWidget *()> loadSyncView,
                                  std::function<void(QWidget *, const QString &, const QString &)> showSyncing);

    // Every asynchronous request below answers on the main thread, after the call returns, exactly
    // once, failures and offline answers included. Each takes an optional context object (usually
    // the asking screen): once it is destroyed the completion is dropped (net/Completion.h).

    // The request operation. Offline it answers false, "status" 0 and the no-connection text.
    // Otherwise a "GET" (exactly) carries the parameters in its query string, each key and value
    // encoded as a query component, and the reply is judged by handleResponse.
    void sendRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     ReplyCompletion completion, Ask context = {});
    // 200 and 210: true, the reply unchanged; 101: true with only "data", "status", "message";
    // any other whole-number status: false with that "status" and a "message"; anything else:
    // false, "status" 0 and the generic failure text. Calls the completion at once.
    static void handleResponse(bool success, const QJsonObject &reply, const ReplyCompletion &completion);
    // A judged reply the platform never judged: no network, or no JSON object with a status.
    static bool failedBeforePlatform(const QJsonObject &judged);
    static QString queryString(const QJsonObject &parameters);

    // Sends one task's offline changes to "update_offline_data" and waits for the reply object.
    // Blocking, for worker threads only (the offline sync's queue); absent when nothing usable came back.
    std::optional<QJsonObject> updateOfflineData(qint64 jobId, const QJsonObject &data);
    // The same request without a waiting thread, main thread only: sent on the main thread's manager
    // (mainThreadHeadTask), it answers there after the call has returned, unless the context has gone.
    void updateOfflineData(qint64 jobId, const QJsonObject &data,
                           std::function<void(const std::optional<QJsonObject> &reply)> completion,
                           Ask context = {});

    // The sync banner; main thread.
    virtual void showSyncView();
    virtual void hideSyncView();

    // Pretty-printed JSON text, or absent (after the console line "Error") when a value has no
    // JSON form.
    static std::optional<QString> jsonStringFromStringDictionary(const QMap<QString, QString> &dictionary);
    static std::optional<QString> jsonStringFromOptionalDictionary(
        const QMap<QString, std::optional<QVariant>> &dictionary);
    static std::optional<QString> jsonStringFromDictionary(const QVariantMap &dictionary);

    // Reply handlers of the direct uploads and the map services, called on any thread. Each answers
    // on the main thread, after the call returns, exactly once.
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
    // called on the main thread, just before the completion, when the platform refuses the upload.
    static void onCustomFieldUploadReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                         const QString &label, int index, const QString &imagePath, qint64 jobId,
                                         std::function<void(const QString &path)> removeFromImageArray);
    static void onCustomFieldUpdateReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                         const QString &imagePath, int collectionIndex, qint64 jobId);
    static void onPlaceSearchReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion);
    static void onGeocodeReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion);

    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }

    // ---- Field and task-detail updates, location upload, map web services ----
    // (NetworkingHelperUpdates.cpp, NetworkingHelperLocation.cpp, NetworkingHelperMaps.cpp)
    // Every completion here runs on the main thread, after the call returns, exactly once, failures
    // included; none runs once its context (when given) is destroyed.

    // A field inside a conditional field: "custom_field_label", "child_label", "isNestedCondHeader",
    // "item_label", "data", "isCC". Fewer than two entries mean none.
    using ConditionalData = QMap<QString, QString>;
    using AddressCompletion = std::function<void(bool success, const QString &address)>;
    using DirectionsCompletion = std::function<void(const QJsonObject &reply)>;

    // A coordinate in its shortest exact decimal form, whole values with ".0" (30.0).
    static QString coordinateText(double value);
    // "lat" and "lng" of the field and detail updates: the agent's position when "batteryUsage" is
    // exactly 3, else (or without a position) two empty texts.
    static QPair<QString, QString> requestLocationText();

    // Offline they answer with their own reply; otherwise their reply handler answers.
    void updateCustomField(const QString &label, qint64 jobId, const QString &data, const QString &status,
                           const QString &imagePath, int collectionIndex, const ConditionalData &conditional,
                           ReplyCompletion completion, Ask context = {});
    // removeFromImageArray drops the path from the field's image list when the platform refuses,
    // even when the context has gone meanwhile.
    void updateCustomFieldUpload(const QString &accessToken, const QString &label, qint64 jobId, const QString &data,
                                 const QString &caption, const QString &customUrl, int index,
                                 const QString &imagePath, std::function<void(const QString &path)> removeFromImageArray,
                                 const ConditionalData &conditional, ReplyCompletion completion,
                                 Ask context = {});
    // The field at fieldIndex of the open task; main thread. A field that is not there sends nothing.
    void updateCustomFieldAttachment(int fieldIndex, qint64 jobId, bool remove, const QString &address,
                                     const ConditionalData &conditional, ReplyCompletion completion,
                                     Ask context = {});
    // The same for a field given itself: the one an upload started for, whichever task is open now.
    void updateCustomFieldAttachment(const std::shared_ptr<CustomFields> &field, qint64 jobId, bool remove,
                                     const QString &address, const ConditionalData &conditional,
                                     ReplyCompletion completion, Ask context = {});
    void addTaskDetails(const QString &accessToken, const QString &text, const QString &type, qint64 jobId,
                        const QString &extraFields, const QString &timeStamp, const QString &imagePath,
                        const QString &fileAddress, ReplyCompletion completion, Ask context = {});
    void deleteTaskDetail(const QString &type, qint64 id, qint64 jobId, const QString &imagePath,
                          ReplyCompletion completion, Ask context = {});

    // Sends the queued location points (a JSON text, passed through unchanged).
    void updateFleetLocation(const QString &locations, ReplyCompletion completion, Ask context = {});
    // The same upload for a caller that removes only what the platform acknowledged: an accepted
    // reply's "location" is the platform's own text of the points it kept (empty when it sent none).
    // The tag names the caller in the console.
    void updateFleetLocationTagged(const QString &locations, const QString &tag, ReplyCompletion completion,
                                   Ask context = {});
    // The maker's directions body: points, travel mode, the provider's credentials, the agent.
    static QJsonObject directionsRequestBody(const QString &points);

    // The compact JSON list of the two positions; empty without a signed-in agent.
    static QString buildDirectionsPoints(double originLatitude, double originLongitude, double destinationLatitude,
                                         double destinationLongitude);
    // The maker's route between two positions. Within 6 s of the last request's start it sends
    // nothing and answers an empty object.
    void requestDirections(double originLatitude, double originLongitude, double destinationLatitude,
                           double destinationLongitude, DirectionsCompletion completion, Ask context = {});
    static void onDirectionsResponse(const std::optional<QByteArray> &body, const QDateTime &startTime,
                                     DirectionsCompletion completion);
    // The Google Directions address, always https; empty without an agent or when it cannot be signed.
    static QString buildGoogleDirectionsURL(double originLatitude, double originLongitude,
                                            double destinationLatitude, double destinationLongitude);
    // An empty object when nothing could be fetched.
    void fetchGoogleDirections(double originLatitude, double originLongitude, double destinationLatitude,
                               double destinationLongitude, DirectionsCompletion completion,
                               Ask context = {});
    // Blocking, for worker threads: returns on the calling thread; on the main thread it returns an
    // empty object without sending.
    QJsonObject requestGoogleDirections(double originLatitude, double originLongitude, double destinationLatitude,
                                        double destinationLongitude);
    static void onGoogleDirectionsResponse(const std::optional<QByteArray> &body, DirectionsCompletion completion);

    // Map-service addresses with every value encoded as a query value; empty when they cannot be built.
    static QString buildReverseGeocodeURL(const QString &latitude, const QString &longitude);
    static QString buildPlaceSearchURL(const QString &searchText);
    // A failure, without sending, offline or for an address that is no service address.
    void reverseGeocode(const QString &urlText, AddressCompletion completion, Ask context = {});
    static void onReverseGeocodeResponse(const std::optional<QByteArray> &body, AddressCompletion completion);
    // Offline (with the no-connection banner) or without a buildable address: a failure, unsent.
    void searchAddress(const QString &searchText, ReplyCompletion completion, Ask context = {});
    void geocodePlace(const QJsonObject &parameters, ReplyCompletion completion, Ask context = {});
    // ---- end of updates and map web services ----

    NetworkingHelper(const NetworkingHelper &) = delete;
    NetworkingHelper &operator=(const NetworkingHelper &) = delete;
    virtual ~NetworkingHelper();

private:
    NetworkingHelper();
    void postFleetLocation(const QString &locations, const std::optional<QString> &tag, ReplyCompletion completion,
                           Ask context);
    friend void setNetworkActivityIndicator(bool visible);
    bool m_networkActivityIndicatorVisible = false;
};

// A location upload counted as in flight (the "isHitInProgress" default): on while any hold lives.
// Every upload holds one until its request ends, however it ends (a reply dropped for an ended
// session included); a road's wait before it tries again holds its own. Taken on the main thread,
// let go from any.
using LocationUploadHold = std::shared_ptr<void>;
LocationUploadHold holdLocationUpload();

// The status bar's network-activity indicator; main thread only.
void setNetworkActivityIndicator(bool visible);
// A blocking request with the indicator switched on (from the main queue) while it runs.
std::optional<QByteArray> requestSynchronousDataShowingActivity(const URLRequest &request);

} // namespace drovel
