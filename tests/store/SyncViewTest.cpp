// The full-window sync banner as the API client shows it.
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/SyncView.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <gtest/gtest.h>
#include <thread>

using namespace drovel;

TEST(SyncView, CoversTheWindowAndKeepsItsProgressWhenShownAgain)
{
    kit::Window window;
    // The window lives on this test's stack, so the shared pointer to it is cleared again at the
    // end.
    Singleton::shared().appWindow = &window;
    auto &net = NetworkingHelper::shared();
    net.showSyncView();
    auto *banner = qobject_cast<SyncView *>(net.syncView.data());
    ASSERT_TRUE(banner);
    kit::Dispatch::drainMain();
    EXPECT_EQ(banner->parentWidget(), window.widget());
    EXPECT_EQ(banner->titleLabel->text(), "Data syncing in progress");
    EXPECT_EQ(banner->subtitleLabel->text(), "It may take few minutes");
    kit::Clock::advance(0.3);
    // The banner is fully opaque once 0.3 seconds have passed on the test's clock.
    EXPECT_DOUBLE_EQ(kit::View::alpha(banner), 1);

    // Progress may come from the pass's worker; it is applied on the main thread.
    std::thread([banner] { banner->updateProgress(1.0 / 3); }).join();
    kit::Dispatch::drainMain();
    kit::Clock::advance(1.0);
    // The bar counts in whole steps, so a third is an integer division: 100 steps would give 33.
    EXPECT_EQ(banner->progressView->value(), SyncView::steps / 3);

    // Showing it while it is already up must reuse the same view, not start again from 0.
    net.showSyncView();
    EXPECT_EQ(net.syncView.data(), banner);
    EXPECT_EQ(banner->progressView->value(), SyncView::steps / 3);

    net.hideSyncView();
    // The view goes only after this delay, once the main queue has run.
    kit::Clock::advance(0.5);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(net.syncView.isNull());
    Singleton::shared().appWindow = nullptr;
}
