/*
 * Builds and places the home screen's widgets and leaves the task work to HomeTasksCore, which
 * core() makes on first use. loadView creates the widgets, layoutContent places them from the
 * root's size, viewDidLoad styles them and starts the observers, and the appearance methods bring
 * map, sheet and pending pushes up to date. The core calls back through update and the alert
 * methods. Callbacks that run later hold the screen by QPointer, as it can go before they do.
 */
#include "home/HomeBaseController.h"

#include "home/Logging.h"

#include "location/LocationTracker.h"
#include "widgets/JobListTable.h"
#include "widgets/SignOutAlert.h"

#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QPushButton>

namespace drovel {
namespace {

constexpr int kFloatingButtonSide = 40;
constexpr int kMenuButtonSide = 54;
constexpr int kNewButtonHeight = 51;
constexpr int kEdgeMargin = 15;

// Without a key window there is no inset to respect, so 0 is used.
double bottomSafeInset()
{
    const kit::Window *window = kit::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom() : 0;
}

// A round white button over the map with a dark icon.
QPushButton *floatingButton(QWidget *parent, const QString &image)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->resize(kFloatingButtonSide, kFloatingButtonSide);
    button->setIconSize(QSize(22, 22));
    kit::View::setBackgroundColor(button, Qt::white);
    kit::View::setCornerRadius(button, kFloatingButtonSide / 2.0);
    kit::View::setShadow(button, {Qt::black, {0, 1}, 0.25, 3});
    kit::View::setTemplateImage(button, bundleImage(image), QColor(60, 60, 60));
    return button;
}

} // namespace

// Sets first values from the screen size. viewDidLoad works out menuViewOrigin and minimizeOrigin
// anew once the hide limit is known.
HomeBaseController::HomeBaseController(QObject *parent)
    : kit::ViewController(parent)
{
    // The design lengths follow the screen, as the scene's constraints did.
    const QRectF screen = constants::screenBounds();
    const double width = screen.width();
    const double height = screen.height();
    menuViewOrigin = height;
    maxTranslatingPointToMinimize = 0.4 * width;
    // The widths cancel out to height minus the scaled 188: on a 375 x 812 screen this is 624.
    minimizeOrigin = width * (height - width * 188 / 375) / 375;
    navigationHeight = constants::safeAreaTopInset() + 70;
    currentLocationButtonLeading = defaultLeadingForCurrentLocationButton;
    // Both factors come to about 188 on their reference widths, 768 on a pad and 375 elsewhere,
    // and grow with the screen.
    currentLocationBottomConstraint = width * (kit::Device::isPad() ? 0.24479166666666666 : 0.5013333333333333);
}

// fromHistoryView is handed over at the first call, so it has to be set before view load, which
// gets here through observeForLife. After a reset the next call would make a new core.
HomeTasksCore &HomeBaseController::core()
{
    if (!m_core)
        m_core = std::make_unique<HomeTasksCore>(*this, fromHistoryView);
    return *m_core;
}

HomeBaseController::~HomeBaseController() = default;

// The scene: the map under everything; over it the current-location button on the left, the
// previous and next task buttons on the right, the new-task bar at the bottom (moved out of view
// until offers come), the round menu button and the strip over the home indicator.
QWidget *HomeBaseController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    // Shows below the side menu, where the map fades out while the menu is open.
    kit::View::setBackgroundColor(view, Qt::black);

    // Created first because later siblings are stacked above earlier ones; made after the buttons,
    // the map would cover them.
    googleMapView = new kit::MapView(view);
    currentLocationButton = floatingButton(view, QStringLiteral("homeCurrentLocation"));
    previousTaskButton = floatingButton(view, QStringLiteral("homePreviousTask"));
    nextTaskButton = floatingButton(view, QStringLiteral("homeNextTask"));

    newButton = new QPushButton(view);
    newButton->setFlat(true);
    newButton->setCursor(Qt::PointingHandCursor);

    menuButtonView = new QWidget(view);
    bottomMenuButton = new QPushButton(menuButtonView);
    bottomMenuButton->setFlat(true);
    bottomMenuButton->setCursor(Qt::PointingHandCursor);
    bottomMenuButton->setIconSize(QSize(24, 24));
    bottomMenuButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("homeMenu")))));
    // Passing the controller as context ends the connection when it is destroyed.
    connect(bottomMenuButton, &QPushButton::clicked, this, [this] { bottomMenuAction(); });

    bottomView = new QWidget(view);
    kit::View::setBackgroundColor(bottomView, Qt::white);
    return view;
}

