/*
 * Drives the handling of pushes through Singleton, with a kit window and a clock that the tests
 * move by hand. Pushes built from JSON wait in notificationArray; showPushBanner() and
 * openQueuedPush() work from its head, and a push whose banner is showing stays there until the
 * banner goes. handlePushNotification() sorts offers into groups in newTaskListArray, from which
 * the new-task list is filled. Both arrays belong to the shared NetworkingHelper, so queue() and
 * offers() reach the same state as the code under test. Banner changes run through the main queue
 * and are therefore checked after settle().
 */
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "notify/NotificationDataObject.h"
#include "notify/PushBanner.h"
#include "state/FleetInfoDetails.h"
#include "state/NewTasksScreen.h"
#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
using Push = std::shared_ptr<NotificationDataObject>;

Push push(const char *json)
{
    return std::make_shared<NotificationDataObject>(QJsonDocument::fromJson(json).object());
}

// Returns the live list by reference: assigning to queue() replaces what Singleton works through.
QList<Push> &queue()
{
    return NetworkingHelper::shared().notificationArray;
}

QList<QList<TaskPtr>> &offers()
{
    return NetworkingHelper::shared().newTaskListArray;
}

// Carries nothing but an id, so any other value later found on such a task came from a push.
TaskPtr offer(qint64 id)
{
    return std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", id}});
}

// A task without an id shows as -1, so a missing id fails the comparison instead of being passed
// over.
QList<qint64> ids(const QList<TaskPtr> &group)
{
    QList<qint64> list;
    for (const auto &t : group)
        list.append(t->jobId.value_or(-1));
    return list;
}

// The new-task list as the routing finds it: a screen of that class name that records what it is told.
class NewTasksController : public kit::ViewController, public NewTasksScreen {
public:
    static inline int made = 0;
    bool fromPush = false;
    QList<QList<TaskPtr>> groups;
    int expiredRemovals = 0, requests = 0;
    NewTasksController() { ++made; }
    void setFromPush(bool value) override { fromPush = value; }
    // Hands out the member itself, so the groups the routing writes can be read back from the
    // test.
    QList<QList<TaskPtr>> &newTaskListArray() override { return groups; }
    void removeExpiredTasks() override { ++expiredRemovals; }
    void getNewTasksList() override { ++requests; }
};

// Gives the routing what it needs to present: a key window, a navigation stack with one screen,
// and a registered scene for the new-task list. Each test makes its App first, before any push is
// handled.
struct App {
    kit::Window window;
    kit::NavigationController *nav;
    kit::ViewController *home;
    App()
    {
        home = new kit::ViewController;
        nav = new kit::NavigationController(home);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
        kit::Storyboard::registerScene(QStringLiteral("Home"), QStringLiteral("NewTasksController"),
                                       [] { return new NewTasksController; });
        NewTasksController::made = 0;
    }
    // The scene registry outlives the test, so the factory is taken out again and later tests do
    // not find this screen.
    ~App() { kit::Storyboard::unregisterScene(QStringLiteral("Home"), QStringLiteral("NewTasksController")); }
};

// Runs queued main-queue work without moving the clock; timers and slides need a separate
// Clock::advance().
void settle()
{
    kit::Dispatch::drainMain();
}

// Read afresh on each call, because Singleton points to another banner, or to none, as the queue
// moves on.
PushBanner *banner()
{
    return Singleton::shared().pushBanner;
}

QString bannerMessage()
{
    return banner() ? banner()->messageLabel->text() : QString();
}

// Slide in, three seconds, slide out.
void letBannerRun()
{
    // The sum covers a banner's whole life, so one that has just been shown is gone afterwards;
    // the drain then lets its successor appear.
    kit::Clock::advance(PushBanner::slideDuration + PushBanner::showSeconds + PushBanner::slideDuration);
    settle();
}

// Counts back from the kit's clock, not the machine's, so the age is exact however long the test
// takes. The text is in UTC; a local time would shift the age by the zone's offset.
QString sentSecondsAgo(int seconds)
{
    return kit::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"))
        .string(kit::Clock::now().addSecs(-seconds));
}
} // namespace

