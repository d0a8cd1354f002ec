// The notification list answered after its screen has gone: the list, the badge count and the
// platform's clock are the session's and are kept; a refused reply keeps nothing.
#include "notify/CallFixture.h"

#include "notify/AllNotificationsController.h"
#include "support/HeldReply.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

struct ListGoneCase {
    const char *name;
    int status;
    bool kept;
};

class NotificationListGone : public test::CallFixture, public testing::WithParamInterface<ListGoneCase> {};

// Runs once for each row of listGoneCases. The request is held until the screen has closed, so the
// answer finds only the session left to take it.
TEST_P(NotificationListGone, KeepsWhatTheSessionOwns)
{
    const ListGoneCase &c = GetParam();
    // Only the SessionEnded row replaces the reply; the Answered row uses the simulator's own
    // route, which lists 8 notifications.
    if (c.status != 200)
        sim.setReply("view_all_push_notifications", sim::SimReply::json({{"status", c.status}, {"message", "Session gone"}}));
    auto &net = NetworkingHelper::shared();
    // The 3 matches neither outcome of a kept reply: an answered list sets the count to 8, so any
    // change from 3 shows that the reply was used.
    net.notificationCount = 3;
    net.serverTime = std::nullopt;
    // A QPointer turns null when the screen is destroyed and does not keep it alive, so the test
    // cannot delay its release.
    QPointer<AllNotificationsController> screen = qobject_cast<AllNotificationsController *>(
        kit::Storyboard("Home").instantiateViewController("AllNotificationsController"));
    ASSERT_TRUE(screen);
    int clears = 0;
    Singleton::setUserSessionClearer([&] { ++clears; });
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "view_all_push_notifications", [&] { root->present(screen, false); },
        [&] {
            screen->backAction();
            settle(1); // the closing slide, which empties the list
        },
        screen.data()));
    sim.answerHeldAsRoutes();
    settle();
    // In the refused case the wait is meant to run out: 1500 ms pass with the count still 3, the
    // result is false, and that equals c.kept.
    EXPECT_EQ(test::waitUntil([&] {
        kit::Dispatch::drainMain();
        return net.notificationCount != 3;
    }, 1500), c.kept);
    settle(1);
    if (c.kept) {
        EXPECT_EQ(net.allNotificationDataArray.size(), 8);
        EXPECT_EQ(net.notificationCount, 8);
        EXPECT_EQ(net.serverTime, "2023-11-14 22:13:20");
    } else {
        EXPECT_TRUE(net.allNotificationDataArray.isEmpty());
        EXPECT_EQ(net.notificationCount, 3);
        EXPECT_FALSE(net.serverTime);
    }
    EXPECT_EQ(clears, c.kept ? 0 : 1) << "a lost session ends whether or not its screen is there";
    EXPECT_TRUE(messages.isEmpty());
    // The clearer holds a reference to the local clears, so it is removed before that variable
    // goes out of scope.
    Singleton::setUserSessionClearer({});
}

const ListGoneCase listGoneCases[] = {
    {"Answered", 200, true},
    {"SessionEnded", 101, false},
};
INSTANTIATE_TEST_SUITE_P(Replies, NotificationListGone, testing::ValuesIn(listGoneCases),
                         [](const testing::TestParamInfo<ListGoneCase> &info) { return std::string(info.param.name); });

} // namespace