// Works from the root's current size, so it can run again after a resize. Each widget is checked,
// so one that does not exist is simply passed over.
void HomeBaseController::layoutContent()
{
    kit::ViewController::layoutContent();
    QWidget *root = view();
    const int width = root->width();
    const int height = root->height();
    const int bottomInset = int(bottomSafeInset());
    if (googleMapView)
        kit::View::setFrame(googleMapView, root->rect());
    // Measured up from the bottom edge and shared by three buttons, which keeps them in one row. A
    // phone screen of 400 x 800 gives 800 - 200 - 40 = 560.
    const int buttonTop = height - int(currentLocationBottomConstraint) - kFloatingButtonSide;
    if (currentLocationButton)
        kit::View::setFrame(currentLocationButton, QRect(int(currentLocationButtonLeading), buttonTop,
                                                         kFloatingButtonSide, kFloatingButtonSide));
    if (nextTaskButton)
        kit::View::setFrame(nextTaskButton, QRect(width - kEdgeMargin - kFloatingButtonSide, buttonTop,
                                                  kFloatingButtonSide, kFloatingButtonSide));
    // Left of the next button with a gap of 10: at width 400 the next button starts at 345 and
    // this one at 295, ending at 335.
    if (previousTaskButton)
        kit::View::setFrame(previousTaskButton, QRect(width - kEdgeMargin - 2 * kFloatingButtonSide - 10, buttonTop,
                                                      kFloatingButtonSide, kFloatingButtonSide));
    if (newButton)
        kit::View::setFrame(newButton, QRect(int(leftRightMargin), height - bottomInset - kNewButtonHeight,
                                             width - int(2 * leftRightMargin), kNewButtonHeight));
    // The round button's child is sized from it, so its own frame has to be set first. At height
    // 800 without an inset its top is 800 - 51 - 15 - 54 = 680.
    if (menuButtonView) {
        // Above the offers bar, which takes the bottom edge when it shows.
        kit::View::setFrame(menuButtonView, QRect(width - kEdgeMargin - kMenuButtonSide,
                                                  height - bottomInset - kNewButtonHeight - kEdgeMargin - kMenuButtonSide,
                                                  kMenuButtonSide, kMenuButtonSide));
        if (bottomMenuButton)
            bottomMenuButton->setGeometry(menuButtonView->rect());
    }
    // Without a bottom inset the strip has no height and does not show.
    if (bottomView)
        kit::View::setFrame(bottomView, QRect(0, height - bottomInset, width, bottomInset));
}

// ---- View load ----

