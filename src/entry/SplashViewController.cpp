/*
 * Runs an agent's log-in from a splash screen, over one of two roads: a login-id request sent at
 * once by startLogin, or an access-token request sent when the first location fix comes in. Each
 * reply is handled in two halves: settleLogin works without the scene, keeping or ending the
 * session and telling the host, and the scene then draws messages, prompts and the next screen.
 * The host callback is answered at most once, through a flag that the answer closures share. The
 * scene counts its open requests, alerts and delays, and deletes itself once it was started, the
 * count is back to zero and the check timer has stopped.
 */
#include "entry/SplashViewController.h"
#include "util/DeviceTexts.h"

#include "entry/AlertPlacement.h"
#include "entry/Logging.h"
#include "entry/LoginReply.h"
#include "entry/RegistrationRouting.h"

#include "location/LocationTracker.h"
#include "net/ActionAnswer.h"
#include "store/DatabaseManager.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "util/AllStrings.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/location/BackgroundTasks.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/location/LocationManager.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QLabel>
#include <QVBoxLayout>

namespace drovel {
namespace {
// The key under which a fix travels in the first-fix notification. The observer in observeFirstFix
// and the "Cancel" button that posts a made-up fix must use the same one.
const QString kUserLocationCoordinate = QStringLiteral("userLocationCoordinate");

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// The fixed POSIX locale keeps the text free of the device's regional settings, so
// QDate::fromString can read it back with the same pattern.
QString todayDay()
{
    return kit::DateFormatter(QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX")).string(kit::Clock::now());
}

bool restrictedOrDenied(kit::LocationManager::Authorization status)
{
    return status == kit::LocationManager::Authorization::restricted
           || status == kit::LocationManager::Authorization::denied;
}

using HostCallback = SplashViewController::HostCallback;

const QString kNoAgentText = QStringLiteral("No agent in the log-in reply");

// What the host hears when an update prompt stops the log-in.
QString updateRefusal(const UpdatePrompt &prompt)
{
    // The host is given a reason even when the prompt carries no text of its own.
    return prompt.text.isEmpty() ? QStringLiteral("An update of the app is required") : prompt.text;
}

// The session a log-in grants, kept whether or not the scene is still there: the session, its cache
// for offline starts and the host's answer with the agent's fleet id. With the framework's own
// screens (silent type 1) the day becomes the requests' date; it is returned for the routing.
std::optional<QString> keepSession(const std::shared_ptr<FleetInfoDetails> &record, SessionStore::Source source,
                                   const HostCallback &answer)
{
    // The session is stored before the host hears of success, so a host that acts within its
    // callback finds it in place. The 1 or 0 handed to saveUserInfo tells a fresh reply from a
    // session read back from the cache.
    SessionStore::storeSession(record, source);
    SessionStore::saveUserInfo(*record, source == SessionStore::Source::reply ? 1 : 0);
    answer(true, QString::number(record->fleetId.value_or(0)));
    // An empty result means no routing: for any silent type but 1 the session is kept and the host
    // answered, but routeAfterSessionKept opens no screen.
    if (defaults().integer(keys::silentType) != 1)
        return std::nullopt;
    const QString today = todayDay();
    NetworkingHelper::shared().currentDate = today;
    return today;
}

// What a log-in's answer settles, whatever becomes of the scene: a lost session ends, and the host
// hears how the log-in ended, with the agent's session kept when it was granted. An optional update
// is the agent's choice while the scene can ask it (`ask` then takes the log-in on); a prompt nobody
// can see cannot be declined, so the log-in goes on as after "Cancel".
SplashViewController::LoginSettled settleLogin(bool sdkRoad, bool success, const QJsonObject &json,
                                               const HostCallback &answer,
                                               const std::function<bool(const LoginReply &)> &ask)
{
    // `kept` is set on the last path alone. A return before that tells drawLoginSucceeded that
    // there is nothing to route yet.
    SplashViewController::LoginSettled settled;
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer verdict = ActionAnswer::read(success, json);
    // The login-id road takes a refused 101 too: a refused session must not outlive its refusal.
    if (sdkRoad ? verdict.sessionExpiredEvenRefused() : verdict.sessionExpired()) {
        // The access-token road stops here with the fixed text. The login-id road goes on to the
        // check below, where a reply that is not accepted gives the host its own message.
        SessionStore::endExpiredSession();
        if (!sdkRoad) {
            answer(false, SplashViewController::sessionExpiredText);
            return settled;
        }
    }
    // An accepted reply without data also counts as a failed log-in, since there is no agent to
    // read from it.
    if (!verdict.accepted() || !reply.hasData) {
        answer(false, reply.message);
        return settled;
    }
    // Done before the prompts are looked at, so the version is stored even when a forced update
    // then refuses the log-in.
    if (sdkRoad)
        defaults().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    reply.applyNotificationCenter();
    // The host is refused here and no session is kept. Showing the prompt is left to
    // drawLoginSucceeded, which reads it again from the same reply.
    if (reply.prompt.kind == UpdatePrompt::Kind::forced) {
        answer(false, updateRefusal(reply.prompt));
        return settled;
    }
    // Read before an optional update is offered, so the agent is not asked to choose about a
    // log-in that has no agent record.
    const auto record = reply.record();
    if (!record) {
        answer(false, kNoAgentText);
        return settled;
    }
    // True from `ask` means the alert is up. The host has then heard nothing yet, and the alert's
    // two handlers finish the log-in. False, from a missing scene or an alert that was not
    // presented, falls through and keeps the session.
    if (reply.prompt.kind == UpdatePrompt::Kind::optional && ask && ask(reply))
        return settled;
    settled.kept = true;
    settled.routingDay = keepSession(record, SessionStore::Source::reply, answer);
    return settled;
}

// The platform's texts are the app's, taken whether or not the scene that asked is still there.
void applyTranslations(bool success, const QJsonObject &reply)
{
    const auto data = json::object(reply, replyKey::data);
    const auto messages = data ? json::object(*data, QStringLiteral("messages")) : std::nullopt;
    // The object is dropped at once, so the texts are taken over by its constructor. A refused
    // reply or one without "messages" leaves the present texts as they are.
    if (ActionAnswer::read(success, reply).accepted() && messages)
        AllStrings{*messages};
}
} // namespace

SplashViewController::SplashViewController(QObject *parent) : kit::ViewController(parent)
{
    // The scene opens the local store as it is made: the offline start and the session cache use it.
    DatabaseManager::shared();
}

SplashViewController::~SplashViewController()
{
    if (m_getLocationTimer)
        m_getLocationTimer->invalidate();
}

// ---- Entry ----

void SplashViewController::startLogin()
{
    // Set first because finishIfIdle deletes nothing but a started scene. The silent type must be
    // stored before the request goes out, as keepSession reads it when the reply arrives to decide
    // on routing.
    m_started = true;
    setUpOnLaunch();
    view()->setStyleSheet(QStringLiteral("background: white;"));
    startCheckTimer();
    defaults().setInteger(keys::silentType, sdkType);
    sendSdkLogin();
}

// Sends no request itself: the access-token log-in goes out from handleFirstFix. The observer is
// therefore registered before tracking starts, so that an early fix is not missed, and without
// waiting for the view to appear.
void SplashViewController::resumeLogin()
{
    m_started = true;
    Singleton::shared().setUpOnLaunch();
    observeFirstFix();
    LocationTracker &tracker = LocationTracker::shared();
    if (tracker.checkLocationPermission())
        tracker.updateTrackingForDutyStatus();
    if (tracker.checkLocationPermission())
        tracker.startLocationTracking();
    startCheckTimer();
}

// The launch steps for startLogin. Unlike resumeLogin, it does not register for the first fix; on
// that road viewWillAppear does so.
void SplashViewController::setUpOnLaunch()
{
    Singleton::shared().setUpOnLaunch();
    LocationTracker &tracker = LocationTracker::shared();
    if (tracker.checkLocationPermission())
        tracker.updateTrackingForDutyStatus();
    if (tracker.checkLocationPermission())
        tracker.startLocationTracking();
}

void SplashViewController::observeFirstFix()
{
    // Both resumeLogin and viewWillAppear call this, and the flag keeps it to one registration.
    // Code that removes the observer must clear the flag too, or the next call would register
    // nothing.
    if (m_observingFirstFix)
        return;
    m_observingFirstFix = true;
    kit::NotificationCenter::defaultCenter().addObserver(
        this, notificationName::getCurentLocationCoordinates, [this](const kit::Notification &note) {
            const QVariant value = note.userInfo.value(kUserLocationCoordinate);
            // A notification without a readable location is passed on as an empty fix. It still
            // ends the wait, and the log-in then uses whatever position was recorded before.
            handleFirstFix(value.canConvert<kit::Location>() ? std::optional(value.value<kit::Location>()) : std::nullopt);
        });
}

// ---- View ----

QWidget *SplashViewController::loadView()
{
    // The two stretches centre the logo and tag line in the space above the status label, which
    // stays at the bottom.
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    m_logo = new QLabel(view);
    m_logo->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("logo"))));
    m_logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_logo);
    m_tagLine = new QLabel(view);
    m_tagLine->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_tagLine);
    layout->addStretch();
    m_statusLabel = new QLabel(view);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_statusLabel);
    return view;
}

