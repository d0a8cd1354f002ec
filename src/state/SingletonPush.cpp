// The push-banner queue, the pushes that offer new tasks and the routing to the new-task list.
#include "state/Singleton.h"

#include "model/AppOptionalFields.h"
#include "model/TasksAssignedToDate.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"
#include "state/FleetInfoDetails.h"
#include "state/NewTasksScreen.h"
#include "util/JsonRead.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/AlertController.h"
#include "kit/Clock.h"
#include "kit/DateFormatter.h"
#include "kit/Device.h"
#include "kit/Dispatch.h"
#include "kit/Nib.h"
#include "kit/NotificationCenter.h"
#include "kit/Storyboard.h"
#include "kit/UserDefaults.h"
#include "kit/View.h"
#include "kit/ViewController.h"

namespace drovel {
namespace {
// Tells a banner that is still current from one already replaced. Only the current one may advance
// the queue; otherwise a late callback from an old banner would remove a push that has not been
// dealt with.
class BannerDismisser : public PushBannerDelegate {
public:
    void pushBannerDidHide(PushBanner *banner) override
    {
        auto &self = Singleton::shared();
        if (banner != self.pushBanner) {
            // A banner that is no longer the one on screen only takes itself away.
            banner->setParent(nullptr);
            // The call comes from the banner itself, so it is deleted later from the event loop
            // and not while its own method is still running.
            banner->deleteLater();
            return;
        }
        self.dismissQueuedPush();
    }
};
// One instance serves every banner: it holds no state, and being static it outlives the raw
// delegate pointer each banner keeps.
BannerDismisser g_bannerDismisser;

void vibrateIfWanted()
{
    if (kit::UserDefaults::standard().boolValue(keys::vibration))
        kit::Device::vibrate();
}

// A task's own job id; ids the platform never gives (absent or not positive) match nothing.
std::optional<qint64> offerId(const TasksAssignedToDate &task)
{
    if (task.jobId && *task.jobId > 0)
        return task.jobId;
    return std::nullopt;
}

// The check for an existing banner sits inside the main-queue block. Two calls in quick succession
// therefore run one after the other, and the second sees the banner set by the first and gives up.
// The captured pointer keeps the notification alive until then.
void showBanner(const std::shared_ptr<NotificationDataObject> &notification, bool chat)
{
    kit::Dispatch::main([notification, chat] {
        auto &self = Singleton::shared();
        if (self.pushBanner || !notification)
            return;
        auto *banner = kit::Nib::loadFirst<PushBanner>(QStringLiteral("PushBanner"));
        if (!banner)
            return;
        self.pushBanner = banner;
        banner->delegate = &g_bannerDismisser;
        const int h = int(constants::pushBannerHeight());
        // The banner starts directly above the top edge: with a height of 80 its y is -80 and its
        // lower edge lies at 0.
        kit::View::setFrame(banner, QRect(0, -h, int(constants::screenBounds().width()), h));
        if (kit::Window *key = kit::Window::keyWindow())
            key->addSubview(banner);
        if (chat)
            banner->configureWithChatNotification(*notification);
        else
            banner->configureWithNotification(*notification);
    });
}

// Without a profile nothing is stored, posted or shown. A status other than 1, an absent one
// included, is taken as 0.
void applyDutyPush(const NotificationDataObject &push)
{
    const qint64 status = push.isAvailable.value_or(0) == 1 ? 1 : 0;
    auto &self = Singleton::shared();
    if (!self.fleetDetails)
        return;
    // The profile and the stored setting change before the notification is posted, so its
    // observers already read the new status.
    self.fleetDetails->isAvailable = status;
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, status);
    kit::NotificationCenter::defaultCenter().post(QStringLiteral("putOffDuty"));
    const QString message = push.message.value_or(QString());
    if (!message.isEmpty())
        self.showErrorMessage(message, ERROR_TYPE::message);
}

// Shows what the head of the queue asks for. A duty push is applied and leaves the queue at once, so
// it neither shows as a task banner nor holds up the pushes behind it.
void showHead(bool opening)
{
    // This is a reference to the live queue, so removals here are seen by everyone who uses it.
    // The head is copied as a shared pointer and stays valid after it leaves the queue.
    auto &queue = NetworkingHelper::shared().notificationArray;
    while (!queue.isEmpty()) {
        const std::shared_ptr<NotificationDataObject> head = queue.first();
        if (!head) {
            queue.removeFirst();
            continue;
        }
        if (!head->flag)
            return;
        switch (*head->flag) {
        case 1:
            // Only a value of 2 gives a banner. An absent value reads as -1 and takes the other
            // branch.
            if (head->accept_button.value_or(-1) == 2) {
                Singleton::shared().showPushBanner(head);
            } else {
                // The push is handed on only when the agent opens the queue; after a dismissal it
                // just leaves the queue. Either way the loop ends, so one call deals with at most
                // one such push.
                if (opening)
                    Singleton::shared().handlePushNotification(head, false);
                // Removal is by value and not by position, because handling the push posts
                // notifications whose observers may have changed the queue.
                queue.removeOne(head);
            }
            return;
        case 2:
        case 3:
        case 4:
        case 6:
            Singleton::shared().showPushBanner(head);
            return;
        case 7:
            // The push leaves the queue before it is applied, so code reached through the
            // notification or the message cannot apply it a second time.
            queue.removeOne(head);
            applyDutyPush(*head);
            continue;
        default:
            return;
        }
    }
}
} // namespace

