/*
 * Decides which prompts, overlays and badges the home screen puts up, and carries out the menu
 * button's and notification entry's actions. The decisions are made from the shared agent details
 * and notification state as they stand at the call. The same agent details drive the start-up
 * prompts and the off-duty strip, which hangs inside the list sheet and pushes its table down.
 * Delayed and animated steps hold weak pointers, since the controller or a view can go away before
 * they run.
 */
#include "home/HomeBaseController.h"

#include "home/SwitchButtonView.h"
#include "widgets/SideMenu.h"

#include "notify/ChatPushHooks.h"
#include "notify/MurmoManager.h"
#include "notify/NotificationDataObject.h"
#include "widgets/JobListTable.h"

#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TutorialScreen.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QResizeEvent>

namespace drovel {
namespace {

constexpr double kStripRemovalDuration = 0.3;

// The sheet lays its table out again only when it is resized.
void setTableTop(JobListTable *sheet, int top)
{
    if (!sheet)
        return;
    sheet->taskListTableTop = top;
    // Old and new size are equal, so the sheet keeps its size and only its layout code runs.
    // sendEvent delivers before it returns, which is why the event can live on the stack.
    QResizeEvent relayout(sheet->size(), sheet->size());
    QCoreApplication::sendEvent(sheet, &relayout);
}

// Only a value that is present and 0 counts as off duty. Missing details or a missing value count
// as on duty, so incomplete data does not bring up the strip.
bool isOffDuty(const std::shared_ptr<const FleetInfoDetails> &agent)
{
    return agent && agent->isAvailable && *agent->isAvailable == 0;
}

} // namespace

// ---- Start-up prompts and the tutorial ----

void HomeBaseController::checkTermsAndBankDetails()
{
    // The shared pointer is held for the whole call, so the checks below read one and the same
    // agent even if the stored details are replaced meanwhile.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent)
        return;
    // There is no return here: the picture prompt can be followed by the terms or the payout
    // screen in the same call.
    if (agent->isFaceProfileImage == 0 && agent->faceAuthentication == 1) {
        promptProfilePictureUpdate();
    }
    MurmoManager::shared().updateUserDetail();
    // Terms come before payout details. The return keeps the two screens from being presented on
    // top of each other in one call, so the payout step waits for a later call.
    if (!agent->tncVerified && agent->showTNC) {
        presentTermsAndConditions();
        return;
    }
    // Only a stored boolean true makes the payout step due; a missing entry or one of another kind
    // does not.
    const kit::UserDefaults &defaults = kit::UserDefaults::standard();
    // The flag turns false once the agent leaves the payout-details screen by its back action.
    const bool bankDetailsDue = defaults.kind(keys::skipOfBankDetails) == kit::UserDefaults::Kind::Boolean
                                && defaults.boolValue(keys::skipOfBankDetails);
    if (agent->bankInfoRequired == 1 && agent->stripeConnect == 1 && bankDetailsDue)
        presentBankDetails();
}

kit::ViewController *HomeBaseController::presentOverHome(const QString &identifier, kit::ModalPresentationStyle style)
{
    // The terms and payout screens come with later work; until one is registered the step is skipped.
    kit::ViewController *screen = kit::Storyboard(storyboardName).instantiateViewController(identifier);
    if (!screen)
        return nullptr;
    screen->setModalPresentationStyle(style);
    // The cast gives both branches one pointer type. Without a navigation controller the home
    // presents the screen itself.
    kit::ViewController *presenter = navigationController() ? static_cast<kit::ViewController *>(navigationController()) : this;
    presenter->present(screen, true);
    return screen;
}

void HomeBaseController::presentTermsAndConditions()
{
    // The delegate is handed over by property name as a QObject pointer, so no header for the
    // screen's class is needed here. It is set after present() has been called.
    if (kit::ViewController *terms = presentOverHome(QStringLiteral("TNCVC"), kit::ModalPresentationStyle::overFullScreen))
        terms->setProperty("delegate", QVariant::fromValue<QObject *>(this));
}

void HomeBaseController::presentBankDetails()
{
    if (kit::ViewController *form = presentOverHome(QStringLiteral("BankDetails"), kit::ModalPresentationStyle::overCurrentContext))
        form->setProperty("delegate", QVariant::fromValue<QObject *>(this));
}

void HomeBaseController::showTutorialIfNeeded()
{
    auto &state = Singleton::shared();
    // This tests the shared flag, not the controller's own member of the same name that
    // showSwitchButtonView uses.
    if (state.fromHistoryView)
        return;
    const std::optional<TUTORIAL_START_POINT> start = state.shouldShowHomeTutorial();
    if (!start)
        return;
    presentTutorial(*start);
}

void HomeBaseController::presentTutorial(TUTORIAL_START_POINT start)
{
    kit::ViewController *tutorial = kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("TutorialController"));
    auto *overlay = dynamic_cast<TutorialScreen *>(tutorial);
    // The cast gives null both for a missing controller and for one of another type. Deleting a
    // null pointer does nothing, so both cases share this exit.
    if (!overlay) {
        delete tutorial;
        return;
    }
    // The overlay gets the bar's current position before it is presented, because
    // showTopWarningView may have moved the bar.
    overlay->setNavigationPlacement(navigationYPos, navigationHeight);
    tutorial->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // The start point is set once the overlay shows.
    present(tutorial, false, [shown = QPointer<kit::ViewController>(tutorial), overlay, start] {
        // shown and overlay point to the same object through different types. Only the QPointer
        // notices its destruction, so it guards the use of the raw overlay pointer.
        if (shown)
            overlay->setTutorialStartPoint(start);
    });
}

