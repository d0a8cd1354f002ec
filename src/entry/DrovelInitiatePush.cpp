// The push intake of the host interface: a payload the host forwards becomes a record, an echo, a
// banner and the notifications the screens listen for; a tapped action becomes a status change.
#include "entry/DrovelInitiate.h"

#include "location/LiveLocationPayloads.h"
#include "location/LocationTracker.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "notify/ChatPushHooks.h"
#include "notify/NotificationDataObject.h"
#include "state/AvailableTasksScreen.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/TakenStatus.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/PushFlags.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

namespace drovel {
namespace {

using Record = std::shared_ptr<NotificationDataObject>;

// One spelling of the key for both uses: isChatKitPush reads it, and notificationDataToKeep keeps
// it.
const QString kIsAnnouncementPush = QStringLiteral("is_announcement_push");

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// An empty token counts as signed out, the same as one that was never stored.
bool signedIn()
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

// A chat push to keep for the chat kit: "is_announcement_push" is a whole number other than 1.
bool isChatKitPush(const QJsonObject &payload)
{
    // A payload without the key is not a chat-kit push: a missing value gives false, 1 gives
    // false, 0 or 2 gives true.
    const auto announcement = json::wholeNumber(payload, kIsAnnouncementPush);
    return announcement && *announcement != 1;
}

void vibrateWhenAsked()
{
    // The kind is checked before the value, so a setting that is absent or stored as another type
    // means no vibration.
    if (defaults().kind(keys::vibration) == kit::UserDefaults::Kind::Boolean && defaults().boolValue(keys::vibration))
        kit::Device::vibrate();
}

void post(const QString &name, const void *object)
{
    kit::NotificationCenter::defaultCenter().post(name, {}, object);
}

// The record reads a missing job id as -1.
bool hasJobId(const NotificationDataObject &record)
{
    // The test is for a positive id, which rules out the absent value, the -1 of a missing id, and
    // 0.
    return record.job_id && *record.job_id > 0;
}

// The status a notification's action button answers with; absent for a plain tap or an unknown action.
std::optional<int> statusForAction(const QString &action)
{
    // The comparison is exact and case-sensitive, so "accept" would fall through to no status.
    // Three button titles share the accepted status, while "OK" has one of its own.
    if (action == QLatin1String("Accept") || action == QLatin1String("Acknowledge") || action == QLatin1String("Open"))
        return int(JOB_STATUS::accepted);
    if (action == QLatin1String("Decline"))
        return int(JOB_STATUS::declined);
    if (action == QLatin1String("OK"))
        return int(JOB_STATUS::okAcceptStatus);
    return std::nullopt;
}

// Drops the offered group that holds the task, so the offer list no longer shows it.
void removeOfferedTask(qint64 jobId)
{
    // Taken by reference, because the removal has to change the shared list and not a copy.
    auto &groups = NetworkingHelper::shared().newTaskListArray;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        for (const auto &task : groups.at(i)) {
            // The whole group goes, not just the task: with groups [[11], [12, 13]] and job 13,
            // [[11]] is left. The return must follow at once, since removeAt destroys the group
            // the inner loop is walking.
            if (task && task->jobId == jobId) {
                groups.removeAt(i);
                return;
            }
        }
    }
}

} // namespace

