/*
 * Drives the home screen's controls: back, the slide control, filter, calendar and the closing of
 * the top warning. The tests call the action on the home directly, let settle() run the clock past
 * the animation, and then read the window's root, the presented screen or a view's position. They
 * rely on the fixture's start state, above all on the side menu being open and the analytics log
 * empty. The history copy is told apart by flags on the controller and in the shared state.
 */
#include "HomeMenuTest.h"

#include "lists/FilterViewController.h"
#include "state/Constants.h"
#include "widgets/TopWarningView.h"
#include "widgets/navigationBar.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>

using namespace drovel;
using namespace drovel::test;

namespace {

class HomeControls : public HomeMenuFixture {};

// The back button leaves the agent's screens for the host's own; on the history copy it only
// goes back to the home screen.
TEST_F(HomeControls, BackReturnsTheWindowToTheHostOrTheHistoryToTheHome)
{
    auto *host = new kit::ViewController;
    Singleton::shared().parentAppWindow = host;
    Singleton::shared().fromSDK = true;

    auto *history = new HomeBaseController;
    history->fromHistoryView = true;
    Singleton::shared().fromHistoryView = true;
    stack->pushViewController(history, false);
    // Pops just the history copy: the shared history flag falls, while the host flag and the
    // window's root stay as they were.
    history->backAction();
    settle(1);
    EXPECT_EQ(top(), home.data());
    EXPECT_FALSE(Singleton::shared().fromHistoryView);
    EXPECT_TRUE(Singleton::shared().fromSDK);
    EXPECT_EQ(window.rootViewController(), stack);

    home->backAction();
    settle(1);
    EXPECT_EQ(window.rootViewController(), host);
    EXPECT_FALSE(Singleton::shared().fromSDK);
    // Objects released with deleteLater() go only when this event is delivered. `home` is a
    // QPointer, so it reads null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(home) << "the agent's screens go with the stack the host's screen replaced";
}

TEST_F(HomeControls, TheSlideControlClosesAnOpenMenuAndLeavesTheSheet)
{
    kit::View::setTranslation(home->runningJobsView, {0, 300});
    // With the menu open the control closes it and does not toggle the sheet, hence the offset set
    // beforehand.
    home->toggleListSheet();
    settle(0.1);
    EXPECT_FALSE(home->menuView);
    EXPECT_EQ(kit::View::translation(home->runningJobsView), QPointF(0, 0)) << "the menu's closing puts the sheet back";

    home->directionButton = new QPushButton(home->view());
    // The menu is gone by now, so this second call acts on the sheet itself.
    kit::View::setTranslation(home->runningJobsView, {0, 300});
    home->toggleListSheet();
    EXPECT_EQ(kit::View::alpha(home->directionButton), 0) << "a lowered sheet rises without the direction button";
}

TEST_F(HomeControls, FilterAndCalendarNeedLocationAndKnowTheHistoryCopy)
{
    record("calendarViewController");
    // With this flag off, filterAction() ends in a warning instead of the filter.
    Singleton::shared().isBackgroundRefreshEnabled = false;
    home->filterAction();
    settle(0.5);
    EXPECT_TRUE(qobject_cast<kit::AlertController *>(window.topViewController())) << "the location warning";
    EXPECT_FALSE(qobject_cast<FilterViewController *>(presented()));
    window.topViewController()->dismiss(false);
    settle(0.5);
    Singleton::shared().isBackgroundRefreshEnabled = true;

    for (bool history : {false, true}) {
        SCOPED_TRACE(history ? "history" : "home");
        home->fromHistoryView = history;
        home->filterAction();
        settle(0.5);
        auto *filter = qobject_cast<FilterViewController *>(presented());
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->fromHistoryView, history);
        // Each screen is closed before the next is asked for, so presented() cannot return the
        // earlier one.
        dismissPresented();
        settle(0.5);

        home->gotoCalendar();
        settle(0.5);
        ASSERT_TRUE(presented());
        EXPECT_EQ(presented()->storyboardIdentifier(), "calendarViewController");
        // Read as a Qt property, so the recording screen needs no member for it.
        EXPECT_EQ(presented()->property("screenType").toInt(), int(history ? ScreenType::fromHistory : ScreenType::fromHome));
        dismissPresented();
        settle(0.5);
    }
    QStringList events;
    for (const kit::LoggedEvent &e : kit::Analytics::events())
        events << e.name;
    // Two, although filterAction() ran three times: the call stopped by the location warning is
    // not logged.
    EXPECT_EQ(events.count("task_list_filter_icon"), 2);
    EXPECT_EQ(events.count("task_list_calendar_icon"), 2);
}

TEST_F(HomeControls, ClosingTheWarningPutsTheBarAtTheTop)
{
    home->navigation = new navigationBar(home->view());
    home->warningView = new TopWarningView(home->view());
    home->navigation->setGeometry(0, 40, 375, 70);
    home->navigationYPos = 40;
    home->hideTopWarning();
    // The stored position changes at once; the bar's geometry is read after its animation.
    EXPECT_EQ(home->navigationYPos, 0);
    settle(0.6);
    EXPECT_EQ(home->navigation->y(), 0);
    EXPECT_EQ(home->navigation->height(), int(constants::navigationBarHeight()));
    // The sheet starts 10 below the bar.
    EXPECT_EQ(kit::View::frame(home->runningJobsView).top(), int(constants::navigationBarHeight() + 10));
    ASSERT_TRUE(home->warningView) << "kept for another time";
    EXPECT_TRUE(home->warningView->isHidden());
}

} // namespace
