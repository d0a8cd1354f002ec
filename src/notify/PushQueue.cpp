/*
 * Decides what becomes of the pushes waiting in NetworkingHelper's notificationArray. open() and
 * dismiss() both lead to showHead, which looks at the first push and raises a banner, applies a
 * duty change or lets handle() take in the offered tasks. A push shown from the queue stays at its
 * head until the banner has hidden; the delegate then calls dismiss(), which drops it and turns to
 * the next. Singleton::pushBanner marks the one banner slot as taken. The Singleton methods at the
 * end only forward here.
 */
#include "notify/PushQueue.h"

#include "model/AppOptionalFields.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/PushFlags.h"
#include "util/Texts.h"
#include "widgets/ScreenRouting.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

namespace drovel {
namespace {
class BannerDismisser : public PushBannerDelegate {
public:
    void pushBannerDidHide(PushBanner *banner) override
    {
        auto &self = Singleton::shared();
        if (banner != self.pushBanner) {
            // A banner that is no longer the one on screen only takes itself away.
            banner->setParent(nullptr);
            // Deletion is deferred because this runs inside the banner's own hide callback.
            banner->deleteLater();
            return;
        }
        PushQueue::dismiss();
    }
};
// Banners keep a plain pointer to this object, so it has static lifetime; it holds no state and
// can serve one banner after another.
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

} // namespace

void PushQueue::showBanner(const std::shared_ptr<NotificationDataObject> &notification, bool chat)
{
    // The slot is tested when the closure runs on the main thread: of two pushes sent at once from
    // other threads, the second finds pushBanner set and shows nothing. The captured pointer keeps
    // the push alive until then.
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
        kit::View::setFrame(banner, QRect(0, -h, int(constants::screenBounds().width()), h));
        if (kit::Window *key = kit::Window::keyWindow())
            key->addSubview(banner);
        if (chat)
            banner->configureWithChatNotification(*notification);
        else
            banner->configureWithNotification(*notification);
    });
}

namespace {
void applyDutyPush(const NotificationDataObject &push)
{
    const qint64 status = push.isAvailable.value_or(0) == 1 ? 1 : 0;
    auto &self = Singleton::shared();
    if (!self.fleetDetails)
        return;
    // The record and the stored setting change before the post, so observers that read either see
    // the new status.
    self.changeFleetDetails([status](FleetInfoDetails &record) { record.isAvailable = status; });
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, status);
    kit::NotificationCenter::defaultCenter().post(notificationName::putOffDuty);
    const QString message = push.message.value_or(QString());
    if (!message.isEmpty())
        self.showErrorMessage(message, ERROR_TYPE::message);
}

// Shows what the head of the queue asks for. A duty push is applied and leaves the queue at once, so
// it neither shows as a task banner nor holds up the pushes behind it.
void showHead(bool opening)
{
    auto &queue = NetworkingHelper::shared().notificationArray;
    while (!queue.isEmpty()) {
        // A copy of the pointer, since the entry may leave the queue while the push is still in
        // use.
        const std::shared_ptr<NotificationDataObject> head = queue.first();
        if (!head) {
            queue.removeFirst();
            continue;
        }
        if (!head->flag)
            return;
        switch (*head->flag) {
        case pushFlag::newTask:
            if (head->accept_button.value_or(-1) == pushFlag::announcedOffer) {
                PushQueue::showBanner(head, false);
            } else {
                if (opening)
                    PushQueue::handle(head, false);
                queue.removeOne(head);
            }
            return;
        case pushFlag::taskUpdated:
        case pushFlag::taskUpcoming:
        case pushFlag::taskDeleted:
        case pushFlag::taskUpdatedToo:
            PushQueue::showBanner(head, false);
            return;
        case pushFlag::dutyStatus:
            // Removed before it is applied, so that an observer of the post that comes back to the
            // queue does not find it again.
            queue.removeOne(head);
            applyDutyPush(*head);
            continue;
        default:
            return;
        }
    }
}
} // namespace