// Works as an allow list: a key that is not named here is dropped, so a new payload field stays
// out until it is added. A payload with "flag", "job_id", "message" and an "aps" holding "alert"
// and "content-available" is cut down to "flag", "job_id" and "aps" with "content-available"
// alone.
QJsonObject DrovelInitiate::notificationDataToKeep(const QJsonObject &payload)
{
    // Enough to tell which push arrived and how it was routed; task details, names and messages
    // stay out of the settings file and of the mail that quotes it.
    static const QStringList kept{QStringLiteral("flag"), QStringLiteral("job_id"), QStringLiteral("accept_button"),
                                  kIsAnnouncementPush, QStringLiteral("battery_usage"), QStringLiteral("from_drovel")};
    QJsonObject keep;
    for (const QString &key : kept) {
        if (payload.contains(key))
            keep.insert(key, payload.value(key));
    }
    // A missing "aps" turns into an empty object here, so the value is undefined and no "aps" is
    // written at all.
    const QJsonValue silent = payload.value(QStringLiteral("aps")).toObject().value(QStringLiteral("content-available"));
    if (!silent.isUndefined())
        keep.insert(QStringLiteral("aps"), QJsonObject{{QStringLiteral("content-available"), silent}});
    return keep;
}

// Does the bookkeeping at once and leaves the routing to a later turn of the main queue. The
// session marks, the stored summary and the echo are therefore done for every payload taken while
// signed in, including those routeRemotePush goes on to drop.
void DrovelInitiate::didReceivedRemoteNotificationData(const QJsonObject &userInfo)
{
    if (!signedIn())
        return;
    Singleton &session = Singleton::shared();
    session.fromPush = true;
    if (isChatKitPush(userInfo))
        session.pushDataOfMurmo = userInfo.toVariantMap();
    defaults().setDictionary(keys::notificationData, notificationDataToKeep(userInfo).toVariantMap());
    sendPushEcho(userInfo);
    // The queued block may run after this object is gone, so it holds a guarded pointer and its
    // own copy of the payload.
    QPointer<DrovelInitiate> self(this);
    kit::Dispatch::main([self, userInfo] {
        if (self)
            self->routeRemotePush(userInfo);
    });
}

// Chooses by two questions: is it a chat push, and is the application in front. Chat pushes are
// dealt with completely in the first block and do not reach the flag dispatch, whatever flag they
// carry.
void DrovelInitiate::routeRemotePush(const QJsonObject &payload)
{
    const auto state = kit::Application::applicationState();
    const ChatPushHooks &chat = ChatPushHooks::installed();
    if (chat.isChatPush && chat.isChatPush(payload)) {
        // Without an acceptsPush hook a chat push counts as refused, so a host has to install both
        // hooks to see any chat banner.
        if (!chat.acceptsPush || !chat.acceptsPush(payload))
            return;
        if (state == kit::Application::State::background) {
            // In the background there is no banner; the payload goes straight to the chat hook,
            // and only when isChatKitPush holds.
            if (isChatKitPush(payload) && chat.handlePush)
                chat.handlePush(payload);
            return;
        }
        if (state == kit::Application::State::active) {
            auto &queue = NetworkingHelper::shared().notificationArray;
            // Chat pushes replace the queue instead of joining it. Clearing first makes the new
            // record the first one, which is the one the banner is given.
            queue.clear();
            auto record = std::make_shared<NotificationDataObject>(payload);
            record->completeFromChatAlert();
            queue.append(record);
            Singleton::shared().showChatPushBanner(queue.first());
        }
        return;
    }

    if (state == kit::Application::State::active) {
        dispatchPushByFlag(payload);
        return;
    }
    // Not in front: only what cannot wait for the agent.
    const auto flag = json::wholeNumber(payload, QStringLiteral("flag"));
    // These steps need an "aps" object; the sign-up check further down does not. An absent flag
    // compares unequal to every value, so it needs no test of its own.
    if (const auto aps = json::object(payload, QStringLiteral("aps"))) {
        if (flag == pushFlag::videoCallEnded)
            post(notificationName::endVideoCall, nullptr);
        if (json::wholeNumber(*aps, QStringLiteral("content-available")) == 1) {
            LocationTracker &shared = tracker();
            // The payload's mode is stored before the setting is read back, so a push without one
            // falls back on the stored mode. With 1 stored, a push carrying 3 stores 3 and
            // restarts tracking; a push without a mode keeps 1 and uploads the saved locations.
            if (const auto mode = json::numberOrTextKept(payload, QStringLiteral("battery_usage")))
                defaults().setInteger(keys::batteryUsage, *mode);
            const qint64 mode = defaults().integer(keys::batteryUsage);
            if (mode >= 0 && mode <= 2)
                shared.uploadSavedLocations();
            else
                shared.restartLocationTracking();
        }
    }
    // A sign-up decision is dispatched in full even when the application is not in front; other
    // flags get that far only in the active state.
    if (flag == pushFlag::signupVerification)
        dispatchPushByFlag(payload);
}

