// After every change of the day's tasks the home rebuilds what it shows: the sheet's list, the
// filter button, the map, the new-task button and any task screen open over it.
#include "home/HomeBaseController.h"

#include "home/Logging.h"
#include "location/PathSummaryView.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/MapStyle.h"
#include "state/Singleton.h"
#include "state/TaxiRideScreen.h"
#include "widgets/JobListTable.h"
#include "widgets/navigationBar.h"

#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {
constexpr double kFooterRemovalDelay = 0.3;

const QString detailName = QStringLiteral("DetailController");
const QString rideName = QStringLiteral("TaxiController");

TaskDetailScreen *asDetail(kit::ViewController *screen)
{
    return HomeBaseController::screenName(screen) == detailName ? dynamic_cast<TaskDetailScreen *>(screen) : nullptr;
}
} // namespace

void HomeBaseController::getFilterData()
{
    // The core rebuilds the list and hands it to showFilteredList.
    if (fromHistoryView == Singleton::shared().fromHistoryView && Singleton::shared().fleetDetails.load())
        core().getFilterData();
}

void HomeBaseController::showFilteredList(const Groups &filtered)
{
    auto &state = Singleton::shared();
    // Only the active home (today's or the history copy) shows what changed.
    if (fromHistoryView != state.fromHistoryView || !state.fleetDetails.load())
        return;
    setDayTitle();
    locationMarkerModel.clear();
    filteredTasksListArray = filtered;
    updateFilterButton();
    if (runningJobsView) {
        runningJobsView->filteredTasksListArray = filtered;
        runningJobsView->reloadData();
    }
    QPointer<HomeBaseController> self(this);
    kit::Dispatch::mainAfter(kFooterRemovalDelay, [self] {
        if (self)
            self->removeListFooter();
    });

    // The overlay is left to the requests that raised it: each lowers its own as it ends.
    kit::ViewController *visible = visibleScreen();
    const QString name = screenName(visible);
    if (asDetail(visible)) {
        QPointer<kit::ViewController> detail(visible);
        kit::Dispatch::main([self, detail] {
            if (self && detail)
                self->refreshVisibleDetail(detail);
        });
    } else if (name == identifier) {
        indexOfSelectedTask();
    }

    // While the menu animates the bar, or the travel summary shows, the map is left as it is.
    if ((navigation && kit::View::alpha(navigation) != 1) || pathSummaryView)
        return;
    updateNewTaskButton();
    if (googleMapView)
        googleMapView->clear();
    if (NetworkingHelper::shared().polylines)
        drawRoutePolylines();
    addTaskMarkers();
    selectTaskMarker(0, true);

    const TaskPtr selected = state.selectedTaskDetails;
    if (!state.isTaxiTask && !(selected && selected->vertical == 1))
        return;
    indexOfSelectedTask();
    // Under the ride screen the core has already applied the last push's status to the selected
    // task, which keeps it when the list no longer holds it.
    if (auto *ride = name == rideName ? dynamic_cast<TaxiRideScreen *>(visible) : nullptr) {
        ride->handleTaskUpdate();
        return;
    }
    const TaskPtr current = state.selectedTaskDetails;
    if (current && current->vertical == 1 && current->customFieldArray && !current->customFieldArray->isEmpty()
        && (current->jobStatus == 1 || current->jobStatus == 4))
        openTaxiScreen(0, 0);
}

void HomeBaseController::clearTaskData()
{
    locationMarkerModel.clear();
    if (googleMapView)
        googleMapView->clear();
    // The core empties the day's lists and re-filters, which reaches showFilteredList.
    core().clearTaskData();
}

void HomeBaseController::updateFilterButton()
{
    if (!navigation)
        setUpNavigationBar();
    const bool active = JobListTable::savedFiltersActive(fromHistoryView);
    const std::optional<qint64> style = mapStyleSetting();
    const bool darkMap = style && *style != 0;
    filterButtonImage = !active ? QStringLiteral("combinedShape")
                        : darkMap ? QStringLiteral("filteredDarkImage")
                                  : QStringLiteral("filterdApplied");
    Singleton::shared().isRouted = active;
    QPushButton *button = navigation ? navigation->editButton.data() : nullptr;
    if (!button)
        return;
    const QImage image = Singleton::shared().imageFromBundle(filterButtonImage);
    if (active)
        button->setIcon(QIcon(QPixmap::fromImage(image)));
    else
        kit::View::setTemplateImage(button, image, kit::View::tintColor(button));
}

void HomeBaseController::removeListFooter()
{
    if (runningJobsView)
        runningJobsView->removeFooterSpinner();
}

bool HomeBaseController::indexOfSelectedTask()
{
    TaskPtr &selected = Singleton::shared().selectedTaskDetails;
    if (!selected)
        return true;
    for (const auto &group : std::as_const(filteredTasksListArray))
        for (const TaskPtr &task : group)
            if (task && task->jobId == selected->jobId) {
                selected = task;
                return true;
            }
    return false;
}

void HomeBaseController::refreshVisibleDetail(kit::ViewController *detail)
{
    if (auto *screen = dynamic_cast<TaskDetailScreen *>(detail))
        screen->endEditing();
    refreshOpenTaskDetail();
}

void HomeBaseController::refreshOpenTaskDetail()
{
    auto &state = Singleton::shared();
    auto &net = NetworkingHelper::shared();
    const TaskPtr selected = state.selectedTaskDetails;
    if (!selected)
        return;
    if (selected->jobId != net.notificationJobId) {
        indexOfSelectedTask();
        if (TaskDetailScreen *detail = asDetail(visibleScreen()))
            detail->rebuildDetailTable();
        return;
    }
    // The update came from a push about the open task.
    const auto closeDetail = [this] {
        if (TaskDetailScreen *detail = asDetail(visibleScreen()))
            detail->dismissDetail();
    };
    if (state.lastNotificationFlagType == 4) {
        if (asDetail(visibleScreen())) {
            closeDetail();
            state.lastNotificationFlagType = 0;
        }
    } else {
        std::optional<std::pair<int, int>> at;
        for (int s = 0; s < filteredTasksListArray.size() && !at; ++s)
            for (int r = 0; r < filteredTasksListArray[s].size(); ++r)
                if (const TaskPtr &task = filteredTasksListArray[s][r]; task && task->jobId == selected->jobId) {
                    at = {s, r};
                    break;
                }
        if (at)
            openTask(at->second, at->first);
        else
            closeDetail();
    }
}

} // namespace drovel
