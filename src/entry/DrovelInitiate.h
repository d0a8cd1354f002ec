#pragma once
#include "state/Constants.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace kit {
class ViewController;
struct Notification;
} // namespace kit

namespace drovel {

class InitializeFramework;
class LocationTracker;
class NotificationDataObject;
class SplashViewController;

// The silent types a host passes to initialize.
struct SILENT_TYPE {
    static constexpr int hide = 0; // the framework stays invisible and only calls the host back
    static constexpr int show = 1; // the framework takes over the host's window after log-in
};

// The one class a host application calls: it signs the agent in (by login id and API key, or with
// the stored session), changes the agent's duty status or a task's status, logs out, shows a
// message, and takes the host's life-cycle events and push payloads. Main thread only.
//
// Every host handler is called exactly once per call, on the main thread, and its flag is true
// only when the platform accepted the request.
class DrovelInitiate : public QObject {
    Q_OBJECT
public:
    using LoginHandler = std::function<void(bool success, const QString &text)>;
    using FleetStatusHandler = std::function<void(bool success, const QString &text, const QString &fleetId)>;
    using JobStatusHandler = std::function<void(bool success, const QString &message)>;

    explicit DrovelInitiate(QObject *parent = nullptr);
    ~DrovelInitiate() override;

    // Set when a life-cycle hook or a push first needs the shared tracker.
    LocationTracker *locationTracker = nullptr;
    // Sent as "device_type" in the push echo.
    const QString deviceType = QStringLiteral("3");

    // Log-in by login id and API key. The handler hears the fleet id after a successful log-in, or
    // false and the reason. The key is passed to the platform only, never logged or stored.
    void initialize(const QString &loginId, int silentType, const QString &deviceType, const QString &apiKey,
                    const QString &deviceToken, LoginHandler responseReceived);
    // Log-in with the stored session; false and "SDK not initialized properly" at once without one.
    void trigerDrovel(LoginHandler responseReceived);
    // Toggles the agent's duty status: (success, "On-Duty"/"Off-Duty" or the reason, fleet id).
    void changeFleetStatus(FleetStatusHandler responseReceived);
    // Sends one task's status (a JOB_STATUS value) with the host's reason.
    void changeJobStatus(int status, const QString &reason, const QString &jobID, JobStatusHandler receivedResponse);
    // Logs the agent out on the platform, then wipes the local session, unsent offline work included.
    void logout();
    void showResponseMessage(const QString &message);

    // ---- Life-cycle hooks ----
    void applicationWillTerminate();
    void applicationDidBecomeActive();
    void enteringInForeground();

    // ---- Push intake: the host forwards each payload as JSON ----
    void didReceivedRemoteNotificationData(const QJsonObject &userInfo);
    // A tapped notification or one of its action buttons ("Accept", "Decline", ...; empty for a plain tap).
    void backgroundNotificationTapped(const QString &actionIdentifier, const QJsonObject &payload);
    void murmoManagePromotion(const QJsonObject &userInfo);

    // The scene made by the last initialize or trigerDrovel, while it lives.
    InitializeFramework *delegate() const;

    // The keys of a payload kept under "NotificationData" for the support mail.
    static QJsonObject notificationDataToKeep(const QJsonObject &payload);

private:
    // Makes the start-up scene and remembers the host's root screen; null when there is no window
    // or no scene is registered.
    SplashViewController *loadScene();
    void restartStartupScene();
    static void applyDutyRule();
    void onFleetStatusReply(bool success, const QJsonObject &reply, int newStatus,
                            const FleetStatusHandler &responseReceived);
    void resumeInForeground();
    void fetchPendingNotifications();
    void onPendingNotifications(bool success, const QJsonObject &reply);
    void keyboardWillShow(const kit::Notification &notification);
    void keyboardWillHide();
    void endSession();

    // Push intake (DrovelInitiatePush.cpp).
    void routeRemotePush(const QJsonObject &payload);
    void dispatchPushByFlag(const QJsonObject &payload);
    void handleTaskPush(const std::shared_ptr<NotificationDataObject> &record, bool otherPush);
    void sendNotificationActionStatus(qint64 jobId, int status);
    static void reloadAvailableTaskScreens(const QList<qint64> &takenJobIds, bool removeTaken);
    LocationTracker &tracker();

    QPointer<SplashViewController> m_scene;
    bool m_observingKeyboard = false;
};

} // namespace drovel
