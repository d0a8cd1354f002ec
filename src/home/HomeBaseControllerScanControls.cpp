/*
 * Answers the controls around the list sheet: the filter, the calendar, the way back, the sheet's
 * toggle, and the removal of the warning strip and the duty banner. The filter and the calendar
 * pass the same location check and ask for the sheet to be raised when their presentation
 * completes. The sheet rests at translation 0 when raised and at minimizeOrigin when lowered, and
 * toggleListSheet reads that translation instead of keeping a flag. Presentations and animations
 * call back later, so their callbacks check the home and its views again before touching them.
 */
#include "home/HomeBaseController.h"

#include "lists/FilterViewController.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/JobListTable.h"

#include "kit/ui/Animation.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QAbstractButton>

namespace drovel {

namespace {

// The filter and the calendar need location and background refresh; without them the warning
// shows instead.
bool locationReady()
{
    // Both flags have to be set. The warning is raised here, so a caller that gets false has only
    // to return.
    Singleton &session = Singleton::shared();
    if (session.isLocationEnabled && session.isBackgroundRefreshEnabled)
        return true;
    session.showLocationWarningAlert();
    return false;
}

void setHeight(QWidget *view, double height)
{
    // Position and width are kept; a fractional height loses its fraction, so 44.7 becomes 44.
    QRect frame = kit::View::frame(view);
    frame.setHeight(int(height));
    kit::View::setFrame(view, frame);
}

} // namespace

void HomeBaseController::filterAction()
{
    if (!locationReady())
        return;
    logMenuEvent(QStringLiteral("task_list_filter_icon"));
    kit::ViewController *made = kit::Storyboard(storyboardName).instantiateViewController(FilterViewController::identifier);
    auto *filter = qobject_cast<FilterViewController *>(made);
    if (!filter) {
        delete made;
        return;
    }
    // Set before presenting, so the filter knows from the start whether it serves today's list or
    // the history's.
    filter->fromHistoryView = fromHistoryView;
    present(filter, false, [self = QPointer<HomeBaseController>(this)] {
        if (self && self->runningJobsView)
            self->resetListPosition(self->runningJobsView, 0);
    });
}

void HomeBaseController::gotoCalendar()
{
    if (!locationReady())
        return;
    logMenuEvent(QStringLiteral("task_list_calendar_icon"));
    kit::ViewController *calendar =
        kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("calendarViewController"));
    if (!calendar)
        return;
    // The calendar is a later screen: it reads what it shows from its properties.
    calendar->setProperty("screenType", int(fromHistoryView ? ScreenType::fromHistory : ScreenType::fromHome));
    present(calendar, false, [self = QPointer<HomeBaseController>(this)] {
        if (self && self->runningJobsView)
            self->resetListPosition(self->runningJobsView, 0);
    });
}

void HomeBaseController::backAction()
{
    navigationBackAction();
}

// The history copy pops back to the root screen, while today's home hands the window to the host.
void HomeBaseController::navigationBackAction()
{
    showMenuView();
    Singleton &session = Singleton::shared();
    if (fromHistoryView) {
        // Lowered before the pop: the home underneath ignores list updates while this flag differs
        // from its own.
        session.fromHistoryView = false;
        if (kit::NavigationController *stack = navigationController())
            stack->popToRootViewController(true);
        return;
    }
    session.fromSDK = false;
    // The host's own screen takes the window back; the agent's screens stay alive behind it.
    const QList<kit::Window *> windows = kit::Window::windows();
    if (!windows.isEmpty() && session.parentAppWindow)
        windows.first()->setRootViewController(session.parentAppWindow);
}

void HomeBaseController::toggleListSheet()
{
    // With the menu open, a tap only closes it; the sheet moves on the next one.
    if (menuView) {
        hideMenuView();
        return;
    }
    if (!runningJobsView)
        return;
    if (kit::View::translation(runningJobsView).y() > 0) {
        // Hidden at once; otherwise it would stay over the rising sheet until resetListPosition's
        // animation ended.
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        resetListPosition(runningJobsView, 0);
    } else {
        resetListPosition(runningJobsView, minimizeOrigin);
    }
}

void HomeBaseController::hideTopWarning()
{
    // Zeroed now and not in the queued block, so a sheet built in the meantime is already placed
    // without the strip's offset.
    navigationYPos = 0;
    kit::Dispatch::main([self = QPointer<HomeBaseController>(this)] {
        if (!self)
            return;
        kit::animate(
            0.5,
            [self] {
                if (!self)
                    return;
                self->navigationHeight = constants::navigationBarHeight();
                if (self->navigation) {
                    kit::View::setFrame(self->navigation, QRect(kit::View::frame(self->navigation).x(), int(self->navigationYPos),
                                                                self->navigation->width(), int(self->navigationHeight)));
                    if (self->navigation->blurEffectView)
                        setHeight(self->navigation->blurEffectView, self->navigationHeight);
                }
                if (self->runningJobsView) {
                    QRect sheet = kit::View::frame(self->runningJobsView);
                    // Moves the sheet without resizing it: with a bar 64 high its top goes to 74.
                    sheet.moveTop(int(self->navigationHeight + 10));
                    kit::View::setFrame(self->runningJobsView, sheet);
                }
                if (self->warningView)
                    setHeight(self->warningView, 0);
            },
            [self](bool) {
                // Off screen, still held: the strip may be asked to show again.
                if (self && self->warningView)
                    self->warningView->hide();
            });
    });
}

void HomeBaseController::animateDutyBannerAway()
{
    if (!switchButtonView)
        return;
    const QPointer<HomeBaseController> self(this);
    kit::animate(
        0.3,
        [self] {
            if (!self || !self->switchButtonView)
                return;
            setHeight(self->switchButtonView, 0);
            // The height change touches only the banner's own frame, so its buttons are faded
            // alongside it.
            for (QAbstractButton *control : self->switchButtonView->findChildren<QAbstractButton *>())
                kit::View::setAlpha(control, 0);
        },
        [self](bool) {
            // Opening the menu during these 0.3 seconds removes the banner first, which leaves
            // nothing to do here.
            if (!self || !self->switchButtonView)
                return;
            self->switchButtonView->hide();
            self->switchButtonView->deleteLater();
            // deleteLater keeps the object alive for a while, so the pointer is cleared by hand to
            // show at once that the banner is gone.
            self->switchButtonView = nullptr;
        });
}

} // namespace drovel