// Turns the flag into session changes, stored settings and notifications. A flag that is not
// listed is still shown to the agent, through the default branch.
void DrovelInitiate::dispatchPushByFlag(const QJsonObject &payload)
{
    // The record reads a missing flag as -1; a payload without one is not dispatched at all.
    if (!json::numberOrTextKept(payload, QStringLiteral("flag")))
        return;
    const auto record = std::make_shared<NotificationDataObject>(payload);
    if (!record->flag)
        return;
    Singleton &session = Singleton::shared();
    NetworkingHelper &net = NetworkingHelper::shared();
    switch (*record->flag) {
    // An announced offer is queued like any task push. Other new tasks go to the session's own
    // handler, with false because the push arrived by itself; backgroundNotificationTapped passes
    // true for the same flag.
    case pushFlag::newTask:
        if (record->accept_button == pushFlag::announcedOffer)
            handleTaskPush(record, false);
        else
            session.handlePushNotification(record, false);
        return;
    case pushFlag::taskUpdated:
    case pushFlag::taskUpcoming:
    case pushFlag::taskDeleted:
    case pushFlag::taskUpdatedToo:
    case pushFlag::taskChanged:
        session.isFromUpdatePush = true;
        // The task has changed, so its id is taken out of the arrived list; removeAll also copes
        // with an id that is listed twice or not at all.
        if (hasJobId(*record))
            session.arrayForArrived.removeAll(int(*record->job_id));
        handleTaskPush(record, false);
        return;
    case pushFlag::dutyStatus: {
        // Anything but 1 counts as unavailable: a missing value and 2 both give 0.
        const qint64 available = record->isAvailable == 1 ? 1 : 0;
        if (session.fleetDetails) {
            // A changed copy replaces the shared details instead of an edit in place, so whoever
            // still holds the old object does not see it change underneath. The stored setting is
            // written in the same step to keep the two equal.
            auto changed = std::make_shared<FleetInfoDetails>(*session.fleetDetails);
            changed->isAvailable = available;
            session.fleetDetails = changed;
            defaults().setInteger(keys::userAvailableStatus, available);
        }
        if (record->message)
            session.showErrorMessage(*record->message, ERROR_TYPE::message);
        post(notificationName::putOffDuty, nullptr);
        return;
    }
    case pushFlag::fetchNewTasks:
        // Both notifications are meant for a session started through the host interface; otherwise
        // this push has no effect.
        if (session.fromSDK) {
            post(notificationName::pushNotification, this);
            post(notificationName::getNewTasks, this);
        }
        return;
    case pushFlag::uploadSavedLocations: {
        // Outside modes 0 to 2 nothing happens here, unlike the silent push in routeRemotePush,
        // which restarts tracking in that case.
        const qint64 mode = defaults().integer(keys::batteryUsage);
        if (mode >= 0 && mode <= 2)
            tracker().uploadSavedLocations();
        return;
    }
    case pushFlag::textMessage:
        if (record->message)
            session.showErrorMessage(*record->message, ERROR_TYPE::error);
        return;
    // A push without a mode clears the stored one instead of leaving the old value in force.
    // Either way the setting is settled before tracking restarts.
    case pushFlag::trackingMode:
        if (json::numberOrTextKept(payload, QStringLiteral("battery_usage")) && record->battery_usage)
            defaults().setInteger(keys::batteryUsage, *record->battery_usage);
        else
            defaults().remove(keys::batteryUsage);
        tracker().restartLocationTracking();
        return;
    case pushFlag::signupVerification: {
        // A sign-up decision can come before any fleet details are known, so the copy then starts
        // from an empty object. Only the registration status and the administrator's message are
        // taken from the push.
        auto changed = session.fleetDetails ? std::make_shared<FleetInfoDetails>(*session.fleetDetails)
                                            : std::make_shared<FleetInfoDetails>(QJsonObject());
        changed->registrationStatus = record->registrationStatus;
        changed->admin_action_message = record->admin_action_message;
        session.fleetDetails = changed;
        vibrateWhenAsked();
        net.serverTime = QStringLiteral("0");
        record->d = Auxillary::currentUTCDateTimeString();
        // The record joins the end of the queue while the banner is given the front one, so an
        // older record that is still waiting is shown first.
        net.notificationArray.append(record);
        session.lastNotificationFlagType = int(pushFlag::signupVerification);
        session.showPushBanner(net.notificationArray.first());
        post(notificationName::signupVerificationPushReceived, this);
        return;
    }
    case pushFlag::availableTasksChanged:
        vibrateWhenAsked();
        session.showPushBanner(record);
        // An empty list with false makes every open offer screen fetch its list again; the
        // withdrawn case below passes the ids so that the screens can drop them without a fetch.
        reloadAvailableTaskScreens({}, false);
        return;
    case pushFlag::availableTasksWithdrawn:
        reloadAvailableTaskScreens(record->jobIds, true);
        return;
    // With the application in front these flags need no action. The ended video call is announced
    // from routeRemotePush or from a tap instead.
    case pushFlag::backgroundOnly:
    case pushFlag::backgroundOnlyToo:
    case pushFlag::videoCallEnded:
    case pushFlag::videoCallEndedToo:
        return;
    default:
        handleTaskPush(record, true);
        return;
    }
}