TEST(PushQueue, TaskPushesShowOneBannerAtATimeInOrder)
{
    App app;
    for (const char *json : {R"({"flag": 2, "message": "first"})", R"({"flag": 3, "message": "second"})",
                             R"({"flag": 6, "message": "third"})"}) {
        queue().append(push(json));
        // Each call passes the head again, as if every push arrived while the first was showing.
        // Three calls must still give a single banner.
        Singleton::shared().showPushBanner(queue().first());
    }
    settle();
    ASSERT_TRUE(banner());
    EXPECT_EQ(bannerMessage(), QStringLiteral("first"));
    const int h = int(constants::pushBannerHeight());
    EXPECT_EQ(kit::View::frame(banner()).top(), -h) << "waits above the screen";
    // The height may exceed h, so the rest position below is worked out from the real frame and
    // not assumed to be 0.
    EXPECT_GE(kit::View::frame(banner()).height(), h);
    EXPECT_EQ(banner()->parentWidget(), app.window.widget());
    kit::Clock::advance(PushBanner::slideDuration);
    // A banner exactly h tall comes to rest at 0; one 10 taller comes to rest at 10.
    EXPECT_EQ(banner()->geometry().top(), -h + kit::View::frame(banner()).height()) << "slid down by its height";
    EXPECT_TRUE(kit::Application::isStatusBarHidden());

    letBannerRun();
    EXPECT_EQ(bannerMessage(), QStringLiteral("second"));
    // The second push is still counted while its banner shows: it and the third make 2.
    EXPECT_EQ(queue().size(), 2);
    // Closing early: the delegate hears once, and a second close changes nothing.
    kit::Clock::advance(PushBanner::slideDuration);
    banner()->closeButton->click();
    banner()->closeAction();
    kit::Clock::advance(PushBanner::slideDuration);
    settle();
    EXPECT_EQ(bannerMessage(), QStringLiteral("third"));
    EXPECT_EQ(queue().size(), 1);
    letBannerRun();
    EXPECT_FALSE(banner());
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(kit::Application::isStatusBarHidden());
}

// Flag 7 carries a duty change and not a task. It is dealt with as the queue reaches it, without
// waiting for a banner to run its course.
TEST(PushQueue, DutyPushLeavesTheQueueAndDoesNotHoldUpTheNext)
{
    App app;
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 1);
    int dutyPosts = 0;
    kit::NotificationCenter::defaultCenter().addObserver(&app.window, QStringLiteral("putOffDuty"),
                                                         [&](const kit::Notification &) { ++dutyPosts; });
    // The duty push stands between two task pushes, so one banner's end has to carry the queue
    // over two entries.
    queue() = {push(R"({"flag": 2, "message": "task"})"), push(R"({"flag": 7, "is_available": 0, "message": "Off"})"),
               push(R"({"flag": 4, "message": "after duty"})")};
    Singleton::shared().showPushBanner(queue().first());
    settle();
    letBannerRun();
    EXPECT_EQ(bannerMessage(), QStringLiteral("after duty")) << "the duty push shows no task banner";
    // Only the push now showing is left; both the finished task and the duty push have been
    // removed.
    EXPECT_EQ(queue().size(), 1);
    EXPECT_EQ(dutyPosts, 0) << "without a profile the duty status stays";
    // The push asked for 0, yet the stored 1 remains because fleetDetails is not set.
    EXPECT_EQ(kit::UserDefaults::standard().integer(keys::userAvailableStatus), 1);

    // With a profile, opening the queue at a duty push applies it and moves on as well.
    Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{});
    // Starts from the opposite value, so the 1 found below can only come from the push.
    kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
    // The banner of the previous part is still set; clearing it lets the queue open as if nothing
    // were showing.
    Singleton::shared().pushBanner = nullptr;
    queue() = {push(R"({"flag": 7, "is_available": 1, "message": "You are on duty"})"),
               push(R"({"flag": 2, "message": "next"})")};
    Singleton::shared().openQueuedPush();
    settle();
    EXPECT_EQ(Singleton::shared().fleetDetails->isAvailable, 1);
    EXPECT_EQ(kit::UserDefaults::standard().integer(keys::userAvailableStatus), 1);
    EXPECT_EQ(dutyPosts, 1);
    // The duty text goes to the error view, which leaves the task banner free for the next push.
    ASSERT_TRUE(Singleton::shared().errorMessageView);
    EXPECT_EQ(Singleton::shared().errorMessageView->errorMessage->text(), QStringLiteral("You are on duty"));
    EXPECT_EQ(queue().size(), 1);
    EXPECT_EQ(bannerMessage(), QStringLiteral("next"));
}

