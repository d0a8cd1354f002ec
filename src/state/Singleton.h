#pragma once
#include "state/Constants.h"
#include "state/PagedList.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "state/StyledText.h"
#include "kit/core/SharedSnapshot.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <utility>
#include <memory>
#include <optional>

class QObject;

namespace kit {
class Bundle;
class DateFormatter;
class ViewController;
class Window;
} // namespace kit

namespace drovel {

class AgentWalletModel;
class AvailabilityDay;
class CapacityModel;
class CreateTaskModel;
class CustomFields;
class ErrorView;
class FilterStatus;
class NotificationDataObject;
class FleetInfoDetails;
class OpenTokVideoModel;
class PaytmModel;
class PushBanner;
class StatusModel;
class TasksAssignedToDate;

using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// The state of the whole process: the signed-in agent, the open task, filters, banners and the
// rest that every screen reaches. Created on first use; lives until the process ends.
// Thread: the main thread owns every field; workers read only fleetDetails, through a snapshot
// (fleetDetails.load()), and call only the operations marked "any thread".
class Singleton {
public:
    static Singleton &shared();

    // Values in declaration order.
    // The process's one bundle slot (util/Localization.h), so texts below this layer see the same bundle.
    std::shared_ptr<kit::Bundle> &frameworkBundle = drovel::frameworkBundle();
    bool fromSDK = false;
    QString mapConfigKey;
    bool isDirectionAPICalled = false;
    bool isLocationEnabled = true;
    bool isBackgroundRefreshEnabled = true;
    QList<std::shared_ptr<CustomFields>> initialArr;
    bool forceTouch = false;
    QString currentConditionalType;
    TaskPtr selectedTaskDetails;
    int previousDropDownChildIndex = -1;
    TaskPtr selectedDeliveryJobDetails;
    TaskPtr selectedPickupJobDetails;
    std::optional<QList<TaskPtr>> selectedTaskRelatedArray;
    int availabilityViewStatus = 0;
    int availabilityEditStatus = 0;
    bool isItFirstTimeLaunch = true;
    QList<std::shared_ptr<AvailabilityDay>> availabilityData;
    bool isTaxiTask = false;
    bool isOstrelMaps = true;
    // The signed-in agent's profile: replaced as a whole on the main thread (a change makes a new
    // copy); workers take a snapshot with fleetDetails.load() when they start.
    kit::SharedSnapshot<FleetInfoDetails> fleetDetails;
    // Installs a changed copy of the profile; nothing without a session.
    void changeFleetDetails(const std::function<void(FleetInfoDetails &)> &change);
    QPointer<ErrorView> errorMessageView;
    QPointer<PushBanner> pushBanner;
    QSizeF keyboardSize{0, 0};
    QPointer<kit::Window> appWindow;
    QPointer<kit::ViewController> parentAppWindow;
    bool isRouted = false;
    QList<std::shared_ptr<FilterStatus>> filterStatusArray;
    QList<std::shared_ptr<FilterStatus>> filterStatusArrayOfHistory;
    QList<std::shared_ptr<FilterStatus>> templateDictionary;
    QList<std::shared_ptr<FilterStatus>> sortingDictionary;
    QString searchedText;
    QString searchedTextForWallet;
    int lastNotificationFlagType = 0;
    QList<std::shared_ptr<CreateTaskModel>> createTaskArray;
    bool fromPush = false;
    QVariantMap pushDataOfMurmo;
    int countOfUnreadChats = 0;
    int countOfUnreadAnnouncements = 0;
    std::function<void(int)> countOfUnreadP2PChats;
    bool hitaccessToken = false;
    std::shared_ptr<OpenTokVideoModel> openTok;
    QUuid callId;
    bool isOutGoingVideoCall = false;
    std::shared_ptr<StatusModel> statusModel;
    QMap<QString, bool> walletDict;
    QMap<QString, bool> transactionDict;
    WalletType walletType = WalletType::none;
    TransactionType transactionType = TransactionType::none;
    bool onlySearchFromWalletId = false;
    std::shared_ptr<AgentWalletModel> agentWalletModel;
    // The wallet's requests: a day or filter changed supersedes the one before.
    PagedList agentWalletRequests;
    std::shared_ptr<CapacityModel> capacityDataModel;
    // The capacity's requests: only the latest one's reply fills it.
    PagedList capacityRequests;
    // The availability week's requests (availabilityData): only the latest one's reply fills it.
    PagedList availabilityWeekRequests;
    // The filter templates' requests (templateDictionary): only the latest one's reply fills it.
    PagedList templateRequests;
    std::shared_ptr<PaytmModel> paytmDataModel;
    // The payout method's requests: a newer one, or a deletion the platform took, supersedes them.
    PagedList paytmRequests;
    bool isFilterOfAgentWalletApplied = false;
    bool isUploading = false;
    QPointer<QObject> appDelegate;
    int barcodeNumber = 0;
    bool isFromUpdatePush = false;
    bool fromHistoryView = false;
    QList<int> arrayForArrived;
    QMap<int, QMap<QString, QList<TaskPtr>>> allUnsuccessfulJob;
    QList<bool> sortingTypeValuesAfterApplied{false, false};
    bool isShowPoolTaskSortOption = false;
    bool isclearFilter = false;
    bool isSelectPoolTask = false;
    // The background of the navigation bars: clear, except on the start-up's two theme days.
    QColor barBackgroundColor{Qt::transparent};
    // "device_type" of the access-token log-in; the server selection screen may change it.
    QString deviceTypeCode = QStringLiteral("3");

