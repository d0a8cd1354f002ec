/*
 * Serves the host's calls for log-in, duty and task changes, log-out and the application's
 * life-cycle. Log-in loads a start-up scene, sets its afterApiHit and lets it work; later requests
 * need the access token held by Singleton, and their replies are judged through ActionAnswer.
 * Handlers given by the host are wrapped so that they answer at most once. The stored duty status
 * decides whether location tracking runs, so it has to be written before tracking is started
 * again.
 */
#include "entry/DrovelInitiate.h"

#include "entry/Logging.h"
#include "entry/SplashViewController.h"
#include "location/FleetStatusChange.h"

#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/TakenStatus.h"
#include "store/AuxillarySession.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/location/BackgroundTasks.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/location/LocationManager.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QRectF>
#include <memory>

namespace drovel {
namespace {

// The host gets this same text both when no access token is held and when no start-up scene can be
// loaded.
const QString kSdkNotInitialized = QStringLiteral("SDK not initialized properly");

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// This only tells that a token is held. Whether the platform still accepts it shows in the next
// reply.
bool signedIn()
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

// Empty when no id has been stored; the duty answers pass it on in that form.
QString storedFleetId()
{
    return defaults().string(keys::fleetID).value_or(QString());
}

QString replyMessage(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message).value_or(QString());
}

// The reply's message, or the fallback when it carries none.
QString replyMessageOr(const QJsonObject &reply, const QString &fallback)
{
    // A message that is present but empty counts as none, so the host does not get a blank
    // refusal.
    const QString message = replyMessage(reply);
    return message.isEmpty() ? fallback : message;
}

// A handler the host hears from at most once, whatever calls it later.
template <typename... Args>
std::function<void(Args...)> once(std::function<void(Args...)> handler)
{
    // std::function is copied freely as the wrapper is captured by further lambdas. The shared
    // pointer makes all those copies use one pending handler, so a call through one copy silences
    // the others.
    auto pending = std::make_shared<std::function<void(Args...)>>(std::move(handler));
    return [pending](Args... args) {
        // Also covers a host that passed an empty handler: the wrapper can still be called and
        // does nothing.
        if (!*pending)
            return;
        // The handler is taken out and cleared before it runs. If the host's code leads back here
        // during the call, the second call finds nothing and returns.
        auto call = std::move(*pending);
        *pending = nullptr;
        call(args...);
    };
}

// The class name without its namespace, as the screens are recognised.
QString screenName(const QObject *controller)
{
    // "drovel::OTPController" has its last colon at index 7, so the text from 8 on is kept.
    // Without a colon lastIndexOf() gives -1 and the whole name stays.
    const QString name = QString::fromLatin1(controller->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

DrovelInitiate::DrovelInitiate(QObject *parent) : QObject(parent) {}

// The keyboard callbacks hold a plain pointer to this object, so they must not outlive it.
DrovelInitiate::~DrovelInitiate()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

InitializeFramework *DrovelInitiate::delegate() const
{
    return m_scene.data();
}

// The member is bound on first use. applicationDidBecomeActive() reads the same pointer to tell
// whether a tracker has been bound yet, so it should not be filled in earlier without need.
LocationTracker &DrovelInitiate::tracker()
{
    if (!locationTracker)
        locationTracker = &LocationTracker::shared();
    return *locationTracker;
}

// ---- Log-in ----

SplashViewController *DrovelInitiate::loadScene()
{
    // The first window is taken as the host's. Without one there is nowhere to show a screen, and
    // callers must handle the null result.
    const auto windows = kit::Window::windows();
    if (windows.isEmpty()) {
        qCWarning(lcEntry) << "No application window: the framework cannot start";
        return nullptr;
    }
    kit::ViewController *hostRoot = windows.first()->rootViewController();
    Singleton::shared().parentAppWindow = hostRoot;
    // The host's screen is kept for the home's back action: the window lets go of a root it owns
    // once the framework's screens replace it.
    if (hostRoot && hostRoot->parent() == windows.first())
        hostRoot->setParent(this);
    kit::ViewController *made =
        kit::Storyboard(SplashViewController::storyboardName).instantiateViewController(SplashViewController::identifier);
    auto *scene = qobject_cast<SplashViewController *>(made);
    // Reached both when nothing was made and when the screen made is of another type. Deleting a
    // null pointer does nothing, so one path serves both cases.
    if (!scene) {
        delete made;
        qCWarning(lcEntry) << "No start-up scene is registered";
        return nullptr;
    }
    // The scene owns itself from here on and goes when its work ends; this object only watches it.
    m_scene = scene;
    return scene;
}

// After a successful log-in: an agent on duty is tracked, any other is not. Run on the next turn,
// after the scene has finished storing the session (which leaves tracking stopped).
void DrovelInitiate::applyDutyRule()
{
    // The block captures nothing, so it can still run after the object that queued it is gone.
    kit::Dispatch::main([] {
        LocationTracker &shared = LocationTracker::shared();
        // The kind is checked first, so a missing value or one of another type counts as off duty.
        if (defaults().kind(keys::userAvailableStatus) == kit::UserDefaults::Kind::Integer
            && defaults().integer(keys::userAvailableStatus) == 1) {
            // An agent on duty without location permission is left as is: tracking is neither
            // started nor stopped.
            if (shared.checkLocationPermission())
                shared.startLocationTracking();
            return;
        }
        shared.stopLocationTracking();
    });
}

void DrovelInitiate::initialize(const QString &loginId, int silentType, const QString &deviceType,
                                const QString &apiKey, const QString &deviceToken, LoginHandler responseReceived)
{
    // The wrapper is made before the first exit, so each path below answers through the same
    // one-time handler.
    auto answer = once(std::move(responseReceived));
    // Stored before the scene is loaded, so the token is kept even if log-in cannot start.
    defaults().setString(keys::deviceToken, deviceToken);
    SplashViewController *splash = loadScene();
    if (!splash) {
        if (answer)
            answer(false, kSdkNotInitialized);
        return;
    }
    // The scene must have all its inputs and its afterApiHit before startLogin(), as the outcome
    // is delivered through that callback.
    splash->deviceType = deviceType;
    splash->loginId = loginId;
    splash->apiKey = apiKey;
    splash->sdkType = silentType;
    // On success the text is the fleet id, on failure a message. The callback does not capture
    // this object, so it can finish the log-in even if the entry object has been deleted
    // meanwhile.
    splash->afterApiHit = [answer](bool success, const QString &text) {
        if (answer)
            answer(success, text);
        // Only a fleet id is worth keeping; a failure text is no id.
        if (!success)
            return;
        defaults().setString(keys::fleetID, text);
        applyDutyRule();
    };
    splash->startLogin();
}

// Takes up a session that is already held instead of logging in again, so it passes no credentials
// and refuses at once when there is no token. Unlike initialize() it stores no fleet id.
void DrovelInitiate::trigerDrovel(LoginHandler responseReceived)
{
    auto answer = once(std::move(responseReceived));
    if (!signedIn()) {
        if (answer)
            answer(false, kSdkNotInitialized);
        return;
    }
    SplashViewController *splash = loadScene();
    if (!splash) {
        if (answer)
            answer(false, kSdkNotInitialized);
        return;
    }
    splash->afterApiHit = [answer](bool success, const QString &text) {
        if (answer)
            answer(success, text);
        if (success)
            applyDutyRule();
    };
    splash->resumeLogin();
}

// Has no host handler to answer, so a missing session or scene ends it quietly. On success it
// applies the duty rule just as a log-in does.
void DrovelInitiate::restartStartupScene()
{
    SplashViewController *splash = signedIn() ? loadScene() : nullptr;
    if (!splash)
        return;
    splash->afterApiHit = [](bool success, const QString &) {
        if (success)
            applyDutyRule();
    };
    splash->resumeLogin();
}

// ---- Duty and task status ----

void DrovelInitiate::changeFleetStatus(FleetStatusHandler responseReceived)
{
    // Each check below answers the host and returns before a request is made: first the location
    // settings, then a known position, then the session.
    auto answer = once(std::move(responseReceived));
    auto reply = [answer](bool success, const QString &text, const QString &fleetId) {
        if (answer)
            answer(success, text, fleetId);
    };
    Singleton &session = Singleton::shared();
    // fetchPendingNotifications() updates both flags when the application comes to the foreground.
    // The user sees an alert, and the host gets the warning's text in its answer.
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        session.showLocationWarningAlert();
        reply(false, session.locationWarningMessage().second, storedFleetId());
        return;
    }
    LocationTracker &shared = tracker();
    // Tracking is started even for an agent still off duty, because the request has to carry a
    // position.
    if (shared.checkLocationPermission())
        shared.startLocationTracking();
    // Tracking that has just started may have no position yet. The host is refused for now and can
    // call again later; the dereference further down depends on this check.
    if (!shared.myLocation) {
        reply(false, locationNotAvailableText(), storedFleetId());
        return;
    }
    // The call toggles: a stored 1 asks for 0, while a stored 0, a missing value or one that is no
    // integer asks for 1.
    const int newStatus = defaults().kind(keys::userAvailableStatus) == kit::UserDefaults::Kind::Integer
                                  && defaults().integer(keys::userAvailableStatus) == 1
                              ? 0
                              : 1;
    const QString token = session.getAccessToken();
    if (token.isEmpty()) {
        // Without a session the last argument is a fixed text, not the stored fleet id that the
        // other refusals pass.
        reply(false, kSdkNotInitialized, noDataFoundRunText());
        return;
    }
    const QGeoCoordinate position = shared.myLocation->coordinate;
    // The status travels as text: an agent stored as on duty sends is_available "0", while
    // from_agent_app is a number.
    const QJsonObject parameters{{QStringLiteral("access_token"), token},
                                 {QStringLiteral("is_available"), QString::number(newStatus)},
                                 {QStringLiteral("latitude"), position.latitude()},
                                 {QStringLiteral("longitude"), position.longitude()},
                                 {QStringLiteral("from_agent_app"), 1}};
    // newStatus is captured, so the reply stores the status that was asked for. Toggling again
    // when the reply lands could give another result if the stored value had changed in between.
    NetworkingHelper::shared().sendRequest(
        api::changeFleetStatus, parameters, http::post,
        [this, newStatus, reply](bool success, const QJsonObject &r) { onFleetStatusReply(success, r, newStatus, reply); },
        this);
}

void DrovelInitiate::onFleetStatusReply(bool success, const QJsonObject &reply, int newStatus,
                                        const FleetStatusHandler &answer)
{
    // The order of the checks matters: an expired session is also a reply that was not accepted,
    // and would otherwise be treated as an ordinary refusal.
    const ActionAnswer verdict = ActionAnswer::read(success, reply);
    if (verdict.sessionExpiredEvenRefused()) {
        // The platform no longer knows this session: the host hears so, and the session ends.
        answer(false, verdict.messageOr(invalidAccessTokenText()), storedFleetId());
        endSession();
        return;
    }
    // A refusal leaves the stored status as it was, so the next call asks for the same change
    // again.
    if (!verdict.accepted()) {
        answer(false, replyMessageOr(reply, somethingWrongTryAgainText()), storedFleetId());
        return;
    }
    // The new status is stored before tracking restarts, which reads it.
    defaults().setInteger(keys::userAvailableStatus, newStatus);
    LocationTracker &shared = tracker();
    if (newStatus == 1)
        shared.restartLocationTracking();
    else
        shared.stopLocationTracking();
    // The host hears of success only after the status is stored and tracking has been switched, so
    // its handler can rely on both.
    answer(true, newStatus == 1 ? QStringLiteral("On-Duty") : QStringLiteral("Off-Duty"), storedFleetId());

    // The pop-up is offered the window's current root screen, or null when no window is known.
    kit::Window *window = Singleton::shared().appWindow;
    FleetStatusChange::showPopUpMessage(reply, window ? window->rootViewController() : nullptr);
}

// The session and the connection are checked before anything is sent; after that the answer comes
// from the reply. The host gets one answer on each path.
void DrovelInitiate::changeJobStatus(int status, const QString &reason, const QString &jobID,
                                     JobStatusHandler receivedResponse)
{
    auto answer = once(std::move(receivedResponse));
    auto reply = [answer](bool success, const QString &message) {
        if (answer)
            answer(success, message);
    };
    const QString token = Singleton::shared().getAccessToken();
    if (token.isEmpty()) {
        reply(false, kSdkNotInitialized);
        return;
    }
    const auto [latitude, longitude] = NetworkingHelper::requestLocationText();
    const QJsonObject parameters{{QStringLiteral("access_token"), token},
                                 {QStringLiteral("job_id"), jobID},
                                 {QStringLiteral("job_status"), QString::number(status)},
                                 {QStringLiteral("reason"), reason},
                                 {QStringLiteral("lat"), latitude},
                                 {QStringLiteral("lng"), longitude}};
    // Answers at once when there is no network, without starting a request.
    if (!IJReachability::isConnectedToNetwork()) {
        reply(false, somethingWrongTryAgainText());
        return;
    }
    const Ask ask(this);
    sendJSONRequest(api::changeJobStatus, parameters, http::post, [this, ask, reply, jobID, status](bool success, const QJsonObject &r) {
        // The platform's own reply lands first: a lost session ends before the host hears of it.
        landOnMain(ask, success, r);
        answerOnMain(ask, [this, reply, success, r, jobID, status] {
            const ActionAnswer answer = ActionAnswer::read(success, r);
            // An accepted status is recorded before the host is told, so a handler that looks it
            // up finds the new one. The id is converted to a number here, while the request
            // carried it as text.
            if (answer.accepted())
                keepTakenStatus(jobID.toLongLong(), status);
            // A failed request or a reply without a status gets the general text, so the checks
            // below can count on a status being there.
            if (!success || !answer.status) {
                reply(false, somethingWrongTryAgainText());
                return;
            }
            if (answer.sessionExpired()) {
                reply(false, replyMessageOr(r, invalidAccessTokenText()));
                endSession();
                return;
            }
            // Status 410 is reported to the host as success as well. The message is passed as it
            // came and may be empty, since no fallback is used here.
            if (answer.accepted() || answer.status == 410) {
                reply(true, replyMessage(r));
                return;
            }
            reply(false, replyMessageOr(r, somethingWrongTryAgainText()));
        });
    });
}

// ---- Log-out and the banner ----

void DrovelInitiate::logout()
{
    // There is no host handler here: results show as banners or in the cleared session.
    const QString token = Singleton::shared().getAccessToken();
    // Without a token there is no session to close on the platform, so only the local side is
    // cleaned up.
    if (token.isEmpty()) {
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        // Resetting the flag lets applicationDidBecomeActive() register for the keyboard again
        // after a later log-in.
        m_observingKeyboard = false;
        Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut);
        return;
    }
    NetworkingHelper::shared().sendRequest(
        api::fleetLogout, QJsonObject{{QStringLiteral("access_token"), token}}, http::post,
        [this](bool success, const QJsonObject &reply) {
            const ActionAnswer answer = ActionAnswer::read(success, reply);
            // The local session is cleared only once the platform has accepted. After any other
            // failure the agent stays signed in and can try again.
            if (answer.accepted()) {
                kit::NotificationCenter::defaultCenter().removeObserver(this);
                m_observingKeyboard = false;
                // The agent asked to leave: unsent offline work goes too.
                Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut);
                return;
            }
            if (answer.sessionExpiredEvenRefused()) {
                Singleton::shared().showErrorMessage(answer.messageOr(invalidAccessTokenText()), ERROR_TYPE::error);
                endSession();
                return;
            }
            // A refusal without a message shows nothing, as an empty banner would tell the agent
            // nothing.
            const QString message = replyMessage(reply);
            if (!message.isEmpty())
                Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        },
        Ask(this).showingOverlay());
}

