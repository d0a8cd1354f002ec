// Opening a task from the sheet: the detail presented over the home (whose controls move aside
// meanwhile) and the return from it, the ride screen of a taxi-style task, the customer chat count,
// and the long-press preview that stands in for the firm press on a task card.
#include "home/HomeBaseController.h"

#include "home/Logging.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/JobListTable.h"
#include "widgets/navigationBar.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {
constexpr double kSpringDuration = 0.8;
constexpr double kTitleRestore = 0.4;
constexpr double kChatCountDelay = 0.9;
constexpr double kReturnZoom = 14;

const QString detailName = QStringLiteral("DetailController");
const QString taskCardEvent = QStringLiteral("task_list_task_card");

bool hasEntries(const CustomFieldList &fields)
{
    return fields && !fields->isEmpty();
}

// This toggles rather than sets, so the opening and the return must agree on flipping: the
// ordinary detail passes !fromHistoryView both ways, the preview passes true both ways. A flip on
// one side only would leave the wrong icon.
void flipMenuButton(navigationBar *bar)
{
    if (bar && bar->hamburgerButton)
        bar->hamburgerButton->setShowsMenu(!bar->hamburgerButton->showsMenu());
}

// The selected task's id as the bar's title, moved sideways as the detail's own bar has it.
void showTaskTitle(navigationBar *bar)
{
    if (!bar || !bar->titleLabel)
        return;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    bar->titleLabel->setText(task && task->jobId ? QString::number(*task->jobId) : QString());
    // On a screen 400 wide, a title 100 wide shifts by 400 * 0.08 - 100 * 0.5 = -18, to the left,
    // and one 40 wide by 12, to the right. The text has to be set first, since the width is
    // measured from it.
    const double shift = kit::Device::screenSize().width() * 0.08 - bar->titleLabel->sizeHint().width() * 0.5;
    kit::View::setTranslation(bar->titleLabel, {shift, 0});
}

void slideOutOfView(QWidget *view, double by)
{
    if (view)
        kit::View::setTranslation(view, {0, by});
}

void setSlideUpIconIdentity(JobListTable *sheet)
{
    if (sheet && sheet->slideUpIcon) {
        const QImage arrow = Singleton::shared().imageFromBundle(QStringLiteral("downArrow"));
        sheet->slideUpIcon->setIcon(QIcon(QPixmap::fromImage(arrow.mirrored(false, true))));
        sheet->slideUpIcon->setProperty("turned", false);
    }
}
} // namespace

// ---- Opening ----

void HomeBaseController::openTask(int row, int section)
{
    kit::Analytics::logEvent(taskCardEvent, {});
    if (section < 0 || section >= filteredTasksListArray.size() || row < 0 || row >= filteredTasksListArray[section].size())
        return;
    auto &state = Singleton::shared();
    kit::ViewController *visible = visibleScreen();
    TaskDetailScreen *open = screenName(visible) == detailName ? dynamic_cast<TaskDetailScreen *>(visible) : nullptr;
    // A new detail is made once the opening animation ends (presentTaskDetail), not here as well.
    if (open)
        taskDetailViewController = visible;
    const TaskPtr task = filteredTasksListArray[section][row];
    // Set before the steps below, because showTaskTitle and fetchTaskChatCount read the selected
    // task from the session, not from an argument.
    state.selectedTaskDetails = task;
    QPointer<HomeBaseController> self(this);
    if (state.isCustomerChatEnabled())
        kit::Dispatch::mainAfter(kChatCountDelay, [self, section, row] {
            if (self)
                self->fetchTaskChatCount(section, row);
        });
    // A detail already on screen is reused: the notification marks are reset and its controls
    // shown again, with no animation and no second presentation.
    if (open) {
        NetworkingHelper::shared().notificationJobId = -1;
        state.lastNotificationFlagType = 0;
        open->showTaskControls();
        return;
    }
    myCurrentLocation.reset();
    state.selectedTaskRelatedArray = filteredTasksListArray[section];
    // The home moves aside within the animation, and the detail is presented from its completion.
    // Only the section number is handed on, so presentTaskDetail looks the group up again at that
    // time.
    kit::animate(
        kSpringDuration, 0,
        [self] {
            if (self)
                self->animateTaskOpening();
        },
        [self, section](bool) {
            if (self)
                self->presentTaskDetail(section);
        });
}

