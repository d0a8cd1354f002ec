// The list sheet over the home map: building it, dragging and snapping it, its scrolling and the
// direction button, the side menu's view, the offers pop-up, and what the day-tasks core asks of
// the list.
#include "home/HomeBaseController.h"
#include "widgets/SideMenu.h"

#include "widgets/JobListTable.h"
#include "lists/NewTasksController.h"
#include "model/TasksAssignedToDate.h"
#include "location/PathSummaryView.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "state/TaskDetailScreen.h"
#include "state/TaxiRideScreen.h"
#include "widgets/LoadingTaskView.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QScrollBar>

namespace drovel {
namespace {
constexpr double kSpringDuration = 0.8;
constexpr double kDirectionFade = 0.2;
constexpr double kMenuTransition = 0.5;

// No groups at all, or a single group without tasks, counts as empty. The valueChanged drag is
// refused in that case.
bool holdsNoTask(const HomeTasksView::Groups &groups)
{
    return groups.isEmpty() || (groups.size() == 1 && groups.first().isEmpty());
}

// The slide-up icon points up while the sheet is down, and down (turned by half a turn) while the
// sheet is up.
void turnSlideUpIcon(JobListTable &sheet, bool turned)
{
    if (!sheet.slideUpIcon)
        return;
    const QImage arrow = Singleton::shared().imageFromBundle(QStringLiteral("downArrow"));
    // The stored image points down: it is used as it is for a raised sheet and flipped top to
    // bottom for a lowered one.
    sheet.slideUpIcon->setIcon(QIcon(QPixmap::fromImage(turned ? arrow : arrow.mirrored(false, true))));
    sheet.slideUpIcon->setProperty("turned", turned);
}
} // namespace

// ---- The sheet ----

void HomeBaseController::setUpJobListTable()
{
    // Can be called again and again: the sheet and its pan gesture are each built once. If the nib
    // gives no sheet, runningJobsView stays null and the next call tries again, so callers check
    // it afterwards.
    if (!runningJobsView) {
        auto *sheet = kit::Nib::loadFirst<JobListTable>(QStringLiteral("JobListTable"));
        if (!sheet)
            return;
        runningJobsView = sheet;
        sheet->delegatePaging = this;
        sheet->delegate = this;
        sheet->forHistory = fromHistoryView;
        const QSize screen = kit::Device::screenSize();
        // With a bar of 64, an offset of 20 and a 400 by 800 screen, a phone's sheet starts at 94
        // and is 390 wide and 780 high. It runs past the bottom edge, so no gap shows beneath it.
        const int top = int(navigationHeight + navigationYPos);
        const int height = int(screen.height() - navigationYPos);
        const QRect frame = kit::Device::isPad() ? QRect(50, top + 50, screen.width() - 100, height)
                                                 : QRect(5, top + 10, screen.width() - 10, height);
        sheet->setParent(view());
        kit::View::setFrame(sheet, frame);
        kit::View::setCornerRadius(sheet, 14);
        // The sheet begins transparent and a whole screen lower. Its translation is above zero, so
        // the drag and the toggle both take it for lowered until resetListPosition brings it to 0.
        kit::View::setAlpha(sheet, 0);
        kit::View::setTranslation(sheet, {0, double(screen.height())});
        kit::View::Shadow shadow;
        shadow.color = QColor(0, 0, 0, 128);
        shadow.offset = {0, -5};
        shadow.opacity = 0.5;
        shadow.radius = 3;
        kit::View::setShadow(sheet, shadow);
        sheet->show();
        // The menu button floats over the sheet however late the sheet is made.
        if (menuButtonView)
            sheet->stackUnder(menuButtonView);
        if (sheet->taskListTable) {
            sheet->taskListTable->setRefreshControl(refreshControl());
            // The firm press on a card is a long press here.
            QPointer<HomeBaseController> self(this);
            // Only the start of the press acts, so holding on does not open the card twice, and
            // the preview is committed only when previewTaskCard returns true.
            previewPress = new kit::LongPressGestureRecognizer(sheet->taskListTable->viewport(), [self](kit::GestureRecognizer &g) {
                if (self && g.state() == kit::GestureRecognizer::State::began
                    && self->previewTaskCard(g.location().toPoint()))
                    self->commitTaskPreview();
            });
            // The table still gets its touches, so taps and scrolling go on working beside the
            // long press.
            previewPress->setCancelsTouchesInView(false);
        }
    }
    // Every call used to add another pan gesture, each moving the sheet again: one is kept.
    if (!sheetPanGesture) {
        QPointer<HomeBaseController> self(this);
        sheetPanGesture = new kit::PanGestureRecognizer(runningJobsView, [self](kit::GestureRecognizer &g) {
            if (self)
                self->valueChanged(static_cast<kit::PanGestureRecognizer &>(g));
        });
        sheetPanGesture->setCancelsTouchesInView(false);
    }
}

// Moves the sheet with the finger and snaps it to one of its two resting places on release. What a
// drag may do depends on where the sheet stood, held in panDirection: topToBottom for a raised
// sheet, bottomToTop for a lowered one.
void HomeBaseController::valueChanged(kit::PanGestureRecognizer &gesture)
{
    QWidget *sheet = gesture.view();
    if (!sheet || !sheet->parentWidget() || !runningJobsView || !runningJobsView->taskListTable)
        return;
    // The drag is measured in the superview: the sheet itself moves under the finger.
    const QPointF at = sheet->mapToParent(gesture.location());
    // Taking the translation off gives the point where the finger went down, even if it had moved
    // before the gesture was recognized. This is stored ahead of the checks below, so a drag that
    // is let through later still has its origin.
    if (gesture.state() == kit::GestureRecognizer::State::began)
        sheetPanStart = sheet->mapToParent(gesture.location() - gesture.translation());
    // The sheet stays put under the menu, the travel summary or a firm press, and when there is no
    // task. A list scrolled away from its top keeps the drag for its own scrolling.
    if (menuView || pathSummaryView || forceTouch || holdsNoTask(filteredTasksListArray)
        || runningJobsView->taskListTable->verticalScrollBar()->value() != 0)
        return;
    // Positive when the finger has moved down since the start; ty is the sheet's present offset
    // from its raised place.
    const double t = at.y() - sheetPanStart.y();
    const QPointF current = kit::View::translation(sheet);
    const double ty = current.y();
    const auto directionNow = [ty] { return ty != 0 ? SwipeDirection::bottomToTop : SwipeDirection::topToBottom; };
    switch (gesture.state()) {
    case kit::GestureRecognizer::State::began:
        panDirection = directionNow();
        break;
    case kit::GestureRecognizer::State::changed:
        // The checks above may have turned the start of this drag away before a direction was set.
        if (!panDirection)
            panDirection = directionNow();
        // A raised sheet follows the finger downward only: t of 120 puts it at 120.
        if (*panDirection == SwipeDirection::topToBottom) {
            if (t > 0)
                kit::View::setTranslation(sheet, {current.x(), t});
        } else if (t < 0 && ty >= 0) {
            // A lowered sheet starts from its resting place: with minimizeOrigin at 500, t of -120
            // puts it at 380. Once it has gone above 0, further moves are ignored until release.
            kit::View::setTranslation(sheet, {current.x(), t + minimizeOrigin});
            if (directionButton)
                kit::View::setAlpha(directionButton, 0);
        }
        break;
    case kit::GestureRecognizer::State::ended:
        if (!panDirection)
            panDirection = directionNow();
        // With a threshold of 100, a raised sheet dragged down by 120 is lowered, while one
        // dragged by 80 goes back up. A lowered sheet needs no threshold: an upward drag raises
        // it, a downward one returns it to minimizeOrigin, and a release with no travel leaves it
        // alone.
        if (*panDirection == SwipeDirection::topToBottom)
            resetListPosition(sheet, t > maxTranslatingPointToMinimize ? minimizeOrigin : 0);
        else if (t > 0 && ty > 0)
            resetListPosition(sheet, minimizeOrigin);
        else if (t < 0)
            resetListPosition(sheet, 0);
        break;
    default:
        break;
    }
}

// The drag, the toggle and the closing screens all move the sheet through here. A target of 0
// raises it and minimizeOrigin lowers it; without a sheet or its table nothing happens, so callers
// may pass a null sheet.
void HomeBaseController::resetListPosition(QWidget *sheetView, double target)
{
    if (!sheetView || !runningJobsView || !runningJobsView->taskListTable)
        return;
    if (menuView)
        hideMenuView();
    if (pathSummaryView)
        hidePathSummaryView();
    // valueChanged takes a drag only while the list is at its top, and a lowered sheet cannot be
    // scrolled. Left scrolled, it could not be dragged up again.
    runningJobsView->taskListTable->verticalScrollBar()->setValue(0);
    QPointer<HomeBaseController> self(this);
    QPointer<QWidget> moved(sheetView);
    // A spring in the original; the kit's animation ends at the same place and time.
    kit::animate(
        kSpringDuration, 0,
        [self, moved, target] {
            if (!self || !moved)
                return;
            kit::View::setTranslation(moved, {0, target});
            if (self->runningJobsView)
                turnSlideUpIcon(*self->runningJobsView, target == 0);
            if (target == 0)
                for (QPushButton *button : {self->previousTaskButton.data(), self->nextTaskButton.data()})
                    if (button)
                        kit::View::setAlpha(button, 0);
        },
        [self, moved, target](bool) {
            if (!self || !moved)
                return;
            // Scrolling is switched only when the movement has ended. This call also sets mapIndex
            // to 0, so it comes before nextTaskAction, which runs for a lowered sheet only.
            self->setListScrollEnabled(target == 0, moved);
            if (target > 0)
                self->nextTaskAction(0);
        });
}

// Adds the map side to the plain overload: mapIndex starts over, and the direction button is
// hidden for a raised sheet or faded in for a lowered one that has groups. Other views are
// ignored.
void HomeBaseController::setListScrollEnabled(bool enable, QWidget *sheetView)
{
    if (!sheetView || sheetView != runningJobsView)
        return;
    setListScrollEnabled(enable);
    mapIndex = 0;
    if (!directionButton)
        return;
    if (enable) {
        kit::View::setAlpha(directionButton, 0);
    } else if (!filteredTasksListArray.isEmpty()) {
        QPointer<QPushButton> button(directionButton);
        kit::animate(kDirectionFade, [button] {
            if (button)
                kit::View::setAlpha(button, 1);
        });
    }
}

// ---- Side menu ----

void HomeBaseController::showMenuView()
{
    // The duty banner goes even when the menu is already open, because this step comes before that
    // check.
    if (switchButtonView) {
        switchButtonView->hide();
        switchButtonView->deleteLater();
        switchButtonView = nullptr;
    }
    if (menuView)
        return;
    // The menu lives in a later screen folder: without its nib there is no menu.
    auto *menu = kit::Nib::loadFirst<QWidget>(QStringLiteral("MenuList"));
    if (!menu)
        return;
    menuView = menu;
    if (SideMenu *side = SideMenu::of(menu))
        side->setDelegate(this);
    const QSize screen = kit::Device::screenSize();
    menu->setParent(view());
    // Stops short of the bottom edge by maxHideLimit: on a screen 800 high, a limit of 60 gives a
    // menu of 740.
    kit::View::setFrame(menu, QRect(0, 0, screen.width(), int(screen.height() - maxHideLimit)));
    kit::View::setAlpha(menu, 0);
    QPointer<QWidget> shown(menu);
    kit::animate(kMenuTransition, [shown] {
        if (shown) {
            shown->show();
            shown->raise();
        }
    });
}

// ---- Offers pop-up ----

void HomeBaseController::presentNewTasks()
{
    if (fromHistoryView)
        return;
    // Offers left from an earlier opening are dropped before the new pop-up is made.
    NetworkingHelper::shared().newTaskListArray.clear();
    kit::ViewController *made = kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("NewTasksController"));
    auto *offers = qobject_cast<NewTasksController *>(made);
    if (!offers) {
        delete made;
        return;
    }
    QPointer<HomeBaseController> self(this);
    offers->callback = [self](const QString &) {
        if (self)
            self->onOffersClosed();
    };
    offersPopup = offers;
    present(offers, true);
}