// A session the platform refused (status 101) has ended as the reply landed, keeping unsent offline
// work for the agent: the host only stops listening.
void DrovelInitiate::endSession()
{
    // Both steps belong together. Removing the observer without resetting the flag would stop
    // keyboard handling for good; resetting the flag alone would register it twice.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    m_observingKeyboard = false;
}

void DrovelInitiate::showResponseMessage(const QString &message)
{
    Singleton::shared().showErrorMessage(message, ERROR_TYPE::message);
}

// ---- Life-cycle ----

void DrovelInitiate::applicationWillTerminate()
{
    // Overwrites the "Foreground" that resumeInForeground() stores, so the defaults tell which of
    // the two states came last.
    defaults().setString(keys::applicationMode, QStringLiteral("Terminate"));
    tracker().startSignificantLocationMonitoring();
}

void DrovelInitiate::applicationDidBecomeActive()
{
    // Once per entry object: a second registration would run every keyboard change twice.
    if (!m_observingKeyboard) {
        m_observingKeyboard = true;
        // The callbacks capture this object directly, which is why the destructor, logout() and
        // endSession() remove the observer.
        kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n); },
                               [this](const kit::Notification &) { keyboardWillHide(); });
    }
    // The first activation only binds the tracker and leaves it alone. Later ones go on to the
    // check below.
    if (!locationTracker) {
        locationTracker = &LocationTracker::shared();
        return;
    }
    // Tracking is restarted only when the tracker has no location manager, so returning to the
    // application does not disturb one that exists.
    if (!locationTracker->locationManager)
        locationTracker->restartLocationTracking();
}

