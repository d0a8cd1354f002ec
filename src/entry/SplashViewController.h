#pragma once
#include "entry/InitializeFramework.h"
#include "entry/SessionStore.h"

#include "kit/location/Location.h"
#include "kit/ui/ViewController.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kit {
class AlertController;
class Timer;
} // namespace kit

namespace drovel {

class FleetInfoDetails;
class LoginReply;

// The start-up scene: signs the agent in by login id ("v2/fleetLoginViaSdk") or by the stored
// access token after the first location fix ("fleet_access_token_login", or offline from the
// cached agent record), stores the session, calls the host back and opens the first screen.
//
// The host interface makes it from the storyboard (storyboardName, identifier), sets the log-in
// data and afterApiHit, and calls startLogin or resumeLogin; it is never put on screen. From then
// on the scene owns itself: it is deleted once its work has ended on every road (the check timer
// stopped, no request, alert or delayed step of its own pending). Main thread only.
class SplashViewController : public kit::ViewController, public InitializeFramework {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("splashViewController");
    static constexpr double checkInterval = 5.0;  // seconds between location checks
    static constexpr double routingDelay = 2.0;   // seconds before the first screen on theme days
    static constexpr int deviceTokenChecks = 5;   // the device-token waits end at this count
    // What the host hears (and the banner shows) when there is no session to resume, or it expired.
    static inline const QString sdkNotInitializedText = QStringLiteral("SDK not initialized properly");
    static inline const QString sessionExpiredText = QStringLiteral("Session expired. Init SDK again");

    // (success, text): called exactly once per log-in. true with the stored agent's fleet id once
    // the session is stored (an offline start included); false with the reason after a failed
    // request, a refused reply, a 101, a missing token or an update prompt that stops the log-in.
    using HostCallback = std::function<void(bool success, const QString &text)>;

    explicit SplashViewController(QObject *parent = nullptr);
    ~SplashViewController() override;

    // Set by the host interface before it starts the scene.
    QString loginId;
    QString deviceType;
    QString apiKey; // never logged
    int sdkType = 0; // 1: the framework opens its own screens; 0: it stays invisible
    HostCallback afterApiHit;

    // ---- InitializeFramework ----
    void startLogin() override;
    void resumeLogin() override;

    // ---- Start-up (the steps, public for the host interface's tests and the scene's own) ----
    // Every 5 s until the first fix has been handled or the log-in's work has ended.
    void checkGetLocation();
    // The first fix (or the location alert's "Cancel", which brings latitude 0, longitude 0).
    void handleFirstFix(const std::optional<kit::Location> &fix);
    void sendAccessTokenLogin(const std::optional<kit::Location> &fix);
    void sendSdkLogin();
    void locationServiceDisabledAlert();

    // ---- Replies ----
    // What a log-in's answer settled before the scene draws it: whether the session was kept, and
    // the day the first screen's routing waits for.
    struct LoginSettled {
        bool kept = false;
        std::optional<QString> routingDay;
    };
    void onSdkLoginResponse(bool success, const QJsonObject &reply, const LoginSettled &settled);
    void onAccessTokenLoginResponse(bool success, const QJsonObject &reply, const LoginSettled &settled);
    // The session store (tracking by duty included), the cached record, the host's answer, then
    // (silent type 1) the first screen, at once or after routingDelay on the theme days.
    void storeSession(const std::shared_ptr<FleetInfoDetails> &record,
                      SessionStore::Source source = SessionStore::Source::reply);
    void routeByRegistrationStatus();
    void checkNotificationPermission();
    void checkDeviceToken(bool granted);
    void requestTranslations();

    // The start-up colours of two days of the year: the bar colour, or absent on other days.
    static std::optional<QColor> themeColor(const QDate &day);

    // What tests look at.
    bool isCheckTimerRunning() const;
    bool mayLogIn() const { return m_flag; }
    int deviceTokenCheckCount() const { return m_countForDeviceToken; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void setUpOnLaunch();
    void startCheckTimer();
    void stopCheckTimer();
    void observeFirstFix();
    void applyDateTheme();
    // What the scene shows of an accepted log-in: a forced update's alert, or the first screen.
    void drawLoginSucceeded(const LoginReply &reply, const LoginSettled &settled);
    void routeAfterSessionKept(const std::optional<QString> &routingDay);
    // Asks the agent about an optional update while the scene lasts; false when nobody can be asked.
    std::function<bool(const LoginReply &)> optionalUpdateAsker();
    bool askOptionalUpdate(const LoginReply &reply);
    void showConnectionErrorAlert();
    bool presentOwnAlert(kit::AlertController *alert);
    void answerHost(bool success, const QString &text);
    // The host's answer as a reply that outlives the scene gives it: still once per log-in.
    HostCallback hostAnswer() const;
    // Work of the scene's own that keeps it alive; when the last ends, the scene goes.
    void beginWork();
    void endWork();
    void finishIfIdle();

    QPointer<QLabel> m_tagLine;
    QPointer<QLabel> m_logo;
    QPointer<QLabel> m_statusLabel;
    std::optional<kit::Location> m_location;
    bool m_flag = true; // an access-token log-in may be sent
    std::shared_ptr<kit::Timer> m_getLocationTimer;
    bool m_isUserLocationGet = false;
    std::shared_ptr<FleetInfoDetails> m_userInfoFromDatabase;
    QPointer<kit::AlertController> m_locationAlert;
    int m_countForDeviceToken = 0;
    bool m_started = false;
    // Shared with the replies still out, which answer the host once the scene has gone.
    std::shared_ptr<bool> m_hostAnswered = std::make_shared<bool>(false);
    bool m_observingFirstFix = false;
    int m_work = 0;
};

} // namespace drovel