void PushQueue::dismiss()
{
    auto &self = Singleton::shared();
    if (PushBanner *banner = self.pushBanner) {
        banner->setParent(nullptr);
        banner->deleteLater();
        // Has to be null before showHead runs, as showBanner does nothing while a banner is set.
        self.pushBanner = nullptr;
    }
    auto &queue = NetworkingHelper::shared().notificationArray;
    if (!queue.isEmpty())
        queue.removeFirst();
    // With A on screen and a duty push B and a task update C behind it, A has been dropped, B is
    // applied and C gets the banner.
    showHead(false);
}

void PushQueue::open()
{
    showHead(true);
}

void PushQueue::handle(const std::shared_ptr<NotificationDataObject> &push, bool quiet)
{
    if (!push)
        return;
    auto &net = NetworkingHelper::shared();
    net.serverTime = QStringLiteral("0");
    if (push->incomplete_data.value_or(0) == 1) {
        vibrateIfWanted();
        ScreenRouting::showNewTasksOnMainQueue(false);
        return;
    }
    const QList<QJsonObject> jobs = push->jobs.value_or(QList<QJsonObject>());
    // A push without tasks only raises the count and tells the observers; the count goes up first
    // so that they read the new one. While syncView is set not even that happens.
    if (jobs.isEmpty()) {
        if (net.syncView)
            return;
        ++net.notificationCount;
        auto &center = kit::NotificationCenter::defaultCenter();
        for (const QString &name : {notificationName::pushNotificationCount, notificationName::pushNotification,
                                    notificationName::getAllNotification, notificationName::getNewTasks})
            center.post(name, {}, &Singleton::shared());
        return;
    }

    // A timer that is absent, not a whole number or below 1 sets no limit, and elapsed stays 0.
    const std::optional<qint64> timer = json::parseWholeNumber(push->timer.value_or(QString()));
    qint64 elapsed = 0;
    if (timer && *timer >= 1) {
        // Read as UTC in a fixed locale, so the device's settings do not shift it. With a timer of
        // 60, a push sent 45 seconds ago leaves 15; one sent 60 seconds ago leaves 0 and is
        // dropped before the phone vibrates. An unreadable time counts as just sent.
        const auto sent = kit::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("en_US_POSIX"),
                                             QStringLiteral("UTC"))
                              .date(push->d.value_or(QString()));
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
            task->setRuleValue(&TasksAssignedToDate::acceptOptionalField, push->accept_button);
        task->jobStatus = 0;
        // The push's job id stands in only for a task that brought none of its own.
        if (!offerId(*task))
            task->jobId = push->job_id;
        task->vertical = push->isTaxi;
        if (!task->metaData)
            task->metaData = push->m;
        if (task->jobType == 2 || task->jobType == 3) {
            // For these two types the push's times and address replace the task's own, while its
            // customer name only fills an empty one.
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
        // Walking backwards keeps the indexes still to come valid after removeAt. Two absent ids
        // would compare equal as optionals, so a task without one is skipped and stays in the list
        // as new.
        const auto id = offerId(*waiting[i]);
        if (!id)
            continue;
        bool matched = false;
        for (auto &group : net.newTaskListArray)
            for (auto &offer : group)
                if (offer && offerId(*offer) == id) {
                    offer = waiting[i];
                    matched = true;
                    // Leaves this group only; the groups after it are searched too.
                    break;
                }
        if (matched)
            waiting.removeAt(i);
    }
    // What matched nothing becomes one new group at the front: if a push brings tasks 5 and 7 and
    // 7 is already on offer, 7 is replaced where it stands and 5 forms the group.
    if (!waiting.isEmpty())
        net.newTaskListArray.prepend(waiting);
    if (!quiet)
        ScreenRouting::showNewTasksOnMainQueue(true);
}

// The state object's names for these operations.
void Singleton::showPushBanner(const std::shared_ptr<NotificationDataObject> &notification)
{
    PushQueue::showBanner(notification, false);
}

void Singleton::showChatPushBanner(const std::shared_ptr<NotificationDataObject> &notification)
{
    PushQueue::showBanner(notification, true);
}

void Singleton::dismissQueuedPush()
{
    PushQueue::dismiss();
}

void Singleton::handlePushNotification(const std::shared_ptr<NotificationDataObject> &push, bool quiet)
{
    PushQueue::handle(push, quiet);
}

} // namespace drovel