void SplashViewController::viewDidLoad()
{
    LocationTracker::shared().restartLocationTracking();
    view()->setStyleSheet(QStringLiteral("background: white;"));
    m_tagLine->setStyleSheet(QStringLiteral("color: black;"));
    m_tagLine->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(14)));
    m_tagLine->setText(QStringLiteral("Every delivery, on time"));
    m_statusLabel->setStyleSheet(QStringLiteral("color: black;"));
    m_statusLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    m_statusLabel->setText(gettingLocationText());
    applyDateTheme();
    // startLogin and resumeLogin start the timer as well. That is harmless because startCheckTimer
    // replaces a running timer instead of adding a second one.
    startCheckTimer();
}

// Gives a colour for two fixed days and nothing for others: 2016-10-30 yields (224, 64, 94),
// 2016-10-29 yields nullopt. An invalid date matches neither day. routeAfterSessionKept uses the
// same answer as a yes or no for delaying the next screen.
std::optional<QColor> SplashViewController::themeColor(const QDate &day)
{
    if (day == QDate(2016, 10, 30))
        return QColor(224, 64, 94);
    if (day == QDate(2016, 10, 31))
        return QColor(27, 12, 38);
    return std::nullopt;
}

void SplashViewController::applyDateTheme()
{
    const auto color = themeColor(QDate::fromString(todayDay(), QStringLiteral("yyyy-MM-dd")));
    // On an ordinary day the bar colour is left as it was, not reset. The logo is hidden on a
    // themed day and shown on the others.
    if (color)
        Singleton::shared().barBackgroundColor = *color;
    if (m_logo)
        m_logo->setVisible(!color);
}