void DrovelInitiate::enteringInForeground()
{
    // Cleared even when nobody is signed in. onPendingNotifications() reads the flag to decide
    // whether to post to the host.
    Singleton::shared().fromSDK = false;
    if (!signedIn())
        return;
    // The work is put off to a later turn of the main loop, and this object may be deleted before
    // then. The guarded pointer turns that case into doing nothing.
    QPointer<DrovelInitiate> self(this);
    kit::Dispatch::main([self] {
        if (self)
            self->resumeInForeground();
    });
}

void DrovelInitiate::resumeInForeground()
{
    defaults().setString(keys::applicationMode, QStringLiteral("Foreground"));
    LocationTracker &shared = tracker();
    // Without permission the tracker is not touched, but pending notifications are still fetched.
    if (shared.checkLocationPermission())
        shared.updateTrackingForDutyStatus();
    fetchPendingNotifications();
}

// Does two jobs in turn: it brings the location and refresh flags up to date, then asks for the
// unread notifications. The early returns for the visible screen come after the flags, so these
// are updated even when nothing is fetched.
void DrovelInitiate::fetchPendingNotifications()
{
    Singleton &session = Singleton::shared();
    const auto agent = session.fleetDetails.load();
    // Without agent details neither the flags nor the list are touched.
    if (!agent)
        return;

    switch (kit::BackgroundTasks::refreshStatus()) {
    case kit::BackgroundTasks::RefreshStatus::available: {
        const auto authorization = kit::LocationManager::shared().authorizationStatus();
        using A = kit::LocationManager::Authorization;
        // Only restricted and denied count as location being off. A user who has not been asked
        // yet passes, so changeFleetStatus() is not blocked for that reason.
        if (kit::LocationManager::locationServicesEnabled() && authorization != A::restricted
            && authorization != A::denied) {
            session.isBackgroundRefreshEnabled = true;
            session.isLocationEnabled = true;
        } else {
            session.isLocationEnabled = false;
        }
        break;
    }
    case kit::BackgroundTasks::RefreshStatus::denied:
    case kit::BackgroundTasks::RefreshStatus::restricted:
        session.isBackgroundRefreshEnabled = false;
        break;
    }

    kit::Window *window = session.appWindow;
    // Anything but a navigation controller at the root gives no visible screen, and the fetch is
    // skipped.
    auto *navigation = window ? qobject_cast<kit::NavigationController *>(window->rootViewController()) : nullptr;
    kit::ViewController *visible = navigation ? navigation->visibleViewController() : nullptr;
    if (!visible)
        return;
    // These names are compared with the bare class name from screenName(), so renaming one of the
    // classes means changing its entry here. While such a screen is showing, no notifications are
    // fetched.
    static const QStringList signupScreens{QStringLiteral("SignupViewController"), QStringLiteral("OTPController"),
                                           QStringLiteral("CheckrTNCVC"), QStringLiteral("VerificationStateController"),
                                           QStringLiteral("SignupTemplateController")};
    if (signupScreens.contains(screenName(visible)))
        return;

    NetworkingHelper &net = NetworkingHelper::shared();
    // Emptied before asking, because the reply handler appends; otherwise the earlier entries
    // would stay and appear twice.
    net.notificationArray.clear();
    const PagedList::Asked asked = net.notificationRequests.askAnew();
    const QString token = session.getAccessToken();
    // The fleet id is optional and is dereferenced in the request below, so it must be checked
    // here.
    if (token.isEmpty() || !agent->fleetId)
        return;
    net.sendRequest(api::viewAllPushNotifications,
                    QJsonObject{{QStringLiteral("access_token"), token},
                                {QStringLiteral("fleet_id"), *agent->fleetId},
                                {QStringLiteral("flag"), QStringLiteral("unread")}},
                    http::post,
                    [this](bool success, const QJsonObject &reply) { onPendingNotifications(success, reply); },
                    Ask(this).forList(asked).showingOverlay());
}