TEST(PushQueue, UnansweredOfferPushesLeaveWithoutABanner)
{
    App app;
    // The offer in the middle has no jobs and accept_button 1. When the first banner ends, the
    // queue goes from 3 entries to 1: the shown task and the offer both leave.
    queue() = {push(R"({"flag": 2, "message": "task"})"), push(R"({"flag": 1, "accept_button": 1, "jobs": []})"),
               push(R"({"flag": 2, "message": "waiting"})")};
    Singleton::shared().showPushBanner(queue().first());
    settle();
    letBannerRun();
    // Taking off the offer does not open the entry behind it: "waiting" stays queued with no
    // banner.
    EXPECT_FALSE(banner());
    ASSERT_EQ(queue().size(), 1) << "the offer push is taken off without a banner";
    EXPECT_EQ(queue().first()->message, QStringLiteral("waiting"));

    // Now the offer is at the head and names a job, so opening the queue takes it off and adds it
    // to the offers.
    queue() = {push(R"({"flag": 1, "accept_button": 1, "job_id": 9, "timer": "60", "jobs": [{"job_id": 9}]})")};
    Singleton::shared().openQueuedPush();
    settle();
    // The list is presented with a delay, so the clock has to move before
    // presentedViewController() is asked.
    kit::Clock::advance(0.3);
    EXPECT_TRUE(queue().isEmpty());
    ASSERT_EQ(offers().size(), 1);
    EXPECT_EQ(ids(offers().first()), QList<qint64>{9});
    auto *list = dynamic_cast<NewTasksController *>(app.nav->presentedViewController());
    ASSERT_TRUE(list) << "the new-task list opens";
    EXPECT_TRUE(list->fromPush);
    // value(0) gives an empty group when there is none, so a missing group fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(ids(list->groups.value(0)), QList<qint64>{9});

    // The same flag with accept_button 2 instead of 1 takes the banner route.
    queue() = {push(R"({"flag": 1, "accept_button": 2, "message": "explicit"})")};
    Singleton::shared().openQueuedPush();
    settle();
    EXPECT_EQ(bannerMessage(), QStringLiteral("explicit")) << "an offer to accept explicitly shows its banner";
}

TEST(PushQueue, OfferTimersCountFromWhenThePushWasSent)
{
    App app;
    auto late = push(R"({"flag": 1, "timer": "60", "jobs": [{"job_id": 1}]})");
    // A 60 second timer on a push sent 70 seconds ago ran out 10 seconds earlier, so there is no
    // offer left to add.
    late->d = sentSecondsAgo(70);
    // The device's count runs on, so vibrations are measured against this starting value.
    const int vibrations = kit::Device::vibrationCount();
    Singleton::shared().handlePushNotification(late, true);
    EXPECT_TRUE(offers().isEmpty()) << "expired: dropped";
    EXPECT_EQ(kit::Device::vibrationCount(), vibrations);

    auto fresh = push(R"({"flag": 1, "timer": "60", "accept_button": 1, "is_taxi": 0, "vertical": 1,
                         "m": "meta", "jobs": [{"job_id": 1}]})");
    // 60 seconds allowed less 20 already gone leaves the 40 expected below.
    fresh->d = sentSecondsAgo(20);
    kit::UserDefaults::standard().setBool(keys::vibration, true);
    Singleton::shared().handlePushNotification(fresh, true);
    ASSERT_EQ(offers().size(), 1);
    // Settings given once on the push, such as vertical and m, are expected on the task built from
    // its jobs entry.
    const TaskPtr task = offers().first().first();
    EXPECT_EQ(task->time_left_in_seconds, 40);
    EXPECT_EQ(task->just_now, 1);
    EXPECT_EQ(task->jobStatus, 0);
    EXPECT_EQ(task->accept_button, 1);
    EXPECT_EQ(task->vertical, 1);
    EXPECT_EQ(task->metaData, QStringLiteral("meta"));
    EXPECT_EQ(kit::Device::vibrationCount(), vibrations + 1);

    auto unsent = push(R"({"flag": 1, "timer": "30", "jobs": [{"job_id": 2}]})");
    // This text does not fit the send-time format, so nothing is taken off and the full 30 seconds
    // remain.
    unsent->d = QStringLiteral("yesterday");
    Singleton::shared().handlePushNotification(unsent, true);
    // Job 2 is read at the front although job 1 is still on offer: a new group goes before the
    // older ones.
    EXPECT_EQ(offers().first().first()->time_left_in_seconds, 30) << "a malformed send time counts as now";
}