void SplashViewController::viewWillAppear(bool)
{
    const auto refresh = kit::BackgroundTasks::refreshStatus();
    if (refresh != kit::BackgroundTasks::RefreshStatus::available)
        Singleton::shared().showErrorMessage(disableBackgroundRefreshingText(), ERROR_TYPE::error);
    observeFirstFix();
    // Added on each appearance and taken down by viewDidDisappear together with the first-fix
    // observer.
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::locationDisabled,
                                                         [this](const kit::Notification &) { locationServiceDisabledAlert(); });
}

void SplashViewController::viewDidDisappear(bool)
{
    // This removes all of the scene's observers at once, so the flag has to be cleared with it for
    // viewWillAppear to register for the first fix again.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    m_observingFirstFix = false;
    if (m_locationAlert)
        m_locationAlert->dismiss(true);
}

// ---- The check timer ----

void SplashViewController::startCheckTimer()
{
    // At most one check timer runs: the old one is invalidated before its pointer is replaced. The
    // callback holds a guarded pointer, so a tick after the scene is gone does nothing.
    if (m_getLocationTimer)
        m_getLocationTimer->invalidate();
    QPointer<SplashViewController> self(this);
    m_getLocationTimer = kit::Timer::scheduled(checkInterval, true, [self] {
        if (self)
            self->checkGetLocation();
    });
}