// A task push queues the record for the banner and tells the screens; any other push only
// raises the unread count.
void DrovelInitiate::handleTaskPush(const Record &record, bool otherPush)
{
    // Both kinds of push are queued and get a banner. otherPush holds back just the two
    // notifications that tell the screens about tasks.
    vibrateWhenAsked();
    NetworkingHelper &net = NetworkingHelper::shared();
    Singleton &session = Singleton::shared();
    net.serverTime = QStringLiteral("0");
    record->d = Auxillary::currentUTCDateTimeString();
    net.notificationArray.append(record);
    // A push without a usable job id leaves the id of the previous one in place.
    if (hasJobId(*record))
        net.notificationJobId = *record->job_id;
    session.lastNotificationFlagType = int(record->flag.value_or(0));
    // The count and the notifications are skipped while a sync view is set, but the record is
    // already queued and the banner below still follows.
    if (session.fromSDK && !net.syncView) {
        ++net.notificationCount;
        post(notificationName::pushNotificationCount, this);
        if (!otherPush) {
            post(notificationName::pushNotification, this);
            post(notificationName::getAllNotification, this);
        }
    }
    // With A and B already waiting, a new record C goes to the end and the banner is given A.
    if (!net.notificationArray.isEmpty())
        session.showPushBanner(net.notificationArray.first());
}

void DrovelInitiate::reloadAvailableTaskScreens(const QList<qint64> &takenJobIds, bool removeTaken)
{
    const auto windows = kit::Window::windows();
    // The cast gives null when the root is some other kind of controller, and then there is no
    // stack to search.
    auto *navigation =
        windows.isEmpty() ? nullptr : qobject_cast<kit::NavigationController *>(windows.first()->rootViewController());
    if (!navigation)
        return;
    for (kit::ViewController *controller : navigation->viewControllers()) {
        auto *screen = dynamic_cast<AvailableTasksScreen *>(controller);
        if (!screen)
            continue;
        // Removal needs both the request and at least one id. A withdrawal push with an empty id
        // list therefore falls back to a full reload.
        if (removeTaken && !takenJobIds.isEmpty())
            screen->removeTaskFromList(takenJobIds);
        else
            screen->getFreelancerJobs(false);
    }
}

