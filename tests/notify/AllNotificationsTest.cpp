/*
 * Checks the notification screen from its row text up to its shared state. The row cases feed
 * parsed JSON straight to the controller's two static line builders, with no screen or network.
 * The fixture tests present the screen, let a simulated platform answer its list request, then
 * read the table background, the table's cells, and the list and count held by the shared
 * NetworkingHelper. Opening the screen starts the load, so a test that needs a special reply sets
 * it first, and then waits for the load before it looks at rows.
 */
#include "notify/CallFixture.h"

#include "notify/AllNotificationsController.h"
#include "notify/NotificationDataObject.h"
#include "util/NotificationNames.h"
#include "widgets/JobListCell.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/LoaderView.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/ImageView.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Malformed JSON gives an empty object here, not an error, so a typo in a literal shows up as
// wrong row text.
NotificationDataObject entry(const char *json)
{
    return NotificationDataObject(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(NotificationRows, TwoLinesByFlagAndJobType)
{
    // The job type picks the fields: type 0 takes the start time and pickup name and address even
    // though a customer is given, type 1 the end time and customer, types 2 and 3 both times. Gaps
    // stay visible: the start time "bad" leaves " - 05:00 PM, 15 Nov", and a name without an
    // address keeps its comma, "Greta, ". An address without a name gets no comma, and job id -1
    // drops the id with its dash. Flag 12 with type 5 has no words, so only blanks precede "-
    // 9006".
    const struct {
        const char *json;
        const char *first;
        const char *second;
    } cases[] = {
        {R"({"flag": 1, "job_id": 9001, "job_type": 0, "start_time": "2023-11-15 09:30:00", "pick_name": "Harbour Bakery",
             "cust_name": "Nina", "start_address": "12 Quay Street", "end_address": "4 Mill Lane"})",
         "09:30 AM, 15 Nov - Pickup  Created - 9001", "Harbour Bakery, 12 Quay Street"},
        {R"({"flag": 2, "job_id": 9002, "job_type": 1, "end_time": "2023-11-15 11:45:00", "cust_name": "Omar Haddad",
             "end_address": "88 Kingsway"})",
         "11:45 AM, 15 Nov - Delivery  Updated - 9002", "Omar Haddad, 88 Kingsway"},
        {R"({"flag": 6, "job_id": 9005, "job_type": 2, "start_time": "2023-11-15 13:00:00", "end_time": "2023-11-15 14:30:00",
             "end_address": "3 Orchard Row"})",
         "01:00 PM, 15 Nov - 02:30 PM, 15 Nov  Updated - 9005", "3 Orchard Row"},
        {R"({"flag": 3, "job_id": 9003, "job_type": 3, "start_time": "bad", "end_time": "2023-11-15 17:00:00", "cust_name": "Greta"})",
         " - 05:00 PM, 15 Nov  Upcoming - 9003", "Greta, "},
        {R"({"flag": 4, "job_id": -1, "job_type": 1, "end_time": "2023-11-15 16:20:00"})",
         "04:20 PM, 15 Nov - Delivery  Deleted", ""},
        {R"({"flag": 12, "job_id": 9006, "job_type": 5, "cust_name": "Depot North", "end_address": "1 Depot Way"})",
         "   - 9006", "Depot North, 1 Depot Way"},
    };
    for (const auto &c : cases) {
        const auto e = entry(c.json);
        EXPECT_EQ(AllNotificationsController::firstLine(e).string(), c.first) << c.json;
        EXPECT_EQ(AllNotificationsController::secondLine(e).string(), c.second) << c.json;
    }

    // The kind stands out in orange between the strong time and job id.
    const AttributedText created = AllNotificationsController::firstLine(entry(cases[0].json));
    // An assertion that stops the test, because the next lines index into the runs.
    ASSERT_EQ(created.runs().size(), 3);
    EXPECT_EQ(created.runs()[1].format.foreground().color(), QColor(252, 131, 68));
    EXPECT_EQ(created.runs()[0].format.foreground().color(), QColor(Qt::black));

    // A duty notice: its time alone, then its message.
    const auto notice = entry(R"({"flag": 7, "job_id": 12, "d": "2023-11-14 18:00:00", "message": "Your shift starts at 9"})");
    // The time comes from "d", and job id 12 must not appear as a run of its own. Only the month
    // is checked below, so the day and hour are left open.
    const AttributedText noticeTime = AllNotificationsController::firstLine(notice);
    EXPECT_EQ(noticeTime.runs().size(), 1);
    EXPECT_TRUE(noticeTime.string().contains(" Nov")) << noticeTime.string().toStdString();
    EXPECT_EQ(AllNotificationsController::secondLine(notice).string(), "Your shift starts at 9");
}