// Covers the ways a pushed group can meet the offers already held: a lone match, a partial match,
// no match and no ids at all. The steps share one list, so each depends on the groups left by the
// one before.
TEST(PushQueue, PushedOffersMergeWithoutDroppingUnansweredOnes)
{
    App app;
    // Two groups of different size: job 5 alone, and jobs 10 to 14 together.
    offers() = {{offer(5)}, {offer(10), offer(11), offer(12), offer(13), offer(14)}};

    // One task already on offer alone in its group: replaced in place.
    Singleton::shared().handlePushNotification(push(R"({"flag": 1, "job_id": 5, "jobs": [{"job_id": 5}]})"), true);
    ASSERT_EQ(offers().size(), 2);
    EXPECT_EQ(ids(offers()[0]), QList<qint64>{5});
    // offer() sets only the id, so just_now tells a pushed record from a seeded one.
    EXPECT_EQ(offers()[0][0]->just_now, 1) << "the pushed record took its place";

    // Two tasks with their own ids, the push naming one of them: both keep their ids, the group keeps
    // the offers not in the push.
    Singleton::shared().handlePushNotification(
        push(R"({"flag": 1, "job_id": 11, "jobs": [{"job_id": 11}, {"job_id": 13}]})"), true);
    ASSERT_EQ(offers().size(), 2);
    // The push brings two tasks for a group of five. The group keeps its size and order, with 11
    // still at index 1 and 13 at index 3.
    EXPECT_EQ(ids(offers()[1]), (QList<qint64>{10, 11, 12, 13, 14}));
    EXPECT_EQ(offers()[1][1]->just_now, 1);
    EXPECT_EQ(offers()[1][3]->just_now, 1);

    // Nothing matches: one new group at the front; a task without an id takes the push's.
    Singleton::shared().handlePushNotification(push(R"({"flag": 1, "job_id": 77, "jobs": [{}, {"job_id": 78}]})"), true);
    ASSERT_EQ(offers().size(), 3);
    // The first entry had no id and takes 77 from the push; the second keeps its own 78.
    EXPECT_EQ(ids(offers()[0]), (QList<qint64>{77, 78}));

    // Tasks without any id never stand in for another offer.
    Singleton::shared().handlePushNotification(push(R"({"flag": 1, "jobs": [{}]})"), true);
    ASSERT_EQ(offers().size(), 4);
    // The task without an id forms its own group at the front, which moves the pair 77 and 78 to
    // index 1 with both still in it.
    EXPECT_EQ(offers()[1].size(), 2);
}