void HomeBaseController::viewDidLoad()
{
    // Has to come first: the corner radii further down are half of heights that are set here.
    layoutContent();
    setCurrentLocationButtonLeading();

    // A sign-in kept from a version that did not store the key ends here, before any set-up; the
    // alert tells the agent.
    if (!kit::UserDefaults::standard().contains(keys::appVersion)) {
        Singleton::clearUserSession();
        Singleton::shared().showLogoutAlert(newVersionUpdatedText());
        // Leaving now keeps the tracking, the observers and the screen's set-up from starting on a
        // session that was just cleared.
        return;
    }
    LocationTracker::shared().updateTrackingForDutyStatus();
    observeForLife();

    if (kit::Window *window = kit::Window::keyWindow()) {
        const double bottom = window->safeAreaInsets().bottom();
        // An inset of 34 adds 49. This has to happen before menuViewOrigin is worked out, as that
        // subtracts the limit.
        if (bottom != 0)
            maxHideLimit += bottom + 15;
    }
    const QRectF screen = constants::screenBounds();
    menuViewOrigin = screen.height() - 75 - maxHideLimit;
    // The last term is about 100 on the reference widths, so a 375 x 812 phone screen gives 812 -
    // 75 - 60 - 100 = 577.
    minimizeOrigin = screen.height() - 75 - 60
                     - screen.width() * (kit::Device::isPad() ? 0.13020833333333334 : 0.26666666666666666);
    if (!fromHistoryView)
        checkTermsAndBankDetails();

    setUpNavigationBar();
    nextTaskAction(0);
    setUpJobListTable();
    addDirectionButton();
    styleCurrentLocationButton();
    styleNewTaskButton();
    if (googleMapView)
        googleMapView->setDelegate(this);
    // No force touch on this platform: the sheet's long press previews a row instead.
    qCInfo(lcHome) << "3D Touch Not Available";

    if (bottomMenuButton) {
        kit::View::setTemplateImage(bottomMenuButton, bundleImage(QStringLiteral("homeMenu")), Qt::white);
        kit::View::setCornerRadius(bottomMenuButton, bottomMenuButton->height() / 2.0);
    }
    if (menuButtonView) {
        kit::View::setBackgroundColor(menuButtonView, colors::themeColor());
        kit::View::setCornerRadius(menuButtonView, menuButtonView->height() / 2.0);
        menuButtonView->raise();
    }
    // Raised after the menu button, so the strip ends up above it.
    if (bottomView)
        bottomView->raise();

    // The history screen asks for no permission and shows no warning strip from here.
    if (fromHistoryView)
        return;
    QPointer<HomeBaseController> self(this);
    kit::Device::requestNotificationPermission([self](kit::Device::NotificationPermission permission) {
        // Only an authorised permission keeps the strip away; provisional counts as not allowed.
        if (permission != kit::Device::NotificationPermission::Authorized)
            kit::Dispatch::main([self] {
                // Checked here on the main queue and not when the answer arrives, because the
                // screen can go while this block waits.
                if (self)
                    self->showTopWarningView();
            });
    });
}

// Handles pushes and the travel summary for as long as the screen lives, not just while it is
// visible. viewDidLoad calls it only past the stored version check.
void HomeBaseController::observeForLife()
{
    // View load runs once per instance; the flag keeps it so should it ever run again.
    if (m_observesForLife)
        return;
    m_observesForLife = true;
    auto &center = kit::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const QObject *>(this), notificationName::pushNotification,
                       [this](const kit::Notification &n) { updateCurrentDayTaskList(n.userInfo); });
    center.addObserver(static_cast<const QObject *>(this), notificationName::viewTravelSummary,
                       [this](const kit::Notification &) {
                           showTravelSummary();
                       });
    // "updateHomeDataOnArrived" and "acceptToStart" are the core's, for its life.
    core();
}

// ---- Appearance ----

void HomeBaseController::viewWillAppear(bool)
{
    // The history screen goes without the menu button.
    if (menuButtonView)
        menuButtonView->setVisible(!fromHistoryView);
    auto &state = Singleton::shared();
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled)
        state.showLocationWarningAlert();
    // Read before willAppear runs, so the test further down uses the state the screen came back
    // with.
    const bool backFromCamera = core().isCameraOpened;
    // The core's answer decides whether the map is set up again on this appearance.
    if (core().willAppear()) {
        setUpMap();
        forceTouch = false;
    }
    // Coming back from the camera does not open the notifications. The shared flag then stays set
    // for a later appearance.
    if (state.forceTouch && !backFromCamera) {
        openNotifications();
        state.forceTouch = false;
    }
    // A taxi task, or a selected task whose vertical is 1, ends here, so a pending chat push is
    // not opened on this appearance.
    if (state.isTaxiTask || (state.selectedTaskDetails && state.selectedTaskDetails->vertical == 1))
        return;
    // Queued instead of opened directly, so the chat is not brought up from inside the appearance
    // call.
    if (state.fromPush)
        kit::Dispatch::main([self = QPointer<HomeBaseController>(this)] {
            if (self)
                self->openPendingChatPush();
        });
}