    // Writes the launch defaults: language, API base address, settings not yet stored.
    void setUpOnLaunch();
    QString getAccessToken() const;
    QString getLanguageCode() const;
    QLocale currentLocale() const;
    QString getDeviceToken() const;
    QString getVoipDeviceToken() const;
    std::optional<QString> frameworkBundleIdentifier() const;
    QString frameworkVersion() const;
    QImage imageFromBundle(const QString &name) const;
    void provideMapKitKey() const;
    // Cancels every running request except location uploads and those that start a session (net).
    void cancelRunningRequests() const;

    // ---- Message banner, alerts, screen routing and the push queue ----
    // The work of several of these lives in the layer that owns it; each says where. Those marked
    // "installed" reach their owner through a presenter the owner installs at start (its
    // registerScenes), so code of any layer may call them.

    // Any thread: the message banner at the bottom of the key window (installed by widgets;
    // until then a console line).
    void showErrorMessage(const QString &message, ERROR_TYPE type);
    // The banner tells this when it has slid out; only the banner now held is removed (widgets).
    void removeErrorView(ErrorView *banner);
    void moveErrorMessageWithKeyboard(bool keyboardGone); // widgets
    // (title, message) of the location or background-refresh warning.
    std::pair<QString, QString> locationWarningMessage() const;
    void showLocationWarningAlert();
    // The sign-out alert over the window's visible screen (widgets/SignOutAlert; widgets).
    void showLogoutAlert(const QString &message);
    void showHomeScreen(); // widgets
    // Any thread (widgets).
    void showNewTasksOnMainQueue(bool fromPush);
    void presentNewTasksScreen(bool fromPush); // widgets

    // Any thread: the in-app banner for the push, which waits in the queue while another shows (notify).
    void showPushBanner(const std::shared_ptr<NotificationDataObject> &notification);
    void showChatPushBanner(const std::shared_ptr<NotificationDataObject> &notification); // notify
    void dismissQueuedPush(); // notify
    void openQueuedPush();    // installed by notify; until then nothing opens
    void handlePushNotification(const std::shared_ptr<NotificationDataObject> &push, bool quiet); // notify
    // True only for an authorised permission; the completion runs on the caller's thread.
    static void onNotificationSettings(int authorizationStatus, const std::function<void(bool)> &completion);
    static void setMessagePresenter(std::function<void(const QString &message, ERROR_TYPE type)> present);
    static void setQueuedPushOpener(std::function<void()> open);

    // What the device says about location services, as the location warning needs it.
    struct LocationServicesState {
        bool servicesEnabled = true;
        bool authorizationRestrictedOrDenied = false;
    };
    enum class BackgroundRefresh { available, denied, restricted };
    // Seams until location tracking and the log-out clean-up are built: each has the "nothing there"
    // answer until its owner installs it.
    static void setLocationServicesSource(std::function<LocationServicesState()> source);
    static void setBackgroundRefreshSource(std::function<BackgroundRefresh()> source);
    static void setUserSessionClearer(std::function<void()> clearer);
    // Runs the installed log-out clean-up; nothing until one is installed.
    static void clearUserSession();

    // A status workflow model, once that subsystem exists, installs how it is made.
    static void setStatusModelFactory(std::function<std::shared_ptr<StatusModel>()> factory);

    // ---- Task lists: saved filters and sorting (SingletonFilters.cpp) ----
    // Restores the saved filter choices; true when any filter, sorting or search is in force.
    bool loadSavedFilters(bool forHistory);
    // Restores the saved sorting choices; true when one is applied.
    bool isSortingSelected();
    // Rebuilds the sorting choices with the given ticks (the third only with the pool option) and saves them.
    void saveSortingOptions(bool first, bool second, bool third);
    // Removes the offered group that holds the selected task (net).
    void removeSelectedTaskFromNewTasks();
    // Groups in ascending order of their first task's time, or of its distance from the agent.
    // Empty groups are dropped. Callers sorting many lists pass one reader of the server's date format
    // (a new reader is costly).
    static QList<QList<TaskPtr>> sortTasksByTime(const QList<QList<TaskPtr>> &groups,
                                                 const kit::DateFormatter *reader = nullptr);
    static QList<QList<TaskPtr>> sortTasksByDistance(const QList<QList<TaskPtr>> &groups);
    // ---- end of task lists ----