// Count, server time and list are each read on their own: a reply that lacks one still delivers
// the others.
void DrovelInitiate::onPendingNotifications(bool success, const QJsonObject &reply)
{
    Singleton &session = Singleton::shared();
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.sessionExpiredEvenRefused()) {
        endSession();
        return;
    }
    // A failed request shows its message if it has one and stores nothing.
    if (!success) {
        const QString message = replyMessage(reply);
        if (!message.isEmpty())
            session.showErrorMessage(message, ERROR_TYPE::error);
        return;
    }
    const auto data = json::object(reply, replyKey::data);
    if (!answer.accepted() || !data)
        return;
    NetworkingHelper &net = NetworkingHelper::shared();
    auto &center = kit::NotificationCenter::defaultCenter();
    // A missing count, or one that is not a whole number, leaves the previous value in place.
    if (const auto count = json::wholeNumber(*data, QStringLiteral("count"))) {
        net.notificationCount = *count;
        if (session.fromSDK)
            center.post(notificationName::pushNotificationCount, {}, this);
    }
    if (const auto serverTime = json::text(*data, QStringLiteral("server_time")))
        net.serverTime = *serverTime;
    // The list sits under the same key as the object around it, so this reads the inner "data" of
    // the outer one.
    const auto list = json::array(*data, replyKey::data);
    if (!list)
        return;
    for (const QJsonValue &entry : *list) {
        // Entries that are not objects are skipped, so one malformed entry does not cost the rest
        // of the list.
        if (entry.isObject())
            net.notificationArray.append(std::make_shared<NotificationDataObject>(entry.toObject()));
    }
    QPointer<DrovelInitiate> self(this);
    // Runs after the list has been filled, so those who react to the notification find it
    // complete. fromSDK is read again inside the block, as it may have changed by then.
    kit::Dispatch::main([self] {
        if (!self)
            return;
        if (Singleton::shared().fromSDK)
            kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification, {}, self.data());
        Singleton::shared().openQueuedPush();
    });
}

// ---- Keyboard ----

void DrovelInitiate::keyboardWillShow(const kit::Notification &notification)
{
    Singleton &session = Singleton::shared();
    // Only the size of the keyboard's end frame is kept, and it is stored even when no banner is
    // showing.
    session.keyboardSize = notification.userInfo.value(kit::Keyboard::frameEndKey).toRectF().size();
    QPointer<ErrorView> banner = session.errorMessageView;
    if (!banner)
        return;
    // The banner may be gone by the time the block runs, so the guarded pointer is checked again
    // inside it.
    kit::animate(0.3, [banner] {
        if (banner)
            ErrorView::slideUpAboveKeyboard(banner);
    });
}

void DrovelInitiate::keyboardWillHide()
{
    Singleton &session = Singleton::shared();
    // Set to zero before the banner is moved, so code that reads the size during the move sees the
    // keyboard as closed.
    session.keyboardSize = QSizeF(0, 0);
    session.moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