void HomeBaseController::openTaxiScreen(int row, int section)
{
    auto &state = Singleton::shared();
    const TaskPtr selected = state.selectedTaskDetails;
    const auto agent = state.fleetDetails.load();
    // The ride screen is skipped only when the selected task is in the auto-arrival range, its
    // status is 7 and otpEnabledForTask is not 1. A missing agent record counts as not 1; with the
    // value 1 the screen opens even in range.
    if (selected && Singleton::isInTaxiAutoArrivalRange(*selected) && selected->jobStatus == 7
        && !(agent && agent->otpEnabledForTask == 1)) {
        // The arrival is sent on its own; the ride screen would only show a stale step.
        qCDebug(lcHome) << "None";
        return;
    }
    kit::NavigationController *nav = navigationController();
    kit::ViewController *ride = nav ? kit::Storyboard(storyboardName).instantiateViewController(QStringLiteral("TaxiController")) : nullptr;
    if (!ride)
        return;
    if (state.isCustomerChatEnabled()) {
        QPointer<HomeBaseController> self(this);
        kit::Dispatch::mainAfter(kChatCountDelay, [self, section, row] {
            if (self)
                self->fetchTaskChatCount(section, row);
        });
    }
    nav->pushViewController(ride, true);
}

// Shared by both ways into the detail: openTask runs it inside an animation, commitTaskPreview
// calls it directly. selectedTaskDetails must be set before, since the bar's title is taken from
// it.
void HomeBaseController::moveHomeAsideForDetail(bool flipMenu)
{
    if (runningJobsView) {
        slideOutOfView(runningJobsView, view()->height());
        setSlideUpIconIdentity(runningJobsView);
    }
    if (newButton)
        slideOutOfView(newButton, kit::View::frame(newButton).height());
    if (flipMenu)
        flipMenuButton(navigation);
    for (QPushButton *button : {nextTaskButton.data(), directionButton.data(), previousTaskButton.data()})
        if (button)
            kit::View::setAlpha(button, 0);
    if (currentLocationButton)
        currentLocationButton->hide();
    showTaskTitle(navigation);
    if (navigation && navigation->editButton)
        kit::View::setAlpha(navigation->editButton, 0);
}

void HomeBaseController::animateTaskOpening()
{
    moveHomeAsideForDetail(!fromHistoryView);
}

// An empty group, or one with only finished pickups, other job types or null entries, answers
// false.
bool HomeBaseController::isAnyRemainingPickup(const QList<TaskPtr> &group)
{
    for (const TaskPtr &task : group)
        if (task && task->jobType == 0 && !TaskDataModel::isFinishedStatus(task->jobStatus))
            return true;
    return false;
}

// Gives the detail its ways back to the home. Each closure that uses the home holds it by a
// guarded pointer, because the detail may call after the home is gone. The return differs: a
// preview calls the shorter restoreAfterPeekDetail directly, while the ordinary detail goes
// through the main thread to restoreAfterDetail.
void HomeBaseController::handClosures(TaskDetailScreen &detail, bool fromPreview)
{
    QPointer<HomeBaseController> self(this);
    detail.clearForceTouch = [self] {
        if (self)
            self->forceTouch = false;
    };
    // The detail may call these two from another thread.
    detail.refreshHandleCallBack = [self] {
        kit::Dispatch::main([self] {
            if (self)
                self->handleRefresh();
        });
    };
    if (fromPreview) {
        detail.callback = [self](const QString &) {
            if (self)
                self->restoreAfterPeekDetail();
        };
        detail.drawPathClosuer = [self](const QString &) {
            if (self)
                self->requestRouteToSelectedTask(self->taskDetailViewController);
        };
        return;
    }
    detail.callback = [self](const QString &) {
        kit::Dispatch::main([self] {
            if (self)
                self->restoreAfterDetail();
        });
    };
    detail.drawPathClosuer = [self](const QString &text) {
        if (!self)
            return;
        // For this text the kept location is dropped first, so the route request that follows does
        // not find the old one.
        if (text == QStringLiteral("PNDTask"))
            self->myCurrentLocation.reset();
        self->requestRouteToSelectedTask(self->taskDetailViewController);
    };
    detail.updateMarkerClosure = [](const QString &) {};
}