// Stopping the timer can be what ends the scene's life, through finishIfIdle. A caller with more
// to do should still have work counted at this point, as the login-id reply does by calling
// endWork last.
void SplashViewController::stopCheckTimer()
{
    if (m_getLocationTimer)
        m_getLocationTimer->invalidate();
    m_getLocationTimer.reset();
    finishIfIdle();
}

bool SplashViewController::isCheckTimerRunning() const
{
    return m_getLocationTimer && m_getLocationTimer->isValid();
}

// Run on each tick until the first fix is handled. It either warns that location is off or denied,
// or starts tracking again. Without an access token there is no log-in for a fix to release, so
// the tick does nothing.
void SplashViewController::checkGetLocation()
{
    if (SessionSecrets::accessToken().isEmpty() || m_isUserLocationGet)
        return;
    Singleton &state = Singleton::shared();
    if (!kit::LocationManager::locationServicesEnabled()) {
        state.isLocationEnabled = false;
        locationServiceDisabledAlert();
    } else if (restrictedOrDenied(kit::LocationManager::shared().authorizationStatus())) {
        // A denied authorization is recorded in the background refresh flag. sendAccessTokenLogin
        // needs both this flag and isLocationEnabled, so clearing either one makes it send "0.0"
        // for the position.
        state.isBackgroundRefreshEnabled = false;
        locationServiceDisabledAlert();
    } else {
        LocationTracker &tracker = LocationTracker::shared();
        if (tracker.checkLocationPermission())
            tracker.startLocationTracking();
        if (tracker.myLocation)
            tracker.sendFirstTimeLocation = true;
    }
}

void SplashViewController::locationServiceDisabledAlert()
{
    // The check timer can call this on every tick, so an alert already up blocks another. When
    // background refresh is unavailable the alert is left out; viewWillAppear reports that state
    // with its own message.
    if (kit::BackgroundTasks::refreshStatus() != kit::BackgroundTasks::RefreshStatus::available || m_locationAlert)
        return;
    auto *alert = new kit::AlertController(backgroundLocationDisabledText(), locationPathText());
    QPointer<SplashViewController> self(this);
    // Declining still lets the log-in go on. The handler posts a fix at 0, 0, which takes the same
    // path as a real one: handleFirstFix sends the log-in and stops the timer. As
    // isLocationEnabled is now false, latitude and longitude both go out as "0.0".
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel, [self](const kit::AlertAction &) {
        Singleton::shared().isLocationEnabled = false;
        if (!self)
            return;
        kit::Location nowhere;
        nowhere.coordinate = QGeoCoordinate(0, 0);
        kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates,
                                                      {{kUserLocationCoordinate, QVariant::fromValue(nowhere)}}, self);
    }));
    // Opening the settings posts no fix, so the wait goes on and the check timer keeps looking for
    // a changed permission.
    alert->addAction(kit::AlertAction(openSettingsText(), kit::AlertAction::Style::normal, [](const kit::AlertAction &) {
        const QUrl settings(kit::Application::openSettingsURLString);
        if (kit::Application::canOpenURL(settings))
            kit::Application::openURL(settings);
    }));
    // Remembered only when it was really presented; otherwise the guard above would block the next
    // tick from trying again.
    if (presentOwnAlert(alert))
        m_locationAlert = alert;
}