void Singleton::showPushBanner(const std::shared_ptr<NotificationDataObject> &notification)
{
    showBanner(notification, false);
}

void Singleton::showChatPushBanner(const std::shared_ptr<NotificationDataObject> &notification)
{
    showBanner(notification, true);
}

// Takes the banner away, drops the head of the queue and shows the next push. The order matters:
// pushBanner must be null before the next banner is requested, since showBanner refuses while one
// is set.
void Singleton::dismissQueuedPush()
{
    if (PushBanner *banner = pushBanner) {
        banner->setParent(nullptr);
        banner->deleteLater();
        pushBanner = nullptr;
    }
    auto &queue = NetworkingHelper::shared().notificationArray;
    if (!queue.isEmpty())
        queue.removeFirst();
    showHead(false);
}

void Singleton::openQueuedPush()
{
    showHead(true);
}

void Singleton::onNotificationSettings(int authorizationStatus, const std::function<void(bool)> &completion)
{
    if (completion)
        completion(authorizationStatus == 2);
}

// Takes one of three paths. Incomplete data only opens the new-task list, a push without jobs
// raises the count and notifies observers, and a push with jobs merges them into the shared
// offers. With quiet set, the merge happens but no screen opens.
void Singleton::handlePushNotification(const std::shared_ptr<NotificationDataObject> &push, bool quiet)
{
    if (!push)
        return;
    auto &net = NetworkingHelper::shared();
    if (push->incomplete_data.value_or(0) == 1) {
        vibrateIfWanted();
        showNewTasksOnMainQueue(false);
        return;
    }
    const QList<QJsonObject> jobs = push->jobs.value_or(QList<QJsonObject>());
    if (jobs.isEmpty()) {
        if (net.syncView)
            return;
        ++net.notificationCount;
        auto &center = kit::NotificationCenter::defaultCenter();
        for (const char *name : {"pushNotificationCount", "PushNotification", "getAllNotification", "getNewTasks"})
            center.post(QString::fromLatin1(name), {}, this);
        return;
    }

    const std::optional<qint64> timer = json::parseWholeNumber(push->timer.value_or(QString()));
    qint64 elapsed = 0;
    // A timer that is absent, unreadable or below 1 means the offer does not expire here, and
    // elapsed stays 0.
    if (timer && *timer >= 1) {
        const auto sent = kit::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("en_US_POSIX"),
                                             QStringLiteral("UTC"))
                              .date(push->d.value_or(QString()));
        // An unreadable send time also leaves elapsed at 0, so the full timer remains. With a
        // timer of 60, a push sent 45 seconds ago has 15 left, and one sent 60 seconds ago is
        // dropped before the vibration.
        if (sent)
            elapsed = sent->secsTo(kit::Clock::now());
        if (*timer - elapsed <= 0)
            return;
    }
    vibrateIfWanted();

    QList<TaskPtr> waiting;
    for (const QJsonObject &json : jobs) {
        auto task = std::make_shared<TasksAssignedToDate>(json);
        task->accept_button = push->accept_button;
        task->just_now = 1;
        task->time_left_in_seconds = timer.value_or(0) - elapsed;
        if (task->acceptOptionalField)
            task->acceptOptionalField->value = push->accept_button;
        task->jobStatus = 0;
        // The push's job id stands in only for a task that brought none of its own.
        if (!offerId(*task))
            task->jobId = push->job_id;
        task->vertical = push->isTaxi;
        if (!task->metaData)
            task->metaData = push->m;
        // For these two types the times and the address come from the push and replace what the
        // job brought; the customer name only fills an empty name.
        if (task->jobType == 2 || task->jobType == 3) {
            task->jobPickupDatetime = push->start_time;
            task->jobDeliveryDatetime = push->end_time;
            task->jobAddress = push->end_address;
            if (task->name.isEmpty())
                task->name = push->cust_name.value_or(QString());
        }
        waiting.append(task);
    }

    // A pushed task that is already on offer takes its place in every group that holds it; the other
    // offers of those groups stay, since the agent has not answered them.
    for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
        const auto id = offerId(*waiting[i]);
        // Two absent ids compare equal, so without this check a task lacking an id would replace
        // an unrelated offer that lacks one too.
        if (!id)
            continue;
        bool matched = false;
        for (auto &group : net.newTaskListArray)
            for (auto &offer : group)
                if (offer && offerId(*offer) == id) {
                    offer = waiting[i];
                    matched = true;
                    // This leaves only the current group; the search goes on in the remaining
                    // groups.
                    break;
                }
        // The loop runs from the last task to the first, so a removal shifts only entries already
        // visited.
        if (matched)
            waiting.removeAt(i);
    }
    // The unmatched tasks become one group at the front, the group whose creation time
    // presentNewTasksScreen sets when the list is already visible.
    if (!waiting.isEmpty())
        net.newTaskListArray.prepend(waiting);
    if (!quiet)
        showNewTasksOnMainQueue(true);
}