void HomeBaseController::openOffersAfterButtonSlide(bool)
{
    // The argument is not looked at, so the offers open whichever value comes in.
    presentNewTasks();
}

void HomeBaseController::onOffersClosed()
{
    if (!NetworkingHelper::shared().notificationArray.isEmpty())
        Singleton::shared().dismissQueuedPush();
    kit::Application::setStatusBarHidden(false);
    // Changed before updateNewTaskButton, so that call already works with the new value.
    isItFirstTimeForNewTaskButton = false;
    updateNewTaskButton();
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    resetListPosition(runningJobsView, 0);
}

bool HomeBaseController::isOffersPopupOpen() const
{
    // The pointer can outlive the dismissal, so the pop-up counts as open only while some screen
    // is presenting it.
    return offersPopup && offersPopup->presentingViewController();
}

void HomeBaseController::setOffersPopupTasks(const Groups &offers)
{
    auto *popup = qobject_cast<NewTasksController *>(offersPopup.data());
    if (!popup)
        return;
    // newTaskListArray() gives access to the pop-up's own list. It is replaced first, because the
    // title and the table are refreshed from it.
    popup->newTaskListArray() = offers;
    popup->updateTitle();
    if (popup->newListTable)
        popup->newListTable->reloadData();
}

void HomeBaseController::closeOffersPopup()
{
    if (auto *popup = qobject_cast<NewTasksController *>(offersPopup.data()))
        popup->dismissAction();
}

