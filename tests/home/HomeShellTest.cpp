/*
 * Takes the home screen through its life: loading, appearing, being covered and being replaced.
 * The fixture offers two ways to make a screen: loaded() only loads the view, while shown() puts
 * it at the root of a navigation stack so that it also appears, and the set of registered
 * observers depends on that difference. Screens read process-wide singletons and stored defaults,
 * so the tests set those before making one. Results arrive through the main queue and the kit's
 * clock, which the tests run by hand before they check anything.
 */
#include "HomeFixture.h"

#include "entry/TutorialController.h"
#include "home/HomeBaseController.h"
#include "home/SwitchButtonView.h"
#include "net/NetworkingHelper.h"
#include "notify/ChatPushHooks.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/SignInAfterLogout.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/ScreenRouting.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/JobListTable.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include "kit/ui/VisualEffectView.h"

namespace drovel::test {
namespace {

// Observed once the screen has appeared. Covering the screen does not drop the whole group:
// jobResponse goes, autoArrival stays.
const QStringList kAppearanceNames{notificationName::jobResponse,        notificationName::autoArrival,
                                   notificationName::filterData,         notificationName::pickupDeliveryTask,
                                   notificationName::putOffDuty,         notificationName::pushNotificationCount,
                                   notificationName::pushOfMurmoCountUpdate};
// Observed as soon as the view has loaded, even if the screen has not been shown, provided that an
// app version is stored.
const QStringList kViewLoadNames{notificationName::pushNotification, notificationName::viewTravelSummary,
                                 notificationName::updateHomeDataOnArrived, notificationName::acceptToStart};

// The count is for the whole default centre and not for one screen, so a second live home screen
// adds to it.
int observers(const QString &name)
{
    return kit::NotificationCenter::defaultCenter().observerCount(name);
}

// Drains twice because work on the main queue may ask the device about notifications, and the
// answer can queue more work that the first drain no longer sees.
void settle()
{
    kit::Dispatch::drainMain();
    kit::Device::waitForNotificationCenter();
    kit::Dispatch::drainMain();
}

} // namespace

// A signed-in agent whose home screens load in a window of their own, against the stand-in.
class HomeShell : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        core.reset(); // the screens below make their own
        // Without a stored version the load stops at the relogin alert, and without the permission
        // a warning strip moves the bar. Tests about those cases undo these two lines before they
        // make a screen.
        kit::UserDefaults::standard().setString(keys::appVersion, QStringLiteral("1.0"));
        kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Authorized);
        // A plain controller holds the root place until shown() puts a navigation stack there. A
        // home from loaded() does not become the root.
        window.setRootViewController(new kit::ViewController);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
    }

    void TearDown() override
    {
        // The flag lives in the process-wide singleton. Left raised, it would make a later test's
        // screen for today count as the inactive one.
        Singleton::shared().fromHistoryView = false;
        HomeFixture::TearDown();
    }

    // A home screen whose view has loaded, not shown.
    HomeBaseController *loaded(bool history = false)
    {
        auto *home = new HomeBaseController(&window);
        // Has to be set before view() loads the screen, since the load depends on it: a history
        // copy gets another title and skips the permission check.
        home->fromHistoryView = history;
        home->view();
        settle();
        return home;
    }

    // A home screen at the root of a navigation stack in the window, shown.
    HomeBaseController *shown()
    {
        auto *home = new HomeBaseController;
        // The day's offers would open their pop-up over the screen on the first load.
        home->isItFirstTimeForNewTaskButton = false;
        // Kept in the fixture because tests push a covering screen onto the stack, or look there
        // for what was presented.
        stack = new kit::NavigationController(home);
        window.setRootViewController(stack);
        settle();
        return home;
    }

    // Changes a copy of the agent's record and then swaps the shared pointer, so whoever holds the
    // old record sees no change in it. The current record is dereferenced, so an agent must be
    // signed in. An empty value means that no duty state is known.
    void setDuty(std::optional<qint64> available)
    {
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->isAvailable = available;
        Singleton::shared().fleetDetails = agent;
    }

    kit::Window window;
    // Null until shown() has run; loaded() does not set it.
    kit::NavigationController *stack = nullptr;
};