namespace {

class NotificationList : public test::CallFixture {
protected:
    AllNotificationsController *open()
    {
        auto *screen = qobject_cast<AllNotificationsController *>(
            kit::Storyboard("Home").instantiateViewController("AllNotificationsController"));
        EXPECT_NE(screen, nullptr);
        root->present(screen, false);
        return screen;
    }
    // The list request has been answered and its later turn has run.
    bool loaded(int requests = 1)
    {
        // The number is a total since the simulator's requests were last cleared, not a count of
        // new ones: after a first load, the next one waits for 2.
        const bool answered = test::waitUntil(
            [&] { return sim.requests("view_all_push_notifications").size() >= requests; }, 5000);
        // The condition never holds, so this is a plain wait of 150 ms. A recorded request proves
        // only that the platform was asked; the reply still needs time to reach the screen.
        test::waitUntil([] { return false; }, 150);
        settle();
        return answered;
    }
    static QString backgroundText(AllNotificationsController *screen)
    {
        // Reduces the background to one word a test can compare: none means rows are showing, and
        // a view without a label gives "?" so that the comparison fails readably.
        QWidget *background = screen->tableBackgroundView();
        if (!background)
            return "rows";
        // Tested before the labels, so a loader is never reported by text it may contain.
        if (qobject_cast<LoaderView *>(background))
            return "loader";
        const auto labels = background->findChildren<QLabel *>();
        return labels.isEmpty() ? "?" : labels.first()->text();
    }
    void answerList(const QJsonObject &reply) { sim.setReply("view_all_push_notifications", sim::SimReply::json(reply)); }
};

} // namespace