void Singleton::showNewTasksOnMainQueue(bool fromPush)
{
    kit::Dispatch::main([fromPush] {
        kit::Window *key = kit::Window::keyWindow();
        kit::ViewController *top = key ? key->topViewController() : nullptr;
        if (auto *alert = qobject_cast<kit::AlertController *>(top)) {
            // The list is presented from the completion of the dismissal, so it does not have to
            // open on top of an alert that is going away.
            alert->dismiss(true, [fromPush] { shared().presentNewTasksScreen(fromPush); });
            return;
        }
        shared().presentNewTasksScreen(fromPush);
    });
}

// Opens the list, or refreshes it in place if it is already visible. When location or background
// refresh is off, the warning replaces it and the offers stay in the shared list.
void Singleton::presentNewTasksScreen(bool fromPush)
{
    if (!isLocationEnabled || !isBackgroundRefreshEnabled) {
        showLocationWarningAlert();
        return;
    }
    kit::ViewController *visible = nullptr;
    if (appWindow) {
        if (auto *nav = qobject_cast<kit::NavigationController *>(appWindow->rootViewController()))
            visible = nav->visibleViewController();
        else
            visible = appWindow->topViewController();
    }
    if (!visible)
        return;
    auto &net = NetworkingHelper::shared();
    // Screens come from the storyboard under their class name; the class name itself is the fallback.
    const QString listName = QStringLiteral("NewTasksController");
    // The namespace is cut off before comparing: "drovel::NewTasksController" splits into parts
    // whose last is the list's name.
    const bool showsList = visible->storyboardIdentifier() == listName
                           || QString::fromLatin1(visible->metaObject()->className()).split(QStringLiteral("::")).last() == listName;
    if (!showsList) {
        kit::ViewController *list = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(listName);
        auto *screen = dynamic_cast<NewTasksScreen *>(list);
        // The cast also gives null when the storyboard returned nothing; deleting a null pointer
        // is harmless.
        if (!screen) {
            delete list;
            return;
        }
        // The origin and the offers are handed over before the screen is presented, so it has them
        // when it appears.
        screen->setFromPush(fromPush);
        screen->newTaskListArray().append(net.newTaskListArray);
        visible->present(list, true);
        return;
    }
    auto *screen = dynamic_cast<NewTasksScreen *>(visible);
    if (!screen)
        return;
    ActivityIndicator::show();
    auto &groups = screen->newTaskListArray();
    groups.clear();
    // The check for an empty list must come before first(), which needs at least one group.
    if (!net.newTaskListArray.isEmpty())
        for (const TaskPtr &task : net.newTaskListArray.first())
            if (task)
                task->jobCreationTime = kit::Clock::now();
    groups.append(net.newTaskListArray);
    // Offers from a push are already in the shared list and only need the expired ones removed;
    // any other refresh asks the server and needs a connection.
    if (fromPush)
        screen->removeExpiredTasks();
    else if (IJReachability::isConnectedToNetwork())
        screen->getNewTasksList();
    else
        showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
    ActivityIndicator::hide();
}

} // namespace drovel