TEST_F(HomeShell, WithoutAStoredVersionOnlyTheReloginAlertShows)
{
    kit::UserDefaults::standard().remove(keys::appVersion);
    // On a normal load this would bring the warning strip, so its absence below shows that the
    // load stopped before the permission check.
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Denied);
    HomeBaseController *home = loaded();

    kit::AlertController *alert = kit::AlertController::presentedAlert(&window);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), newVersionUpdatedText());
    EXPECT_FALSE(home->navigation) << "no bar";
    EXPECT_FALSE(home->warningView) << "no permission check";
    // Even the names that a view load normally registers must be missing, so a push cannot wake
    // the half-built screen.
    for (const QString &name : kViewLoadNames + kAppearanceNames)
        EXPECT_EQ(observers(name), 0) << name.toStdString();
    EXPECT_TRUE(dayRequests().isEmpty());
}

TEST_F(HomeShell, ViewLoadBuildsTheBarAndListensForLife)
{
    HomeBaseController *home = loaded();
    ASSERT_TRUE(home->navigation);
    // The bar's height is a double and a widget's geometry is whole numbers, hence the cut to int.
    EXPECT_EQ(home->navigation->geometry(), QRect(0, 0, home->view()->width(), int(home->navigationHeight)));
    EXPECT_TRUE(home->navigation->backButton->isVisibleTo(home->navigation));
    EXPECT_TRUE(home->navigation->editButton->isVisibleTo(home->navigation));
    EXPECT_TRUE(home->navigation->editButton->text().isEmpty());
    EXPECT_FALSE(home->navigation->hamburgerButton->isVisibleTo(home->navigation));
    EXPECT_EQ(home->googleMapView->delegate(), home);
    EXPECT_EQ(kit::View::backgroundColor(home->menuButtonView), colors::themeColor());
    EXPECT_EQ(kit::View::cornerRadius(home->menuButtonView), home->menuButtonView->height() / 2.0);

    const QRectF screen = constants::screenBounds();
    // The window's home indicator (34) widens the hidden part of the sheet.
    EXPECT_DOUBLE_EQ(home->maxHideLimit, 40 + 34 + 15);
    // Loading replaces the constructor's figures. At 375 by 812 the hidden part is 40 + 34 + 15 =
    // 89, so this origin is 812 - 75 - 89 = 648, and the minimised one below is 812 - 75 - 60 -
    // 100 = 577.
    EXPECT_DOUBLE_EQ(home->menuViewOrigin, screen.height() - 75 - home->maxHideLimit);
    EXPECT_DOUBLE_EQ(home->minimizeOrigin, screen.height() - 75 - 60 - screen.width() * 0.26666666666666666);
    for (const QString &name : kViewLoadNames)
        EXPECT_EQ(observers(name), 1) << name.toStdString();
    EXPECT_EQ(observers(notificationName::jobResponse), 0) << "only while shown";
}

// Only an authorised permission keeps the red strip away; the strip is made once and moves the bar once.
TEST_F(HomeShell, NotificationWarningStripOnceForAnyPermissionButAuthorised)
{
    // Provisional and undecided permissions count like a refusal: the strip stays away for
    // Authorized alone.
    const struct {
        kit::Device::NotificationPermission permission;
        bool strip;
    } cases[] = {{kit::Device::NotificationPermission::Authorized, false},
                 {kit::Device::NotificationPermission::Provisional, true},
                 {kit::Device::NotificationPermission::Denied, true},
                 {kit::Device::NotificationPermission::NotDetermined, true}};
    for (const auto &c : cases) {
        kit::Device::setNotificationPermission(c.permission);
        // The permission is read during the load, so each case needs a new screen.
        HomeBaseController *home = loaded();
        EXPECT_EQ(bool(home->warningView), c.strip) << int(c.permission);
        if (!c.strip)
            continue;
        // With a top inset of 44 and a width of 375, the strip starts at 44 + 20 = 64 and is 40
        // high, so the bar moves to 104. The bar gives up the inset and the 20 above it, which
        // leaves 114 - 64 = 50 of its height.
        const double topExtra = constants::safeAreaTopInset() + 20;
        const double stripHeight = constants::screenBounds().width() * 0.10666666666666667;
        EXPECT_EQ(kit::View::frame(home->warningView).top(), int(topExtra));
        EXPECT_DOUBLE_EQ(home->navigationYPos, topExtra + stripHeight);
        const double barHeight = home->navigationHeight;
        EXPECT_DOUBLE_EQ(barHeight, constants::safeAreaTopInset() + 70 - topExtra);
        EXPECT_EQ(home->navigation->y(), int(home->navigationYPos));

        // Asking again must change nothing. Adding the strip's height a second time would put the
        // bar at topExtra + 2 * stripHeight and leave a gap above it.
        home->showTopWarningView();
        settle();
        EXPECT_EQ(home->view()->findChildren<TopWarningView *>().size(), 1);
        EXPECT_DOUBLE_EQ(home->navigationYPos, topExtra + stripHeight) << "the bar moves once";
        EXPECT_DOUBLE_EQ(home->navigationHeight, barHeight);
    }
    kit::Device::setNotificationPermission(kit::Device::NotificationPermission::Denied);
    EXPECT_FALSE(loaded(true)->warningView) << "the history copy does not ask";
}

