/*
 * Checks the shared NetworkingHelper's sync banner, JSON text functions and activity indicator,
 * and the reachability query. The SyncBanner fixture installs callbacks that count loads and
 * queued pushes and record the views and texts shown, so no real banner is needed. Delays elapse
 * when a test advances the manual clock, and work posted to the main thread runs when it is
 * drained.
 */
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSize>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

class SyncBanner : public testing::Test {
protected:
    void SetUp() override
    {
        NetworkingHelper::Services services;
        services.loadSyncView = [this] {
            ++loads;
            // The widget has no parent, so whoever receives it must release it; a test below
            // checks that this happens.
            return new QWidget;
        };
        services.showSyncing = [this](QWidget *view, const QString &title, const QString &subtitle) {
            shown << view;
            texts << title + " / " + subtitle;
        };
        services.openQueuedPush = [this] { ++pushes; };
        NetworkingHelper::setServices(services);
    }
    // The callbacks capture this fixture, so they have to go before it is destroyed.
    void TearDown() override { NetworkingHelper::setServices({}); }

    int loads = 0;
    int pushes = 0;
    QList<QWidget *> shown;
    QStringList texts;
};

} // namespace

TEST_F(SyncBanner, IsLoadedOnceAndShownAgainWithTheTexts)
{
    auto &helper = NetworkingHelper::shared();
    helper.showSyncView();
    helper.showSyncView();
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(helper.syncView.data(), shown[0]);
    EXPECT_EQ(texts.value(0), "Data syncing in progress / It may take few minutes");
}

TEST_F(SyncBanner, GoesHalfASecondAfterHidingEvenIfShownMeanwhile)
{
    auto &helper = NetworkingHelper::shared();
    // Two pushes are queued, yet hiding the banner may open only one.
    helper.notificationArray = {nullptr, nullptr};
    helper.showSyncView();
    // A QPointer becomes null when its widget is destroyed, so it tells real deletion apart from
    // the helper merely clearing syncView.
    QPointer<QWidget> view = helper.syncView;
    helper.hideSyncView();
    kit::Clock::advance(0.3);
    // Showing the banner at 0.3 s neither cancels nor restarts the delay: it still goes at 0.3 +
    // 0.2 = 0.5 s, not at 0.8 s.
    helper.showSyncView();
    EXPECT_EQ(loads, 1) << "the same banner is shown again";
    EXPECT_FALSE(helper.syncView.isNull());
    kit::Clock::advance(0.2);
    EXPECT_TRUE(helper.syncView.isNull());
    EXPECT_EQ(pushes, 1) << "the first queued push is presented once";
    kit::Dispatch::drainMain();
    EXPECT_TRUE(view.isNull()) << "the banner is released";
}

TEST_F(SyncBanner, HidingWithoutABannerDoesNothing)
{
    // A push is waiting, so a count of zero proves that hiding without a banner does not open it.
    NetworkingHelper::shared().notificationArray = {nullptr};
    NetworkingHelper::shared().hideSyncView();
    kit::Clock::advance(1);
    EXPECT_EQ(pushes, 0);

    NetworkingHelper::setServices({});
    NetworkingHelper::shared().showSyncView();
    EXPECT_TRUE(NetworkingHelper::shared().syncView.isNull()) << "without a banner view the sync goes on unseen";
}

TEST(NetworkingHelperJson, WritesPrettyJsonOrNothing)
{
    // A key without a value is kept and written as null, not left out.
    const auto optional = NetworkingHelper::jsonStringFromOptionalDictionary({{"a", std::nullopt}, {"b", 1}});
    ASSERT_TRUE(optional);
    EXPECT_TRUE(optional->contains('\n')) << "pretty-printed";
    EXPECT_EQ(QJsonDocument::fromJson(optional->toUtf8()).object(), (QJsonObject{{"a", QJsonValue::Null}, {"b", 1}}));

    const auto texts = NetworkingHelper::jsonStringFromStringDictionary({{"child_label", "x"}, {"item_label", "y"}});
    ASSERT_TRUE(texts);
    EXPECT_EQ(QJsonDocument::fromJson(texts->toUtf8()).object(), (QJsonObject{{"child_label", "x"}, {"item_label", "y"}}));

    const QVariantMap nested{{"list", QVariantList{1, "two", QVariantMap{{"ok", true}}}}};
    EXPECT_TRUE(NetworkingHelper::jsonStringFromDictionary(nested));
    // QSize has no JSON form and JSON has no NaN. Either one makes the whole result empty, even
    // when it sits inside a nested list.
    EXPECT_FALSE(NetworkingHelper::jsonStringFromDictionary({{"size", QSize(1, 2)}}));
    EXPECT_FALSE(NetworkingHelper::jsonStringFromDictionary({{"list", QVariantList{qQNaN()}}}));
}

TEST(NetworkingHelperState, StartsEmptyAndTheIndicatorFollowsItsSwitch)
{
    auto &helper = NetworkingHelper::shared();
    EXPECT_FALSE(helper.currentDate);
    EXPECT_EQ(helper.notificationCount, 0);
    EXPECT_EQ(helper.notificationJobId, -1);
    EXPECT_TRUE(helper.syncView.isNull());
    EXPECT_FALSE(helper.isNetworkActivityIndicatorVisible());
    setNetworkActivityIndicator(true);
    EXPECT_TRUE(helper.isNetworkActivityIndicatorVisible());
    setNetworkActivityIndicator(false);
    EXPECT_FALSE(helper.isNetworkActivityIndicatorVisible());
}

TEST(Reachability, FollowsTheNetworkSwitch)
{
    EXPECT_TRUE(IJReachability::isConnectedToNetwork());
    kit::Reachability::shared().force(false);
    EXPECT_FALSE(IJReachability::isConnectedToNetwork());
    const auto address = IJReachability::getIPAddress();
    // The address depends on the machine running the test, so none at all is accepted, but an
    // empty string is not.
    if (address) {
        EXPECT_FALSE(address->isEmpty());
    }
}