// Runs in a fixed order: the start-up scene if asked for, then chat, then what the flag alone
// requires, then the button's answer. Each early return ends the later stages, so a chat push does
// not send a task status.
void DrovelInitiate::backgroundNotificationTapped(const QString &actionIdentifier, const QJsonObject &payload)
{
    const auto record = std::make_shared<NotificationDataObject>(payload);
    // Only a token that was never stored stops quietly; an empty one is told below.
    if (!SessionSecrets::hasAccessToken())
        return;
    if (record->from_drovel == QLatin1String("1"))
        restartStartupScene();

    Singleton &session = Singleton::shared();
    const ChatPushHooks &chat = ChatPushHooks::installed();
    if (chat.isChatPush && chat.isChatPush(payload)) {
        // Fleet details are the sign that the session is loaded. With them the chat hook gets the
        // payload now, and the kept one is cleared so that it is not handed over a second time.
        if (session.fleetDetails) {
            session.pushDataOfMurmo.clear();
            if (chat.handlePush)
                chat.handlePush(payload);
        } else {
            // The home screen hands it over when it is next shown.
            session.pushDataOfMurmo = payload.toVariantMap();
            session.fromPush = true;
        }
        return;
    }

    if (record->flag == pushFlag::newTask)
        session.handlePushNotification(record, true);
    else if (record->flag == pushFlag::videoCallEnded || record->flag == pushFlag::videoCallEndedToo)
        post(notificationName::endVideoCall, nullptr);

    // The token and network checks come before the action is looked at, so even a plain tap can
    // show one of these messages.
    if (session.getAccessToken().isEmpty()) {
        session.showErrorMessage(invalidAccessTokenText(), ERROR_TYPE::error);
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        session.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    // A plain tap ends here; only a known button goes on to change the task.
    const auto status = statusForAction(actionIdentifier);
    if (!status)
        return;
    // The answer is about the task this notification offered, wherever it sits among the offers.
    if (!hasJobId(*record))
        return;
    // The offer leaves the local list before the request is sent, so the screen does not wait for
    // the platform.
    removeOfferedTask(*record->job_id);
    sendNotificationActionStatus(*record->job_id, *status);
}

void DrovelInitiate::sendNotificationActionStatus(qint64 jobId, int status)
{
    const auto [latitude, longitude] = NetworkingHelper::requestLocationText();
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("job_id"), jobId},
                                 {QStringLiteral("job_status"), status},
                                 {QStringLiteral("reason"), QString()},
                                 {QStringLiteral("lat"), latitude},
                                 {QStringLiteral("lng"), longitude}};
    NetworkingHelper::shared().sendRequest(
        api::changeJobStatus, parameters, http::post,
        [this, jobId, status](bool success, const QJsonObject &reply) {
            // The order of the checks matters: an expired session is looked for first, even in a
            // refused reply, because it ends the session and makes the rest pointless. Then an
            // accepted answer is kept locally under the job id, and whatever is left can only show
            // the platform's message.
            const ActionAnswer answer = ActionAnswer::read(success, reply);
            if (answer.sessionExpiredEvenRefused()) {
                endSession();
                return;
            }
            if (answer.accepted()) {
                keepTakenStatus(jobId, status);
                return;
            }
            // A reply without a message, or with an empty one, shows nothing.
            if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
                Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        },
        Ask(this).showingOverlay());
}

void DrovelInitiate::murmoManagePromotion(const QJsonObject &userInfo)
{
    const ChatPushHooks &chat = ChatPushHooks::installed();
    if (chat.handlePromotion)
        chat.handlePromotion(userInfo);
}

} // namespace drovel