TEST(PushQueue, PushesWithoutTasks)
{
    App app;
    // Names are appended as they arrive, so the comparison below checks the order of the posts and
    // not just that each was made.
    QStringList posted;
    for (const char *name : {"pushNotificationCount", "PushNotification", "getAllNotification", "getNewTasks"})
        kit::NotificationCenter::defaultCenter().addObserver(&app.window, QString::fromLatin1(name),
                                                             [&](const kit::Notification &n) { posted.append(n.name); });
    // A filled time makes the change to "0" visible.
    NetworkingHelper::shared().serverTime = QStringLiteral("2026-12-14 08:00:00");
    Singleton::shared().handlePushNotification(push(R"({"flag": 1, "jobs": []})"), false);
    EXPECT_EQ(NetworkingHelper::shared().notificationCount, 1);
    EXPECT_EQ(NetworkingHelper::shared().serverTime, QStringLiteral("0"));
    EXPECT_EQ(posted, (QStringList{"pushNotificationCount", "PushNotification", "getAllNotification", "getNewTasks"}));

    // The push does name job 3, but incomplete_data keeps it from becoming an offer. The list
    // opens without the from-push mark.
    Singleton::shared().handlePushNotification(push(R"({"flag": 1, "incomplete_data": 1, "jobs": [{"job_id": 3}]})"),
                                               true);
    settle();
    kit::Clock::advance(0.3);
    EXPECT_TRUE(offers().isEmpty()) << "incomplete data builds no task";
    auto *list = dynamic_cast<NewTasksController *>(app.nav->presentedViewController());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->fromPush);

    // Starts as the opposite of the first expected answer, so a callback that never ran would fail
    // the check. Both answers are read straight after the call, so the callback has to run inside
    // it.
    bool answer = true;
    Singleton::onNotificationSettings(3, [&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer) << "provisional is not authorised";
    Singleton::onNotificationSettings(2, [&](bool ok) { answer = ok; });
    EXPECT_TRUE(answer);
}

// Tasks share the empty rule of a slot they were not sent: the accept setting a push brings goes to
// its own task only, however the other tasks were made; a rule the task was sent reads it in its
// list as well.
TEST(PushQueue, PushedAcceptSettingStaysWithItsTask)
{
    App app;
    const QJsonObject bare{{"job_id", 3}};
    // Four ways to get a task that was sent no accept rule. Each is a function, so a fresh task
    // can be made both before and after the push.
    const std::pair<const char *, std::function<TaskPtr()>> ways[] = {
        {"read", [&] { return TasksAssignedToDate::initWithJSON(bare); }},
        {"in place", [] { return TasksAssignedToDate::listFromReply(R"({"data": [{"job_id": 3}]})").value(0); }},
        {"archived", [&] { return TasksAssignedToDate::unarchive(TasksAssignedToDate::initWithJSON(bare)->archivedData()); }},
        {"copied", [&] { return TasksAssignedToDate::initWithJSON(bare)->copy(); }},
    };
    for (const auto &[way, make] : ways) {
        SCOPED_TRACE(way);
        offers().clear();
        // This task exists before the push and the one from the second make() comes after it. Both
        // must read 0, or the pushed 2 was written into the rule that tasks share.
        const TaskPtr other = make();
        // Reading a reply or an archive can give no task, and the pointer is used below.
        ASSERT_TRUE(other);
        Singleton::shared().handlePushNotification(push(R"({"flag": 1, "accept_button": 2, "jobs": [{"job_id": 1}]})"),
                                                   true);
        ASSERT_EQ(offers().size(), 1);
        EXPECT_EQ(offers()[0][0]->acceptOptionalField->value, 2);
        EXPECT_EQ(other->acceptOptionalField->value, 0);
        EXPECT_EQ(make()->acceptOptionalField->value, 0) << "made after the push";
    }

    offers().clear();
    // This task brings its own accept rule with value 1, which the push's accept_button of 2 has
    // to override.
    Singleton::shared().handlePushNotification(
        push(R"({"flag": 1, "accept_button": 2, "jobs": [{"job_id": 4, "fields": {"app_optional_fields":
            [{"label": "accept", "value": 1}]}}]})"),
        true);
    ASSERT_EQ(offers().size(), 1);
    const TaskPtr sent = offers()[0][0];
    ASSERT_EQ(sent->appOptionalFieldArray->size(), 1);
    // The entry in the list and the task's accept rule must agree; otherwise the two places could
    // show 1 and 2 for the same setting.
    EXPECT_EQ(sent->appOptionalFieldArray->at(0), sent->acceptOptionalField);
    EXPECT_EQ(sent->acceptOptionalField->value, 2);
    EXPECT_EQ(sent->acceptOptionalField->label, QStringLiteral("accept"));
}
