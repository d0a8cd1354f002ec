/*
 * Checks the home screen through its own members in two states: with its view loaded as the root
 * of a window, and freshly constructed with no view. The first test looks at who parents the map
 * and the floating controls and whether their frames lie on the screen. The second compares the
 * starting values with figures worked out from the screen size and the top inset.
 */
#include "home/HomeBaseController.h"

#include "state/Constants.h"

#include "kit/core/Device.h"
#include "kit/map/MapView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {

// The scene as the other parts of the home screen find it once its view has loaded.
TEST(HomeShellScene, TheViewHoldsTheMapAndTheFloatingControls)
{
    kit::Window window;
    auto *home = new HomeBaseController;
    window.setRootViewController(home);
    QWidget *view = home->view();

    // The lines below dereference the map, so a missing one has to end the test here.
    ASSERT_TRUE(home->googleMapView);
    EXPECT_EQ(home->googleMapView->parentWidget(), view);
    EXPECT_EQ(kit::View::frame(home->googleMapView), view->rect()) << "the map fills the screen";
    // The casts give the braced list a single element type, which the loop over it needs.
    for (QWidget *control : {static_cast<QWidget *>(home->nextTaskButton), static_cast<QWidget *>(home->previousTaskButton),
                             static_cast<QWidget *>(home->newButton), static_cast<QWidget *>(home->currentLocationButton),
                             home->menuButtonView.data(), home->bottomView.data()}) {
        ASSERT_TRUE(control);
        EXPECT_TRUE(view->rect().contains(kit::View::frame(control))) << "on screen: " << control->metaObject()->className();
    }
    EXPECT_EQ(home->bottomMenuButton->parentWidget(), home->menuButtonView.data());
    EXPECT_EQ(kit::View::frame(home->bottomView).bottom(), view->rect().bottom()) << "over the home indicator";
    EXPECT_EQ(kit::View::frame(home->currentLocationButton).left(), 23);
}

TEST(HomeShellScene, DefaultsFollowTheScreen)
{
    const QRectF screen = constants::screenBounds();
    const double w = screen.width();
    const double h = screen.height();
    HomeBaseController home;
    EXPECT_DOUBLE_EQ(home.menuViewOrigin, h);
    EXPECT_DOUBLE_EQ(home.maxTranslatingPointToMinimize, 0.4 * w);
    // On a screen of 375 by 812 this is 375 * (812 - 188) / 375 = 624.
    EXPECT_DOUBLE_EQ(home.minimizeOrigin, w * (h - w * 188 / 375) / 375);
    EXPECT_DOUBLE_EQ(home.navigationHeight, constants::safeAreaTopInset() + 70);
    EXPECT_DOUBLE_EQ(home.maxHideLimit, 40);
    EXPECT_EQ(home.mapIndex, 0);
    EXPECT_FALSE(home.fromHistoryView);
    EXPECT_TRUE(home.isItFirstTimeForNewTaskButton);
    EXPECT_TRUE(home.forFirstTime);
    EXPECT_FALSE(home.navigation);
    EXPECT_FALSE(home.warningView);
    EXPECT_FALSE(home.switchButtonView);
    // Reading the values must not load the view, because loading replaces some of them, such as
    // the 40 of maxHideLimit.
    EXPECT_FALSE(home.isViewLoaded());
}

} // namespace