// ---- The first fix ----

void SplashViewController::handleFirstFix(const std::optional<kit::Location> &fix)
{
    // The log-in goes first so that its beginWork is counted before stopCheckTimer asks whether
    // the scene is idle. In the other order a scene with no other work could be scheduled for
    // deletion here.
    sendAccessTokenLogin(fix);
    // Later fixes may only resend a refused log-in; the rest happens once.
    if (m_isUserLocationGet)
        return;
    m_isUserLocationGet = true;
    stopCheckTimer();
    if (IJReachability::isConnectedToNetwork()) {
        checkNotificationPermission();
        return;
    }
    // Offline start: the cached agent is taken only when appCaching is 1 and a record exists. The
    // host then hears success from the cache, and a later answer from the log-in sent above is
    // dropped by hostAnswer.
    m_userInfoFromDatabase = DatabaseManager::shared().fetchUserInfo();
    if (defaults().integer(keys::appCaching) == 1 && m_userInfoFromDatabase) {
        storeSession(m_userInfoFromDatabase, SessionStore::Source::cache);
        return;
    }
    showConnectionErrorAlert();
}

// Each try without a connection brings up a new alert, and presentOwnAlert counts each as work, so
// the scene stays while the agent decides. Once connected it goes on to the translations.
void SplashViewController::showConnectionErrorAlert()
{
    auto *alert = new kit::AlertController(connectionErrorText(), serverUnreachableText());
    QPointer<SplashViewController> self(this);
    alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (!self)
            return;
        if (!IJReachability::isConnectedToNetwork())
            self->showConnectionErrorAlert();
        else
            self->requestTranslations();
    }));
    presentOwnAlert(alert);
}

// ---- The two log-ins ----

void SplashViewController::sendAccessTokenLogin(const std::optional<kit::Location> &fix)
{
    Singleton &state = Singleton::shared();
    // Without permission the recorded position becomes 0, 0. A fix passed in still replaces it
    // below, but `withPosition` stays false, so the request carries "0.0" all the same.
    const bool permitted = state.isLocationEnabled && state.isBackgroundRefreshEnabled;
    if (!permitted) {
        kit::Location nowhere;
        nowhere.coordinate = QGeoCoordinate(0, 0);
        m_location = nowhere;
    }
    if (fix)
        m_location = fix;
    // m_flag says that a log-in may be sent. It is lowered on sending, so further fixes just
    // update m_location, and raised again by the reply handlers after a refusal so that the next
    // fix resends.
    if (!m_flag)
        return;
    const QString deviceToken = state.getDeviceToken();
    const QString accessToken = SessionSecrets::accessToken();
    // m_flag is still up on this path, so a later fix tries again if a token has been set by then.
    if (accessToken.isEmpty()) {
        state.showErrorMessage(sdkNotInitializedText, ERROR_TYPE::error);
        answerHost(false, sdkNotInitializedText);
        return;
    }
    m_flag = false;
    const bool withPosition = permitted && m_location && m_location->isValid();
    const QJsonObject parameters{
        {QStringLiteral("device_type"), state.deviceTypeCode},
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("device_token"), deviceToken},
        {QStringLiteral("voice_token"), state.getVoipDeviceToken()},
        {QStringLiteral("latitude"),
         withPosition ? NetworkingHelper::coordinateText(m_location->coordinate.latitude()) : QStringLiteral("0.0")},
        {QStringLiteral("longitude"),
         withPosition ? NetworkingHelper::coordinateText(m_location->coordinate.longitude()) : QStringLiteral("0.0")},
        {QStringLiteral("device_os"), QStringLiteral("iOS")},
        {QStringLiteral("store_version"), state.frameworkVersion()},
        {QStringLiteral("device_desc"), deviceDescription()},
        {QStringLiteral("app_version"), QStringLiteral("433")},
        {QStringLiteral("bat_lvl"), batteryPercentText()},
    };
    // Counted before sending and released in the drawing half, after the response handler, so an
    // alert the handler opens is already counted when this request's work ends.
    beginWork();
    // The settling lambda captures the answer and asker closures but not the scene, so it can
    // finish the log-in when the scene is gone. The drawing lambda is handed the scene as an
    // argument.
    NetworkingHelper::shared().sendRequest(api::fleetAccessTokenLogin, parameters, http::post,
                                           settleThenDraw(
                                               this,
                                               [answer = hostAnswer(), ask = optionalUpdateAsker()](
                                                   bool success, const QJsonObject &reply) {
                                                   return settleLogin(false, success, reply, answer, ask);
                                               },
                                               [](SplashViewController &scene, const LoginSettled &settled,
                                                  bool success, const QJsonObject &reply) {
                                                   scene.onAccessTokenLoginResponse(success, reply, settled);
                                                   scene.endWork();
                                               }),
                                           Ask().startingSession());
}