void HomeBaseController::viewDidAppear(bool)
{
    if (googleMapView) {
        const kit::UserDefaults &defaults = kit::UserDefaults::standard();
        // Only a stored flag turns traffic on; the text "true" does not.
        googleMapView->setTrafficEnabled(defaults.kind(keys::trafficlayer) == kit::UserDefaults::Kind::Boolean
                                         && defaults.boolValue(keys::trafficlayer));
    }
    // View load has called this already and each appearance calls it again, so it must bear being
    // repeated.
    setUpJobListTable();
    if (!directionButton)
        addDirectionButton();
    // The sheet counts as pushed away only when its offset equals the screen height exactly. Code
    // that hides it has to use that same value, or it will not be brought back here.
    const bool sheetPushedAway =
        runningJobsView && kit::View::translation(runningJobsView).y() == constants::screenBounds().height();
    if (sheetPushedAway || fromHistoryView)
        kit::Dispatch::mainAfter(revealDelay, [self = QPointer<HomeBaseController>(this)] {
            if (self)
                self->revealTaskList();
        });
}

void HomeBaseController::viewWillDisappear(bool)
{
    core().willDisappear();
}

// Undoes the pushed-away state: the sheet becomes opaque, the direction button is hidden and the
// list goes back to its place. Runs after a delay, hence the checks for each widget.
void HomeBaseController::revealTaskList()
{
    if (runningJobsView)
        kit::View::setAlpha(runningJobsView, 1);
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    resetListPosition(runningJobsView, 0);
}

// ---- Refresh and paging ----

void HomeBaseController::handleRefresh()
{
    core().handleRefresh();
}

void HomeBaseController::refreshTaskList()
{
    core().handleRefresh();
}

// Made on the first request and kept, so every caller shares one control and its refresh state.
kit::RefreshControl *HomeBaseController::refreshControl()
{
    if (!m_refreshControl)
        m_refreshControl = new kit::RefreshControl([this] { handleRefresh(); }, this);
    return m_refreshControl;
}

void HomeBaseController::loadNextPage()
{
    core().loadNextPage();
}

// ---- Observers ----

void HomeBaseController::updateCurrentDayTaskList(const QVariantMap &userInfo)
{
    core().updateCurrentDayTaskList(userInfo);
}

// The core names what has changed and the screen redraws just that part.
void HomeBaseController::update(ViewUpdate what)
{
    switch (what) {
    case ViewUpdate::dutyStatus:
        updateOnOffDuty();
        break;
    case ViewUpdate::notificationCount:
        setNotificationBadgeCount();
        break;
    case ViewUpdate::chatCount:
        updateChatCount();
        break;
    }
}

// The shared flag tells which kind of screen is current: a history screen is active only while it
// is set, the ordinary home screen only while it is not.
bool HomeBaseController::isActiveInstance() const
{
    return fromHistoryView == Singleton::shared().fromHistoryView;
}

// ---- What the core asks for ----

void HomeBaseController::showNoInternetBanner()
{
    showInternetToast();
}

// Both answers go back to the core with the day whose sync failed. The day is copied into the
// actions, so it stays that day whatever is selected by the time the agent taps.
void HomeBaseController::showSyncFailedAlert(const QString &day, const QString &message)
{
    auto *alert = new kit::AlertController(errorText(), message);
    QPointer<HomeBaseController> self(this);
    alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [self, day](const kit::AlertAction &) {
        if (self)
            self->core().retryAfterSyncFailure(day);
    }));
    alert->addAction(kit::AlertAction(continueWithOfflineText(), kit::AlertAction::Style::normal,
                                      [self, day](const kit::AlertAction &) {
                                          if (self)
                                              self->core().continueOffline(day);
                                      }));
    present(alert, true);
}

void HomeBaseController::showAlertMessage(const QString &message)
{
    // Nothing of this screen listens any more: its own observers and its core's go.
    presentSignOutAlert(this, message, [self = QPointer<HomeBaseController>(this)] {
        // Resetting destroys the core along with its state. The screen is checked first, as it may
        // already have gone when the alert calls this.
        if (self)
            self->m_core.reset();
    });
}

} // namespace drovel