void HomeBaseController::presentDetail(kit::ViewController *detail)
{
    QPointer<HomeBaseController> self(this);
    QPointer<kit::ViewController> shown(detail);
    // The bars are swapped in the completion, so the home's stays visible until the detail is up.
    // If the detail is gone by then, the cast of a null pointer gives null and its half is
    // skipped.
    present(detail, false, [self, shown] {
        if (self && self->navigation)
            kit::View::setAlpha(self->navigation, 0);
        if (auto *screen = dynamic_cast<TaskDetailScreen *>(shown.data()))
            screen->setNavigationBarAlpha(1);
    });
}

void HomeBaseController::presentTaskDetail(int section)
{
    kit::ViewController *made = kit::Storyboard(storyboardName).instantiateViewController(detailName);
    auto *detail = dynamic_cast<TaskDetailScreen *>(made);
    if (!detail) {
        // The cast also fails when the scene is another kind of screen; that object was never
        // presented, so it is deleted here. Deleting null does nothing.
        delete made;
        // The home's controls have already moved aside: bring them back rather than leave a bare map.
        restoreAfterDetail();
        return;
    }
    taskDetailViewController = made;
    // The opening animation lies between the tap and this call, so the section is checked against
    // the list as it is now.
    if (section >= 0 && section < filteredTasksListArray.size())
        detail->isAnyRemainingPickup = isAnyRemainingPickup(filteredTasksListArray[section]);
    handClosures(*detail, false);
    presentDetail(made);
}

// ---- Returning ----

void HomeBaseController::bringHomeBackFromDetail(bool flipMenu)
{
    if (googleMapView) {
        googleMapView->setPadding({});
        googleMapView->animateToZoom(kReturnZoom);
    }
    if (navigation)
        kit::View::setAlpha(navigation, 1);
    if (flipMenu)
        flipMenuButton(navigation);
}

void HomeBaseController::restoreAfterDetail()
{
    if (kit::Application::applicationState() != kit::Application::State::active)
        return;
    core().showNoTasksState();
    bringHomeBackFromDetail(!fromHistoryView);
    updateNewTaskButton();
    getFilterData();
    if (runningJobsView && runningJobsView->taskListTable)
        runningJobsView->taskListTable->reloadData();
    raiseSheetAfterDetail();
}

void HomeBaseController::restoreAfterPeekDetail()
{
    // The flip undoes the one made by commitTaskPreview. Unlike restoreAfterDetail, this return
    // neither filters nor reloads the list and does not ask whether the application is active.
    bringHomeBackFromDetail(true);
    updateNewTaskButton();
    raiseSheetAfterDetail();
}

void HomeBaseController::raiseSheetAfterDetail()
{
    if (currentLocationButton)
        currentLocationButton->show();
    resetListPosition(runningJobsView, 0);
    QPointer<HomeBaseController> self(this);
    kit::animate(kTitleRestore, [self] {
        if (self)
            self->restoreTitleAfterDetail();
    });
}

void HomeBaseController::restoreTitleAfterDetail()
{
    // Setting the date replaces the text but not the sideways shift made by showTaskTitle, so the
    // shift is taken back separately below.
    setNavigationDateTitle();
    if (!navigation)
        return;
    if (navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, {0, 0});
    if (navigation->editButton)
        kit::View::setAlpha(navigation->editButton, 1);
}

void HomeBaseController::fetchTaskChatCount(int section, int row)
{
    // Runs 0.9 seconds after the tap, so the selection is read from the session at that moment.
    // createdBy 7 needs a non-empty veskCustomerId as well; 4 does not.
    const TaskPtr &selected = Singleton::shared().selectedTaskDetails;
    if (!selected || !(selected->createdBy == 4 || (selected->createdBy == 7 && !selected->veskCustomerId.isEmpty())))
        return;
    TaskPtr task;
    // value answers a null task for a row outside the group, where plain indexing would be
    // undefined; the id then becomes 0.
    if (section >= 0 && section < filteredTasksListArray.size())
        task = filteredTasksListArray[section].value(row);
    selected->selectedjobId = task && task->jobId ? QString::number(*task->jobId) : QStringLiteral("0");
    MurmoManager::shared().fetchUnreadPeerChatCount(selected->selectedjobId);
}

// ---- The long-press preview ----

void HomeBaseController::showInsufficientTaskDataMessage()
{
    auto &state = Singleton::shared();
    QString message = insufficientDataText();
    if (state.getLanguageCode() == QStringLiteral("en")) {
        const QString word = fleetTaskWord();
        message = QStringLiteral("This ") + word + QLatin1Char(' ') + hasInsufficientDataText();
    }
    state.showErrorMessage(message, ERROR_TYPE::error);
}