// The login-id road does not wait for a fix, so the position is sent as a fixed "0.0".
void SplashViewController::sendSdkLogin()
{
    const QJsonObject parameters{
        {QStringLiteral("api_key"), apiKey},
        {QStringLiteral("login_id"), loginId},
        {QStringLiteral("app_version"), QStringLiteral("500")},
        {QStringLiteral("latitude"), QStringLiteral("0.0")},
        {QStringLiteral("longitude"), QStringLiteral("0.0")},
        {QStringLiteral("store_version"), QStringLiteral("0.0.1")},
        {QStringLiteral("device_type"), deviceType},
        {QStringLiteral("device_os"), kit::Device::systemVersion()},
        {QStringLiteral("version"), QStringLiteral("v2")},
        {QStringLiteral("imei_number"), QStringLiteral("Permission not granted")},
        {QStringLiteral("device_token"), Singleton::shared().getDeviceToken()},
        {QStringLiteral("device_desc"), deviceDescription()},
        {QStringLiteral("apk_validation"), QStringLiteral("1")},
        {QStringLiteral("bat_lvl"), batteryPercentText()},
    };
    beginWork();
    // As for the access token, the settling half does without the scene; `true` selects the
    // login-id rules in settleLogin.
    NetworkingHelper::shared().sendRequest(api::fleetLoginViaSdk, parameters, http::post,
                                           settleThenDraw(
                                               this,
                                               [answer = hostAnswer(), ask = optionalUpdateAsker()](
                                                   bool success, const QJsonObject &reply) {
                                                   return settleLogin(true, success, reply, answer, ask);
                                               },
                                               [](SplashViewController &scene, const LoginSettled &settled,
                                                  bool success, const QJsonObject &reply) {
                                                   scene.onSdkLoginResponse(success, reply, settled);
                                                   // The log-in's answer ends what the check timer
                                                   // waited for on this road.
                                                   scene.stopCheckTimer();
                                                   scene.endWork();
                                               }),
                                           Ask().startingSession());
}

// ---- Replies ----

void SplashViewController::onSdkLoginResponse(bool success, const QJsonObject &json, const LoginSettled &settled)
{
    // Draws what settleLogin has already decided; the host has been answered by then, or will be
    // by an open update prompt. A refusal by the platform raises m_flag, which lets the next fix
    // send the access-token log-in.
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer answer = ActionAnswer::read(success, json);
    if (!answer.accepted()) {
        // A reply the request operation refused: the platform answered, with a status other than 200.
        if (answer.kind == ActionAnswer::Kind::refused && !success)
            m_flag = true;
        if (!reply.message.isEmpty())
            Singleton::shared().showErrorMessage(reply.message, ERROR_TYPE::error);
        return;
    }
    drawLoginSucceeded(reply, settled);
}