TEST_F(HomeShell, DutyStripSitsHigherOverAnEmptyListAndGoesOnDuty)
{
    HomeBaseController *home = loaded();
    // The duty strip becomes a child of the job list, so the test supplies a list of known size
    // before it asks for the strip.
    home->runningJobsView = kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable"));
    home->runningJobsView->setParent(home->view());
    home->runningJobsView->resize(375, 500);

    // 0 brings the strip; a missing value takes it away again further down.
    setDuty(0);
    home->updateOnOffDuty();
    ASSERT_TRUE(home->switchButtonView);
    // On a screen 375 wide the strip is 365 wide, and with no tasks in the list it sits at 10.
    EXPECT_EQ(kit::View::frame(home->switchButtonView), QRect(0, 10, int(constants::screenBounds().width()) - 10, 50));
    EXPECT_EQ(home->switchButtonView->parentWidget(), home->runningJobsView.data());
    auto *strip = qobject_cast<SwitchButtonView *>(home->switchButtonView);
    ASSERT_TRUE(strip);
    EXPECT_EQ(kit::View::backgroundColor(strip->outerView), QColor::fromRgbF(0.6, 0.6, 0.6));
    // The table makes room of 40 for the strip, and the remembered top has to agree with the
    // widget's actual place.
    EXPECT_EQ(home->runningJobsView->taskListTableTop, JobListTable::defaultTopForTaskListTable + 40);
    EXPECT_EQ(home->runningJobsView->taskListTable->y(), JobListTable::defaultTopForTaskListTable + 40);

    setDuty(std::nullopt);
    home->updateOnOffDuty();
    kit::Dispatch::drainMain();
    // The removal needs both the main queue and the clock, so the queue is run before and after
    // time moves on.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(home->switchButtonView) << "no duty state counts as on duty";
    EXPECT_EQ(home->runningJobsView->taskListTableTop, 45);

    // One group with one task is enough to make the list count as filled, which moves the strip
    // from 10 to 25.
    home->core().filteredTasksListArray = {{task(1)}};
    setDuty(0);
    home->updateOnOffDuty();
    ASSERT_TRUE(home->switchButtonView);
    EXPECT_EQ(kit::View::frame(home->switchButtonView).top(), 25) << "below the list's first rows";

    // Today's screen is now the inactive one, so even a change to on duty must leave its strip
    // alone.
    Singleton::shared().fromHistoryView = true;
    setDuty(1);
    home->updateOnOffDuty();
    kit::Dispatch::drainMain();
    EXPECT_TRUE(home->switchButtonView) << "today's screen leaves its strip while history shows";
}

TEST_F(HomeShell, PushNotificationReloadsOnlyTheActiveInstanceWithItsDate)
{
    NetworkingHelper::shared().currentDate = today;
    NetworkingHelper::shared().currentDateForHistory = QStringLiteral("2026-03-01");
    HomeBaseController *todayScreen = loaded();
    HomeBaseController *history = loaded(true);
    // Both screens hear the post below. The one whose own fromHistoryView equals this shared flag
    // acts on it, here the history copy.
    Singleton::shared().fromHistoryView = true;

    kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification, {{"gradientShow", true}});
    ASSERT_TRUE(waitForRequests(1));
    kit::Dispatch::drainMain();
    // Loading alone asks for no day, so a single request means that one screen reacted, and its
    // date tells which. An answer from today's screen as well would make two.
    ASSERT_EQ(dayRequests().size(), 1);
    EXPECT_EQ(dayRequests().first().parameters.value("date").toString(), "2026-03-01");
    EXPECT_EQ(dayRequests().first().parameters.value("show_history").toInt(), 1);
    EXPECT_EQ(todayScreen->core().currentPage, 0);
}