// ---- The duty strip ----

void HomeBaseController::showSwitchButtonView(double y)
{
    if (fromHistoryView)
        return;
    // For an agent who is not off duty the call hides the strip instead, so callers can use it to
    // match the strip to either state.
    if (!isOffDuty(Singleton::shared().fleetDetails.load())) {
        hideSwitchButtonView();
        return;
    }
    // A strip already in place stays where it is, even if this call passes another y. Without the
    // list sheet there is no parent to put it in.
    if (switchButtonView || !runningJobsView)
        return;
    auto *strip = kit::Nib::loadFirst<SwitchButtonView>(SwitchButtonView::nibName);
    if (!strip)
        return;
    switchButtonView = strip;
    strip->delegate = switchButtonDelegate();
    if (strip->outerView)
        kit::View::setBackgroundColor(strip->outerView, QColor::fromRgbF(0.6, 0.6, 0.6));
    // The width leaves 100 free on a tablet and 10 elsewhere, so a screen 375 wide gives a strip
    // of 365.
    const double width = constants::screenBounds().width() - (kit::Device::isPad() ? 100 : 10);
    strip->setParent(runningJobsView);
    kit::View::setFrame(strip, QRectF(0, y, width, SwitchButtonView::stripHeight).toRect());
    strip->show();
    strip->raise();
    // Moves the table down by 40 to make room for the strip; hideSwitchButtonView sets the top
    // back to 45.
    setTableTop(runningJobsView, JobListTable::defaultTopForTaskListTable + 40);
}

void HomeBaseController::hideSwitchButtonView()
{
    // The table top is reset straight away, and also when no strip is up; only the strip's removal
    // goes through the main queue.
    setTableTop(runningJobsView, 45);
    kit::Dispatch::main([self = QPointer<HomeBaseController>(this)] {
        if (!self || !self->switchButtonView)
            return;
        // The member is cleared before the animation starts, so a new strip can be put up during
        // the fade while the local pointer still leads to the old one for deletion.
        QPointer<QWidget> strip = self->switchButtonView;
        self->switchButtonView = nullptr;
        kit::animate(
            kStripRemovalDuration,
            [strip] {
                if (!strip)
                    return;
                QRect frame = kit::View::frame(strip);
                frame.setHeight(0);
                kit::View::setFrame(strip, frame);
                kit::View::setAlpha(strip, 0);
            },
            [strip](bool) {
                if (strip)
                    strip->deleteLater();
            });
    });
}