void SplashViewController::onAccessTokenLoginResponse(bool success, const QJsonObject &json,
                                                      const LoginSettled &settled)
{
    const LoginReply reply = LoginReply::read(json);
    const ActionAnswer answer = ActionAnswer::read(success, json);
    if (answer.sessionExpired()) {
        // settleLogin has already ended the session. Dropping the observers stops further fixes
        // from reaching this scene until viewWillAppear registers again, and with m_flag raised
        // the next fix after that can send a log-in.
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        m_observingFirstFix = false;
        m_flag = true;
        Singleton::shared().showErrorMessage(sessionExpiredText, ERROR_TYPE::error);
        return;
    }
    if (!answer.accepted()) {
        // Taken together, the two tests raise m_flag for an unaccepted reply when `success` is
        // true or the answer is a refusal. A failure of another kind leaves it down, so later
        // fixes do not resend.
        if (answer.kind == ActionAnswer::Kind::refused && !success)
            m_flag = true;
        if (success)
            m_flag = true;
        if (!reply.message.isEmpty())
            Singleton::shared().showErrorMessage(reply.message, ERROR_TYPE::error);
        return;
    }
    drawLoginSucceeded(reply, settled);
}

void SplashViewController::drawLoginSucceeded(const LoginReply &reply, const LoginSettled &settled)
{
    if (!reply.hasData)
        return;
    if (reply.prompt.kind == UpdatePrompt::Kind::forced) {
        // The refused session is not stored, and the host has heard that the log-in did not end in one.
        presentOwnAlert(reply.prompt.makeAlert({}));
        return;
    }
    // Not kept means either that an optional update is still being asked about, where storeSession
    // routes after the choice, or that the reply held no agent record.
    if (settled.kept)
        routeAfterSessionKept(settled.routingDay);
}

// The guarded pointer lets settleLogin call this after the scene is gone. It then returns false,
// and the session is kept without asking.
std::function<bool(const LoginReply &)> SplashViewController::optionalUpdateAsker()
{
    return [self = QPointer<SplashViewController>(this)](const LoginReply &reply) {
        return self && self->askOptionalUpdate(reply);
    };
}

bool SplashViewController::askOptionalUpdate(const LoginReply &reply)
{
    const UpdatePrompt &prompt = reply.prompt;
    const QString refusal = updateRefusal(prompt);
    const auto record = reply.record();
    QPointer<SplashViewController> self(this);
    // The first handler ends the log-in with the refusal text, the second keeps the session and
    // goes on to routing. Both capture what they need by value, since the reply is gone by the
    // time the agent chooses.
    auto *alert = prompt.makeAlert(
        [self, refusal] {
            if (self)
                self->answerHost(false, refusal);
        },
        [self, record] {
            if (self)
                self->storeSession(record);
        });
    return presentOwnAlert(alert);
}

// Used where the session is kept from within the scene: the offline cache and a postponed update.
// Reply log-ins that need no question go through settleLogin instead.
void SplashViewController::storeSession(const std::shared_ptr<FleetInfoDetails> &record, SessionStore::Source source)
{
    if (!record)
        return;
    routeAfterSessionKept(keepSession(record, source, hostAnswer()));
}

void SplashViewController::routeAfterSessionKept(const std::optional<QString> &routingDay)
{
    sdkType = int(defaults().integer(keys::silentType));
    if (!routingDay)
        return;
    // On a themed day, such as "2016-10-30", the splash stays up for routingDelay before the next
    // screen. The delay counts as work, so the scene is not deleted before it has routed.
    if (themeColor(QDate::fromString(*routingDay, QStringLiteral("yyyy-MM-dd")))) {
        beginWork();
        QPointer<SplashViewController> self(this);
        kit::Dispatch::mainAfter(routingDelay, [self] {
            if (!self)
                return;
            self->routeByRegistrationStatus();
            self->endWork();
        });
        return;
    }
    routeByRegistrationStatus();
}