// Two appearances with a covering screen between them leave one registration of each name.
TEST_F(HomeShell, ObserversOnceAfterTwoAppearances)
{
    HomeBaseController *home = shown();
    auto *cover = new kit::ViewController;
    // Covers the home without destroying it, so this exercises disappearing and not the end of the
    // screen.
    stack->pushViewController(cover, false);
    settle();
    EXPECT_EQ(observers(notificationName::jobResponse), 0) << "gone while covered";
    EXPECT_EQ(observers(notificationName::autoArrival), 1) << "kept while covered";
    stack->popViewController(false);
    settle();
    // Names kept while the screen was covered must not be registered again when it returns. A
    // count of 2 would mean that one post runs the handler twice.
    for (const QString &name : kViewLoadNames + kAppearanceNames)
        EXPECT_EQ(observers(name), 1) << name.toStdString();

    // The session ends from the alert: nothing of the screen listens any more.
    home->showAlertMessage(QStringLiteral("Your session has expired"));
    kit::AlertController *alert = kit::AlertController::presentedAlert(&window);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->alertTitle().isEmpty());
    EXPECT_EQ(alert->actionTitles(), QStringList{okText()});
    ASSERT_TRUE(alert->triggerAction(okText()));
    kit::Clock::advance(1); // the alert's dismissal
    settle();
    for (const QString &name : kViewLoadNames + kAppearanceNames)
        EXPECT_EQ(observers(name), 0) << name.toStdString();
}

// A home whose stack another root replaced goes with it, whatever replaced it: it hears no push and
// starts no task of the list it had, beside the screens that took the window.
TEST_F(HomeShell, AReplacedHomeGoesAndListensToNothing)
{
    // One way of losing the window, with the number of home screens that should still be listening
    // afterwards.
    struct Road {
        const char *name;
        std::function<void(HomeBaseController &)> replace;
        int homesAfter; // the homes the window shows after it
    };
    auto *host = new kit::ViewController;
    const QList<Road> roads{
        {"a new home after the next sign-in", [](HomeBaseController &) { ScreenRouting::showHomeScreen(); }, 1},
        {"the sign-in after a log-out", [](HomeBaseController &home) { showSignInAfterLogout(&home); }, 0},
        {"the host's own screen", [&](HomeBaseController &home) {
             // backAction() hands the window to the controller held here, so it is set just before
             // the call.
             Singleton::shared().parentAppWindow = host;
             home.backAction();
         }, 0},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // A QPointer turns null when its object is destroyed, which is how the checks below can
        // tell that the home and its stack are gone without touching freed memory.
        const QPointer<HomeBaseController> home = shown();
        const QPointer<kit::ViewController> replaced = stack;
        road.replace(*home);
        kit::Clock::advance(1);
        settle();
        // Objects released with deleteLater() go when a DeferredDelete event is delivered. No
        // event loop is running here to do that, so the events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(window.rootViewController(), replaced.data());
        EXPECT_FALSE(home);
        EXPECT_FALSE(replaced);
        // The count covers the whole centre: 1 is the new home's own registration, and 2 would
        // mean that the replaced one still listens.
        for (const QString &name : kViewLoadNames)
            EXPECT_EQ(observers(name), road.homesAfter) << name.toStdString();
    }
}

// The overlay lines its bar copy up with the home's (moved down by the warning strip here).
TEST_F(HomeShell, TutorialOverlayTakesTheBarPlacementAndItsStartPoint)
{
    kit::Reachability::shared().force(false); // no day arrives, and no tutorial with it
    HomeBaseController *home = shown();
    EXPECT_TRUE(home->internetToast) << "offline: the no-network strip instead";
    EXPECT_FALSE(home->presentedViewController());
    // Fixed numbers go in before the tutorial opens, because the overlay is expected to hold the
    // same two once it is presented.
    home->navigationYPos = 64;
    home->navigationHeight = 70;
    home->showTutorialIfNeeded();
    kit::Clock::advance(1);
    settle();
    auto *tutorial = qobject_cast<TutorialController *>(home->presentedViewController());
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(tutorial->modalPresentationStyle(), kit::ModalPresentationStyle::overCurrentContext);
    EXPECT_DOUBLE_EQ(tutorial->navigationYPos, 64);
    EXPECT_DOUBLE_EQ(tutorial->navigationHeight, 70);
    EXPECT_EQ(tutorial->tutorialStartPoint, TUTORIAL_START_POINT::ALL_CLEAR) << "no tasks and no offers yet";
    tutorial->dismiss(false);
    settle();

    // The first overlay has been dismissed, so what keeps a second one away is the record of the
    // first, and not a screen still in front.
    home->showTutorialIfNeeded();
    settle();
    EXPECT_FALSE(home->presentedViewController()) << "seen once";
}