void HomeBaseController::updateOnOffDuty()
{
    if (!isActiveInstance())
        return;
    // The strip sits at 10 when the filtered list is empty and at 25 when it has tasks.
    showSwitchButtonView(core().filteredTasksListArray.isEmpty() ? 10 : 25);
    if (SideMenu *menu = SideMenu::of(menuView))
        menu->applyDutyStatus();
}

// ---- Side-menu badges ----

void HomeBaseController::setNotificationBadgeCount()
{
    if (!isActiveInstance() || !menuView)
        return;
    if (SideMenu *menu = SideMenu::of(menuView))
        menu->showNotificationCount(NetworkingHelper::shared().notificationCount);
}

void HomeBaseController::updateChatCount()
{
    if (!isActiveInstance() || !menuView)
        return;
    if (SideMenu *menu = SideMenu::of(menuView))
        menu->reloadChatRow();
}

// ---- The menu button ----

void HomeBaseController::bottomMenuAction()
{
    showMenuView();
    QPointer<HomeBaseController> self(this);
    // A duration of 0 asks for no visible motion. The slide-up icon is shown in the completion,
    // once animateMenuOpening has reset its translation.
    kit::animate(0, [self] {
        if (self)
            self->animateMenuOpening();
    }, [self](bool) {
        if (self && self->runningJobsView && self->runningJobsView->slideUpIcon)
            self->runningJobsView->slideUpIcon->show();
    });
}

void HomeBaseController::animateMenuOpening()
{
    if (googleMapView)
        kit::View::setAlpha(googleMapView, 0);
    if (menuView)
        kit::View::setAlpha(menuView, 1);
    // Shifts the button down by twice its height, so one 60 high moves 120. The offset is set, not
    // added, so opening the menu again does not push it further.
    if (newButton)
        kit::View::setTranslation(newButton, QPointF(0, 2 * kit::View::frame(newButton).height()));
    if (runningJobsView) {
        runningJobsView->hide();
        kit::View::setTranslation(runningJobsView, QPointF(0, menuViewOrigin));
        if (runningJobsView->slideUpIcon)
            kit::View::setTranslation(runningJobsView->slideUpIcon, QPointF());
    }
}

// ---- Screens the home opens ----

void HomeBaseController::openNotifications()
{
    const QString event = QStringLiteral("task_list_notification_icon");
    kit::Analytics::logEvent(event);
    kit::CrashReports::logCustomEvent(event);
    if (kit::ViewController *list = kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("AllNotificationsController")))
        present(list, true);
    // The menu is closed after the delay whether or not the notification screen could be created.
    kit::Dispatch::mainAfter(menuCloseDelay, [self = QPointer<HomeBaseController>(this)] {
        if (self)
            self->hideMenuView();
    });
}

void HomeBaseController::openPendingChatPush()
{
    auto &state = Singleton::shared();
    auto &net = NetworkingHelper::shared();
    QJsonObject payload;
    // The first queued notification wins, and the stored push is used only when the queue is
    // empty. If the queue's first entry is null, neither is used: the flag is cleared and the
    // stored push stays for later.
    if (!net.notificationArray.isEmpty() && net.notificationArray.first()) {
        payload = net.notificationArray.first()->jsonObject;
    } else if (net.notificationArray.isEmpty() && !state.pushDataOfMurmo.isEmpty()) {
        payload = QJsonObject::fromVariantMap(state.pushDataOfMurmo);
    } else {
        state.fromPush = false;
        return;
    }
    if (const auto &handle = ChatPushHooks::installed().handlePush)
        handle(payload);
    // The stored push and the flag are cleared even when no handler is installed, so that payload
    // is not kept for another try. The notification queue itself is left as it was.
    state.pushDataOfMurmo.clear();
    state.fromPush = false;
}

} // namespace drovel