TEST_F(NotificationList, LoadsEveryEntryOnEachAppearance)
{
    auto *screen = open();
    // Read before anything waits, while the reply has yet to be handled.
    EXPECT_EQ(backgroundText(screen), "loader");
    ASSERT_TRUE(loaded());
    const auto sent = sim.requests("view_all_push_notifications").first().parameters;
    EXPECT_EQ(sent.value("flag"), "all");
    EXPECT_EQ(sent.value("fleet_id").toInt(), 4242);

    // A reference, so the check after closing sees the list as it is then.
    const auto &net = NetworkingHelper::shared();
    ASSERT_EQ(net.allNotificationDataArray.size(), 8);
    EXPECT_EQ(net.notificationCount, 8);
    EXPECT_EQ(net.serverTime, "2023-11-14 22:13:20");
    EXPECT_EQ(backgroundText(screen), "rows");
    EXPECT_TRUE(screen->navigation->editButton->isVisible());
    auto *first = qobject_cast<JobListCell *>(screen->notificationTable->cellForRow({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->rightArrow->isVisible());
    EXPECT_TRUE(first->firstLine->text().contains("Created"));
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : test::testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/notification-list.png"));

    // Pulling with rows on screen keeps them there, without the loader.
    screen->refreshControl->pull();
    // Checked straight after the pull, with the second reply still to come.
    EXPECT_EQ(backgroundText(screen), "rows");
    ASSERT_TRUE(loaded(2));
    EXPECT_FALSE(screen->refreshControl->isRefreshing());

    // A push about a new notification reloads too.
    kit::NotificationCenter::defaultCenter().post(notificationName::getAllNotification);
    EXPECT_TRUE(loaded(3));

    // Closing empties the shared list; opening again shows the loader first.
    screen->backAction();
    settle(1);
    EXPECT_TRUE(net.allNotificationDataArray.isEmpty());
    screen = open();
    EXPECT_EQ(backgroundText(screen), "loader");
}

TEST_F(NotificationList, EveryReplyEndsInRowsOrTheEmptyView)
{
    // Each reply must take the loader down, whatever its shape. The third claims a count of 3 but
    // carries an object where the list belongs, so the count alone must not produce rows.
    const QJsonObject emptyList{{"status", 200}, {"data", QJsonObject{{"count", 0}, {"data", QJsonArray()}}}};
    const QJsonObject notAnObject{{"status", 200}, {"data", "nothing"}};
    const QJsonObject notAList{{"status", 200}, {"data", QJsonObject{{"count", 3}, {"data", QJsonObject()}}}};
    const QJsonObject refused{{"status", 201}, {"message", "Not now"}};
    for (const auto &reply : {emptyList, notAnObject, notAList, refused}) {
        answerList(reply);
        // Without this, the request of the previous pass would satisfy loaded() at once, before
        // the new reply arrived.
        sim.clearRequests();
        auto *screen = open();
        ASSERT_TRUE(loaded()) << QJsonDocument(reply).toJson().toStdString();
        EXPECT_EQ(backgroundText(screen), "No notifications for now") << QJsonDocument(reply).toJson().toStdString();
        EXPECT_FALSE(screen->navigation->editButton->isVisible());
        screen->backAction();
        settle(1);
    }
    // Only the refused reply carries this text.
    EXPECT_TRUE(messages.contains("Not now"));
}

TEST_F(NotificationList, ClearAllEmptiesTheListAndTheBadge)
{
    int badgeUpdates = 0;
    const void *poster = nullptr;
    // The observer writes to locals of this test, so it is removed before they go out of scope.
    kit::NotificationCenter::defaultCenter().addObserver(&window, notificationName::pushNotificationCount,
                                                         [&](const kit::Notification &n) {
                                                             ++badgeUpdates;
                                                             poster = n.object;
                                                         });
    auto *screen = open();
    ASSERT_TRUE(loaded());
    screen->editAction();
    auto *sheet = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->actionTitles(), QStringList({"Clear all notification", "Cancel"}));
    ASSERT_TRUE(sheet->triggerAction("Clear all notification"));
    settle(1);
    ASSERT_TRUE(test::waitUntil([&] { return badgeUpdates > 0; }, 5000));
    // Lets any further update arrive first, so that the count of exactly 1 below also rules out a
    // second post.
    settle();
    EXPECT_EQ(sim.requests("clear_notifications").first().parameters.value("job_id"), "");
    EXPECT_TRUE(NetworkingHelper::shared().allNotificationDataArray.isEmpty());
    EXPECT_EQ(NetworkingHelper::shared().notificationCount, 0);
    EXPECT_EQ(badgeUpdates, 1);
    EXPECT_EQ(poster, screen);
    EXPECT_EQ(backgroundText(screen), "No notifications for now");

    // The platform forgot them too.
    screen->HandleRefresh();
    // The second request is the refresh; the empty view must now come from the platform's own
    // answer, not from the list emptied locally.
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(backgroundText(screen), "No notifications for now");
    kit::NotificationCenter::defaultCenter().removeObserver(&window);
}

// The list and the badge are the session's: a clear the platform took after the screen had gone
// still empties them, and the overlay comes down.
TEST_F(NotificationList, AClearTakenAfterTheScreenHasGoneStillEmptiesTheListAndTheBadge)
{
    int badgeUpdates = 0;
    kit::NotificationCenter::defaultCenter().addObserver(&window, notificationName::pushNotificationCount,
                                                         [&](const kit::Notification &) { ++badgeUpdates; });
    // Becomes null once the screen is destroyed, where a raw pointer would dangle.
    QPointer<AllNotificationsController> screen(open());
    ASSERT_TRUE(loaded());
    ASSERT_FALSE(NetworkingHelper::shared().allNotificationDataArray.isEmpty());
    // A known count above zero, so that the 0 at the end proves the late reply reset it.
    NetworkingHelper::shared().notificationCount = 3;
    // The first action sends the clear and the second dismisses the screen while the reply is held
    // back, so the answer released below finds no screen.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "clear_notifications", [&] { screen->clearNotification(0); }, [&] { root->dismiss(false); }, screen));
    sim.answerHeldAsRoutes();
    // Main-queue work is drained on each poll, so a handler queued there can run and post the
    // update.
    EXPECT_TRUE(test::waitUntil([&] {
        kit::Dispatch::drainMain();
        return badgeUpdates > 0;
    }, 5000));
    settle(1);
    EXPECT_TRUE(NetworkingHelper::shared().allNotificationDataArray.isEmpty());
    EXPECT_EQ(NetworkingHelper::shared().notificationCount, 0);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    kit::NotificationCenter::defaultCenter().removeObserver(&window);
}

TEST_F(NotificationList, AnEndedSessionAlertsAndSignsOut)
{
    int clears = 0;
    // Replaces the session clearer with a counter, which shows when and how often a sign-out is
    // asked for.
    Singleton::setUserSessionClearer([&] { ++clears; });
    answerList({{"status", 101}, {"message", "Session gone"}});
    auto *screen = open();
    ASSERT_TRUE(loaded());
    auto *alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Session gone");
    EXPECT_EQ(backgroundText(screen), "No notifications for now");
    // Counted before OK is pressed: a clear made only by the button would leave 0 here.
    EXPECT_EQ(clears, 1) << "the session ends as the reply lands; the alert only tells the agent";
    ASSERT_TRUE(alert->triggerAction("OK"));
    settle(1);
    // Pressing OK may clear again or not; both are accepted.
    EXPECT_GE(clears, 1);
    // The counter lambda refers to a local, so it must not stay installed after the test returns.
    Singleton::setUserSessionClearer({});
}