// A notification tapped while the app was away opens the list as the home screen comes into view.
TEST_F(HomeShell, ForceTouchOpensTheNotificationListOnAppearance)
{
    // Both logs are shared by the whole process, so earlier entries go before one event is
    // counted.
    kit::Analytics::clear();
    kit::CrashReports::clear();
    // Has to be raised before the screen is shown, since the appearance reads the flag and lowers
    // it again.
    Singleton::shared().forceTouch = true;
    shown();
    kit::Clock::advance(1);
    settle();
    // Presented over the whole stack, as screens inside a container are.
    kit::ViewController *list = stack->presentedViewController();
    // A missing list gives an empty string here, so the test fails with a comparison and not on a
    // null pointer.
    EXPECT_EQ(list ? list->storyboardIdentifier() : QString(), "AllNotificationsController");
    EXPECT_FALSE(Singleton::shared().forceTouch);
    // Counts by name because showing the screen may log other events too. Both logs should hold
    // this one exactly once.
    const auto named = [](const QList<kit::LoggedEvent> &events) {
        return std::count_if(events.begin(), events.end(),
                             [](const kit::LoggedEvent &e) { return e.name == "task_list_notification_icon"; });
    };
    EXPECT_EQ(named(kit::Analytics::events()), 1);
    EXPECT_EQ(named(kit::CrashReports::events()), 1);
}

TEST_F(HomeShell, MenuButtonClearsTheMapAndLowersTheSheet)
{
    HomeBaseController *home = loaded();
    home->runningJobsView = kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable"));
    home->runningJobsView->setParent(home->view());
    // The list starts visible and its icon hidden, the opposite of what is expected below, so the
    // click has to cause both changes.
    home->runningJobsView->show();
    home->runningJobsView->slideUpIcon->hide();
    // The height matters here: the button is expected to move down by twice its height, 2 * 51 =
    // 102.
    home->newButton->resize(300, 51);
    home->bottomMenuButton->click();
    kit::Clock::advance(0.1);
    settle();
    EXPECT_EQ(kit::View::alpha(home->googleMapView), 0);
    // The screen is loaded but not shown, so isVisible() would be false whatever the click did.
    // isVisibleTo() asks whether the widget would show if the given ancestor did, which leaves the
    // list's own hidden state.
    EXPECT_FALSE(home->runningJobsView->isVisibleTo(home->view()));
    EXPECT_EQ(kit::View::translation(home->runningJobsView), QPointF(0, home->menuViewOrigin));
    EXPECT_EQ(kit::View::translation(home->newButton), QPointF(0, 2 * 51));
    EXPECT_TRUE(home->runningJobsView->slideUpIcon->isVisibleTo(home->runningJobsView));
}

TEST_F(HomeShell, SyncFailureOffersTheCachedDay)
{
    HomeBaseController *home = shown();
    // Called directly, with no failed sync behind it, so the test covers the alert and its choices
    // alone.
    home->showSyncFailedAlert(today, QStringLiteral("Could not send your offline changes"));
    kit::AlertController *alert = kit::AlertController::presentedAlert(&window);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), errorText());
    EXPECT_EQ(alert->actionTitles(), QStringList({tryAgainText(), continueWithOfflineText()}));
    EXPECT_EQ(alert->message(), "Could not send your offline changes");
    ASSERT_TRUE(alert->triggerAction(continueWithOfflineText()));
    kit::Clock::advance(1);
    settle();
    // This test does not take the network away, so the strip follows from the choice in the alert.
    EXPECT_TRUE(home->internetToast) << "the day from the cache, under the no-network strip";
}