void SplashViewController::routeByRegistrationStatus()
{
    RegistrationRouting::routeByRegistrationStatus(this);
}

// ---- Notification permission and texts ----

void SplashViewController::checkNotificationPermission()
{
    // The device token matters only once there is an agent; without one the translations are
    // requested straight away.
    if (!Singleton::shared().fleetDetails.load()) {
        requestTranslations();
        return;
    }
    checkDeviceToken(kit::Device::notificationPermission() == kit::Device::NotificationPermission::Authorized);
}

void SplashViewController::checkDeviceToken(bool granted)
{
    if (!granted || Singleton::shared().getDeviceToken() != u"NoDeviceToken") {
        requestTranslations();
        return;
    }
    // Polls once a second for a real device token and gives up at the limit. With a limit of 3,
    // the first two calls each wait a second and the third goes on without a token. Each round
    // rereads the permission, so withdrawing it also ends the wait.
    if (++m_countForDeviceToken >= deviceTokenChecks) {
        requestTranslations();
        return;
    }
    beginWork();
    QPointer<SplashViewController> self(this);
    kit::Dispatch::mainAfter(1.0, [self] {
        if (!self)
            return;
        self->checkNotificationPermission();
        self->endWork();
    });
}

// The texts are applied by applyTranslations even if the scene has gone; the drawing half has
// nothing to show and just ends the work.
void SplashViewController::requestTranslations()
{
    const QJsonObject parameters{{QStringLiteral("app_type"), 0},
                                 {QStringLiteral("lang"), Singleton::shared().getLanguageCode()},
                                 {QStringLiteral("offering"), 1}};
    beginWork();
    NetworkingHelper::shared().sendRequest(api::getAppTranslations, parameters, http::get,
                                           settleThenDraw(
                                               this,
                                               applyTranslations,
                                               [](SplashViewController &scene, bool, const QJsonObject &) {
                                                   scene.endWork();
                                               }),
                                           Ask().outsideSession());
}

// ---- The host and the scene's own life ----

void SplashViewController::answerHost(bool success, const QString &text)
{
    hostAnswer()(success, text);
}

SplashViewController::HostCallback SplashViewController::hostAnswer() const
{
    // Copies the pointer to the shared flag, so closures handed to several requests and alerts
    // count as one: the first to answer wins. The callback is copied as it is now, so afterApiHit
    // must be set before a log-in is sent.
    return [answered = m_hostAnswered, callback = afterApiHit](bool success, const QString &text) {
        // The flag is raised before the callback runs, so an answer given from within the callback
        // is ignored too.
        if (*answered)
            return;
        *answered = true;
        if (callback)
            callback(success, text);
    };
}

bool SplashViewController::presentOwnAlert(kit::AlertController *alert)
{
    beginWork();
    // Connected before presenting, so an alert destroyed during the attempt is still counted out.
    // With the scene as context, the connection ends with the scene and endWork is not called on a
    // deleted object.
    connect(alert, &QObject::destroyed, this, [this] { endWork(); });
    return presentEntryAlert(alert, this);
}

// Each call needs exactly one endWork. For a login-id reply with a forced update, the request
// makes the count 1, the alert 2, the end of the request 1, and the alert's destruction 0, where
// the scene may go.
void SplashViewController::beginWork()
{
    ++m_work;
}

void SplashViewController::endWork()
{
    --m_work;
    finishIfIdle();
}

void SplashViewController::finishIfIdle()
{
    // A scene that neither startLogin nor resumeLogin has started is left to its owner.
    // deleteLater waits for the event loop, so the method that led here can still return through
    // the object.
    if (m_started && m_work <= 0 && !isCheckTimerRunning())
        deleteLater();
}

} // namespace drovel