    // ---- Task workflow queries (SingletonWorkflow.cpp) ----
    // Without a profile, an open task, coordinates or a position each answers its neutral value.
    // Whether the next status change (normal or taxi flow) needs the customer's one-time code.
    bool isOTPRequiredForNextStatus(const TasksAssignedToDate &task) const;
    bool isOTPRequiredForNextTaxiStatus(const TasksAssignedToDate &task) const;
    bool isCustomerChatEnabled() const;
    bool isVideoCallEnabled() const;
    // The recording kept for the open task's custom field at the index, when its file is there.
    std::optional<QUrl> localAudioFileURL(qsizetype index) const;
    // The groups of unfinished tasks (by job type, then pickup-delivery relationship) that keep the
    // platform's task order.
    void addSelectedTaskToUnsuccessfulGroup();
    bool isSelectedTaskNextInGroup() const;
    void removeSelectedTaskFromUnsuccessfulGroup();
    static bool isCustomFieldEditableAtStatus(qint64 status, qint64 arrivedValue, qint64 acceptValue, bool beforeStart);
    bool needsBarcodeVerification(const TasksAssignedToDate &task) const;
    // Metres from the agent to the task, cut to whole metres; absent without a position or a point.
    static std::optional<qint64> distanceToTask(const TasksAssignedToDate &task);
    bool isAppCachingEnabled(std::optional<qint64> userId) const;
    static bool isInAutoArrivalRange(const TasksAssignedToDate &task);
    static bool isInTaxiAutoArrivalRange(const TasksAssignedToDate &task);
    static StyledText attributedStatusTitle(qint64 status, std::optional<qint64> acceptValue);
    static QColor statusColor(qint64 status);
    static QString customFieldValue(const CustomFields &field);
    // ---- end of workflow queries ----

    // ---- Files, navigation links and the tutorial (SingletonFiles.cpp) ----
    // A file name from the platform or a field label as one harmless path component: no "/", "..",
    // control characters or direction marks; a name that cleans to nothing gets one made from it.
    static QString safeFileName(const QString &name);
    // Paths in the Documents folder: "Image" for task images, "DrovelAgent" for audio and downloads.
    static QString imageFilePath(const QString &fileName);
    static QString agentFilePath(const QString &fileName);
    // The agent's folder as a full path, created when missing.
    static QString agentFolderPath();
    // The one name rule for the files a task's fields keep: the job id, the field's index and, for an
    // item of a list, the item's index, joined by "_" so that two tasks never share a name
    // ("4711_2.m4a", "4711_2_0.pdf"); the extension as given, without its dot.
    static QString attachmentFileName(qint64 jobId, qsizetype fieldIndex, std::optional<qsizetype> itemIndex,
                                      const QString &extension);
    // A document's extension from its address's path alone (no query, no host): letters and digits,
    // at most 8; empty when the last path segment has none such.
    static QString extensionFromAddress(const QString &address);
    // Replaces the image file (and its cache entry) with a small JPEG; returns the file name used.
    static QString saveImageAsJPEG(const QString &fileName, const QImage &image);
    static void deleteImageFile(const QString &fileName);
    // A download's outcome. fileURL is the downloaded file at its temporary place: moving it to the
    // destination is the caller's work.
    struct FileDownload {
        bool done = false;
        bool alreadyThere = false;
        std::optional<QUrl> fileURL;
        std::optional<int> httpStatus;
        std::optional<QString> error;
    };
    // Downloads the source (http or https) unless a file is already at the destination. Offline or
    // on failure the error banner shows too. The completion runs on the main thread.
    // Defined by the net layer (net/FileDownloads.cpp), which owns the transfer.
    static void downloadFileIfNeeded(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                     std::function<void(const FileDownload &)> completion);
    // The chosen navigation application's name, the travel mode of the agent's vehicle, and the links.
    static QString navigationAppName();
    QString directionsMode() const;
    static QString navigationURLString(const QString &mode, double latitude, double longitude);
    static QString webDirectionsURLString(double fromLatitude, double fromLongitude, double toLatitude,
                                          double toLongitude, const QString &mode);
    // "tel:" with only the characters a phone number has (digits, "+", "*", "#", "," and the
    // separators "-", ".", "(", ")"); absent when none is left. The number is the link's path,
    // never its host, whichever way the link is read.
    static std::optional<QString> telURLString(const QString &phone);
    // The same number as a link to open.
    static std::optional<QUrl> telURL(const QString &phone);
    // The home screen's tutorial step to show, marking it shown; absent when none is due (net).
    std::optional<TUTORIAL_START_POINT> shouldShowHomeTutorial();
    // ---- end of files ----

    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;
    ~Singleton();

private:
    Singleton();
};


} // namespace drovel