// Finds the related tasks by their positions in the first group of the day's list. With three
// tasks there and the indexes 0, 2, 2.5, -1 and 9, only 0 and 2 pass, and each is kept only if its
// pickupDeliveryRelationship equals the task's. An empty day leaves the session with an empty
// related list.
void HomeBaseController::rebuildSelectedTaskRelatedTasks(const TaskPtr &task)
{
    QList<TaskPtr> related;
    const auto &day = NetworkingHelper::shared().dayTasksListArray;
    if (!day.isEmpty()) {
        const QList<TaskPtr> &first = day.first();
        for (const QJsonValue &index : task->related_job_indexes) {
            const double at = index.toDouble(-1);
            // The range is tested before the conversion to an integer, because converting a double
            // too large for the type is undefined.
            if (!index.isDouble() || at < 0 || at >= first.size() || at != double(qsizetype(at)))
                continue;
            const TaskPtr &candidate = first[qsizetype(at)];
            if (candidate && candidate->pickupDeliveryRelationship == task->pickupDeliveryRelationship)
                related.append(candidate);
        }
    }
    Singleton::shared().selectedTaskRelatedArray = related;
}

kit::ViewController *HomeBaseController::previewTaskCard(QPoint inTable)
{
    if (!runningJobsView || !runningJobsView->taskListTable)
        return nullptr;
    kit::TableView *table = runningJobsView->taskListTable;
    // The press comes in viewport coordinates, while the cells are compared in the content view's.
    // With the content scrolled to y -200, a press at y 50 becomes 250.
    const QPoint inContent = table->contentView()->mapFrom(table->viewport(), inTable);
    std::optional<kit::IndexPath> path;
    for (QWidget *cell : table->visibleCells())
        if (cell->geometry().contains(inContent))
            path = table->indexPathFor(cell);
    if (!path)
        return nullptr;
    if (path->section < 0 || path->section >= filteredTasksListArray.size() || path->row < 0
        || path->row >= filteredTasksListArray[path->section].size()) {
        showInsufficientTaskDataMessage();
        return nullptr;
    }
    const TaskPtr task = filteredTasksListArray[path->section][path->row];
    if (!task || !task->appOptionalFieldArray || task->appOptionalFieldArray->isEmpty()) {
        showInsufficientTaskDataMessage();
        return nullptr;
    }
    auto &state = Singleton::shared();
    // openTaxiScreen reads the selection from the session, so it has to be in place before the
    // ride check below.
    state.selectedTaskDetails = task;
    if (task->vertical == 1) {
        if (!hasEntries(task->customFieldArray)) {
            showInsufficientTaskDataMessage();
            return nullptr;
        }
        if (!TaskDataModel::isFinishedStatus(task->jobStatus))
            openTaxiScreen(0, path->section);
    }
    kit::ViewController *made = kit::Storyboard(storyboardName).instantiateViewController(detailName);
    auto *detail = dynamic_cast<TaskDetailScreen *>(made);
    if (!detail) {
        delete made;
        return nullptr;
    }
    // A preview that was never opened goes when the next one replaces it.
    if (taskDetailViewController && !taskDetailViewController->presentingViewController()
        && taskDetailViewController->parent() == this)
        delete taskDetailViewController.data();
    // As a child, a preview that is never opened is deleted with the home, and the parent test
    // above can recognise it when the next preview is made.
    made->setParent(this);
    taskDetailViewController = made;
    detail->fromForceTouch = true;
    if (task->isRouted == 0)
        state.selectedTaskRelatedArray = filteredTasksListArray[path->section];
    else
        rebuildSelectedTaskRelatedTasks(task);
    return made;
}

// Relies on previewTaskCard having run: it presents the screen left in taskDetailViewController
// and does nothing if that is gone. forceTouch is set here and taken back by the detail's
// clearForceTouch.
void HomeBaseController::commitTaskPreview()
{
    auto *detail = dynamic_cast<TaskDetailScreen *>(taskDetailViewController.data());
    if (!detail)
        return;
    forceTouch = true;
    kit::Analytics::logEvent(taskCardEvent, {});
    myCurrentLocation.reset();
    // The pop flips the menu button on the history copy too.
    moveHomeAsideForDetail(true);
    handClosures(*detail, true);
    presentDetail(taskDetailViewController);
}

} // namespace drovel