// ---- What the core asks of the list ----

void HomeBaseController::prepareListForLoading(bool listIsEmpty, bool showGradient)
{
    // Building the sheet can fail, which is why the pointer is checked again straight after.
    if (!runningJobsView)
        setUpJobListTable();
    if (!runningJobsView || !runningJobsView->taskListTable)
        return;
    kit::TableView *table = runningJobsView->taskListTable;
    runningJobsView->routeNumber = 1;
    const bool refreshing = table->refreshControl() && table->refreshControl()->isRefreshing();
    // An empty list gets the placeholder, unless a pull to refresh is already showing its spinner.
    // In the other cases the present rows stay and may shimmer.
    if (listIsEmpty && !refreshing) {
        table->reloadData();
        if (runningJobsView->backgroundView)
            runningJobsView->backgroundView->hide();
        // Removes the placeholder of an earlier load, so that repeated loads do not stack them;
        // deleting null does nothing.
        delete loadingPlaceholder.data();
        loadingPlaceholder = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
        if (loadingPlaceholder) {
            loadingPlaceholder->setParent(runningJobsView);
            loadingPlaceholder->setGeometry(table->geometry());
            loadingPlaceholder->show();
        }
    } else {
        // stopLoadingShimmer leaves this flag raised, so it is lowered before a new shimmer
        // starts.
        runningJobsView->stopGradientAnimation = false;
        if (showGradient)
            runningJobsView->startGradientAnimation();
    }
}