// "mapStyle" decides the bar's colours; without an integer stored, the title alone is white.
TEST_F(HomeShell, DayTitleColoursFollowTheMapStyle)
{
    NetworkingHelper::shared().currentDate = QStringLiteral("2026-03-02");
    auto &defaults = kit::UserDefaults::standard();
    // The stored type counts as well as the value: the text "0" behaves like no entry, while the
    // integer 0 also gives white buttons and the blur. The store function runs before the screen
    // is made, as the bar takes its colours during the load.
    const struct {
        QString name;
        std::function<void()> store;
        QColor title;
        std::optional<QColor> buttons; // absent: the bar's own colours stay
        bool blur;
    } cases[] = {{"absent", [] {}, Qt::white, std::nullopt, false},
                 {"text 0", [&] { defaults.setString(keys::mapStyle, "0"); }, Qt::white, std::nullopt, false},
                 {"0", [&] { defaults.setInteger(keys::mapStyle, 0); }, Qt::white, QColor(Qt::white), true},
                 {"2", [&] { defaults.setInteger(keys::mapStyle, 2); }, Qt::black, QColor(Qt::black), false}};
    for (const auto &c : cases) {
        // The defaults keep what the previous case wrote, so the key is removed before the next
        // case stores its own value.
        defaults.remove(keys::mapStyle);
        c.store();
        HomeBaseController *home = loaded();
        ASSERT_TRUE(home->navigation);
        const QString title = home->navigation->titleLabel->text();
        const QString &where = c.name;
        // The title is rich text, and 2026-03-02 becomes a month and a day without a leading zero.
        // The non-breaking space keeps the two on one line.
        EXPECT_TRUE(title.contains(QStringLiteral("March&nbsp;2"))) << where.toStdString();
        // QColor::name() gives the hex form, so white is looked for as "color:#ffffff".
        EXPECT_TRUE(title.contains(QStringLiteral("color:") + c.title.name())) << where.toStdString();
        EXPECT_TRUE(title.contains(QStringLiteral("<img"))) << "the arrow";
        const QColor back = kit::View::tintColor(home->navigation->backButton);
        EXPECT_EQ(back, c.buttons.value_or(QColor(Qt::black))) << where.toStdString() << " (the nib's black)";
        // A blur view counts only while it sits in the bar. The pointer is tested first because
        // its parent is asked for next.
        EXPECT_EQ(home->navigation->blurEffectView && home->navigation->blurEffectView->parentWidget() == home->navigation,
                  c.blur)
            << where.toStdString();
    }
}

TEST_F(HomeShell, HistoryTitleStacksTheWordOverTheDate)
{
    NetworkingHelper::shared().currentDateForHistory = QStringLiteral("2026-02-27");
    HomeBaseController *history = loaded(true);
    const QString title = history->navigation->titleLabel->text();
    const qsizetype word = title.indexOf(historyCapText());
    // indexOf() gives -1 for a missing word, which would pass the less-than check below, so its
    // presence is settled first.
    ASSERT_GE(word, 0);
    EXPECT_LT(word, title.indexOf(QStringLiteral("<br/>")));
    EXPECT_LT(title.indexOf(QStringLiteral("<br/>")), title.indexOf(QStringLiteral("February&nbsp;27")));
    EXPECT_TRUE(title.contains(QStringLiteral("letter-spacing:1.8px")));
}

TEST_F(HomeShell, PendingChatPushGoesToTheChatKitOnce)
{
    QList<QJsonObject> handed;
    // The hooks are shared by the whole process and are put back at the end, because the test's
    // own hook refers to a local list. Starting from a copy leaves the other hooks as they were.
    const ChatPushHooks saved = ChatPushHooks::installed();
    ChatPushHooks hooks = saved;
    hooks.handlePush = [&handed](const QJsonObject &payload) { handed << payload; };
    ChatPushHooks::install(hooks);
    auto &state = Singleton::shared();
    // The flag and the payload go in before the screen exists, as when a push arrived ahead of it;
    // appearing hands the payload over and clears both.
    state.fromPush = true;
    state.pushDataOfMurmo = {{"murmo", "chat-7"}};
    HomeBaseController *home = shown();
    settle();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().value("murmo").toString(), "chat-7");
    EXPECT_FALSE(state.fromPush);
    EXPECT_TRUE(state.pushDataOfMurmo.isEmpty());

    // The flag is raised with no payload left: nothing may be handed over, yet the flag must still
    // come down.
    state.fromPush = true;
    home->openPendingChatPush();
    EXPECT_EQ(handed.size(), 1) << "nothing waits";
    EXPECT_FALSE(state.fromPush);
    ChatPushHooks::install(saved);
}

} // namespace drovel::test