void HomeBaseController::setListScrollEnabled(bool enabled)
{
    // Only the table's scrolling: the direction button follows the sheet's position, not a load.
    if (runningJobsView && runningJobsView->taskListTable)
        runningJobsView->taskListTable->verticalScrollBar()->setEnabled(enabled);
}

void HomeBaseController::endRefreshing()
{
    refreshControl()->endRefreshing();
}

void HomeBaseController::hideActivityIndicator()
{
    // Nothing to lower: the day's requests raise no overlay, and another request's comes down as
    // that request ends.
}

void HomeBaseController::stopLoadingShimmer()
{
    if (runningJobsView)
        runningJobsView->stopGradientAnimation = true;
}

void HomeBaseController::removePagingFooter()
{
    if (runningJobsView)
        runningJobsView->removeFooterSpinner();
}

// Ends a load: the placeholder goes whatever the result, then the sheet is dressed for a list with
// tasks or for an empty one.
void HomeBaseController::showListState(bool hasTasks)
{
    delete loadingPlaceholder.data();
    if (hasTasks) {
        if (switchButtonView) {
            // The old banner is let go and its pointer cleared first, so showSwitchButtonView
            // finds none in place.
            switchButtonView->deleteLater();
            switchButtonView = nullptr;
        }
        showSwitchButtonView(25);
        if (runningJobsView && runningJobsView->slideUpIcon)
            runningJobsView->slideUpIcon->show();
        return;
    }
    showSwitchButtonView(10);
    if (runningJobsView)
        runningJobsView->showEmptyState(false);
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    // An empty list is always raised: valueChanged refuses to drag a sheet without tasks, so a
    // lowered one could not be pulled up by hand.
    resetListPosition(runningJobsView, 0);
}

// ---- Screens over the home ----

QString HomeBaseController::screenName(const kit::ViewController *screen)
{
    if (!screen)
        return {};
    // The storyboard's identifier comes first. Without one the class name is used with its
    // namespaces cut off, so "drovel::HomeBaseController" gives "HomeBaseController". No screen
    // gives an empty name.
    if (!screen->storyboardIdentifier().isEmpty())
        return screen->storyboardIdentifier();
    return QString::fromLatin1(screen->metaObject()->className()).split(QStringLiteral("::")).last();
}

kit::ViewController *HomeBaseController::visibleScreen() const
{
    // Asks this home's own navigation stack, whereas topScreen asks the key window; without a
    // stack the answer is null.
    kit::NavigationController *nav = navigationController();
    return nav ? nav->visibleViewController() : nullptr;
}

HomeTasksView::TopScreen HomeBaseController::topScreen() const
{
    kit::Window *window = kit::Window::keyWindow();
    kit::ViewController *top = window ? window->topViewController() : nullptr;
    const QString name = screenName(top);
    // A screen whose class is not what its name says counts as not open.
    if (name == QStringLiteral("DetailController") && dynamic_cast<TaskDetailScreen *>(top))
        return TopScreen::taskDetail;
    if (name == QStringLiteral("TaxiController") && dynamic_cast<TaxiRideScreen *>(top))
        return TopScreen::taxiRide;
    // Matched by name alone, unlike the two screens above, whose class is checked as well.
    if (name == QStringLiteral("TaskOTPController"))
        return TopScreen::taskCode;
    return TopScreen::other;
}

// The task's id is not compared: whichever task detail is on top gets closed, and any other screen
// is left alone.
void HomeBaseController::closeTaskDetail(qint64)
{
    kit::ViewController *top = kit::Window::keyWindow() ? kit::Window::keyWindow()->topViewController() : nullptr;
    if (auto *detail = dynamic_cast<TaskDetailScreen *>(top); detail && screenName(top) == QStringLiteral("DetailController"))
        detail->dismissDetail();
}

void HomeBaseController::checkDetailAutoArrival(const TaskPtr &)
{
    kit::ViewController *top = kit::Window::keyWindow() ? kit::Window::keyWindow()->topViewController() : nullptr;
    // The class alone decides here, and the task passed in is not used: the screen on top checks
    // the task it is showing.
    if (auto *detail = dynamic_cast<TaskDetailScreen *>(top))
        detail->checkAutoArrival();
}

void HomeBaseController::advanceTaxiRide(const TaskPtr &, bool needsCode)
{
    kit::ViewController *top = kit::Window::keyWindow() ? kit::Window::keyWindow()->topViewController() : nullptr;
    if (auto *ride = dynamic_cast<TaxiRideScreen *>(top))
        ride->advanceRide(needsCode);
}

// ---- The list's delegate ----

void HomeBaseController::openTaskFromList(std::optional<int> row, bool markStarted, int section)
{
    // A missing row opens the first one of the section.
    openTask(row.value_or(0), section);
    // Written after openTask has returned, on whichever task is selected by then; with none
    // selected nothing is marked.
    if (markStarted && Singleton::shared().selectedTaskDetails)
        Singleton::shared().selectedTaskDetails->jobStatus = 1;
}

void HomeBaseController::openTaxiTask(int row, int section)
{
    openTaxiScreen(row, section);
}

} // namespace drovel
