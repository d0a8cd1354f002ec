/*
 * Runs the home map: applies the stored style, builds one entry per listed task with its marker,
 * and moves selection and camera between those entries. The next and previous buttons and marker
 * taps lead to nextTaskAction, which records mapIndex, lets selectTaskMarker swap icons and queue
 * the camera move, then may scroll the running-jobs table. They share locationMarkerModel, whose
 * flat index stands for a section and row of filteredTasksListArray, so addTaskMarkers has to run
 * before a selection can find its marker. Markers, routes and camera moves to a task or the agent
 * are queued, and each queued block rechecks the controller and canDrawOnMap.
 */
#include "home/HomeBaseController.h"

#include "home/Logging.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/MapStyle.h"
#include "state/Singleton.h"
#include "state/TaskDetailScreen.h"
#include "util/Texts.h"
#include "widgets/JobListTable.h"
#include "widgets/JobModel.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Bundle.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapStyle.h"
#include "kit/map/MapView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QScrollBar>

namespace drovel {

namespace {
constexpr double kZoom = 16;
constexpr double kTransaction = 1.0;
// Lifts the selected marker over its neighbours; selectTaskMarker puts it back to 0 once the
// selection moves on.
constexpr int kSelectedZIndex = 99;

// The marker title is the address the agent drives to for the task's kind.
QString markerTitle(const TasksAssignedToDate &task)
{
    // A missing kind becomes -1 and takes the default branch, so its title is empty, just as for a
    // known kind whose address is missing.
    switch (task.jobType.value_or(-1)) {
    case 0:
    case 2:
    case 3: return task.jobPickupAddress.value_or(QString());
    case 1: return task.jobAddress.value_or(QString());
    default: return {};
    }
}

// A status without a marker of its own shows the kit's default pin.
void setNormalImage(kit::MapMarker &marker, qint64 status)
{
    if (JobModel::markerName(status))
        JobModel::setMarkerImage(marker, status);
    else
        marker.setIcon({});
}
} // namespace

// Queued blocks call this again when they run, because the map may have gone or the application
// left the active state since they were queued.
bool HomeBaseController::canDrawOnMap() const
{
    return googleMapView && kit::Application::applicationState() == kit::Application::State::active;
}

// Can run more than once: a unique connection refuses a second identical link, so one click still
// calls its slot once. Each control is optional and is skipped when absent.
void HomeBaseController::connectMapControls()
{
    if (googleMapView)
        googleMapView->setDelegate(this);
    if (nextTaskButton)
        connect(nextTaskButton, &QPushButton::clicked, this, &HomeBaseController::nextTaskButtonAction,
                Qt::UniqueConnection);
    if (previousTaskButton)
        connect(previousTaskButton, &QPushButton::clicked, this, &HomeBaseController::previousTaskButtonAction,
                Qt::UniqueConnection);
    if (currentLocationButton)
        connect(currentLocationButton, &QPushButton::clicked, this, &HomeBaseController::setToCurrentLocation,
                Qt::UniqueConnection);
}

void HomeBaseController::setUpMap()
{
    connectMapControls();
    // Empty when there are no fleet details; drawRoutePolylines then draws nothing.
    hasRouting = Singleton::shared().fleetDetails ? Singleton::shared().fleetDetails->hasRouting : std::nullopt;
    const auto bundle = kit::Bundle::framework();
    const auto setButtons = [this](const QString &next, const QString &previous, const QColor &locationBackground) {
        if (nextTaskButton)
            nextTaskButton->setIcon(QPixmap::fromImage(kit::Bundle::framework()->image(next)));
        if (previousTaskButton)
            previousTaskButton->setIcon(QPixmap::fromImage(kit::Bundle::framework()->image(previous)));
        if (currentLocationButton)
            kit::View::setBackgroundColor(currentLocationButton, locationBackground);
    };
    // Three cases follow. No stored value leaves style, buttons and title alone, a non-zero value
    // removes any custom style, and 0 loads style.json from the bundle.
    const std::optional<qint64> stored = mapStyleSetting();
    bool styled = stored.has_value();
    if (styled && *stored != 0) {
        if (googleMapView)
            googleMapView->setMapStyle(std::nullopt);
        setButtons(QStringLiteral("NextTask-1"), QStringLiteral("PreviousTask-1"), QColor(0, 0, 0, 51));
        setDayTitle();
    } else if (styled) {
        // A missing file and an unreadable one end differently: with no path, styled stays true
        // and the buttons and title still change, while a failed load clears styled and leaves
        // them as they were.
        const QString path = bundle ? bundle->path(QStringLiteral("style"), QStringLiteral("json")) : QString();
        if (path.isEmpty()) {
            qCInfo(lcHome).noquote() << "Unable to find style.json";
        } else {
            QString error;
            const auto style = kit::MapStyle::fromFile(path, &error);
            if (!style) {
                qCInfo(lcHome).noquote() << "The style definition could not be loaded: " + error;
                styled = false;
            } else if (googleMapView) {
                googleMapView->setMapStyle(style);
            }
        }
        if (styled) {
            setButtons(QStringLiteral("nextTask"), QStringLiteral("previousTask"), QColor(255, 255, 255, 128));
            setDayTitle();
        }
    }
    if (googleMapView) {
        googleMapView->setMyLocationEnabled(true);
        googleMapView->animateToZoom(kZoom);
    }
}

void HomeBaseController::setCurrentLocationButtonLeading()
{
    currentLocationButtonLeading = kit::Device::isPad() ? 64 : defaultLeadingForCurrentLocationButton;
}

// Both fractions give the same offset at a typical width: 768 * 0.244791... and 375 * 0.501333...
// are each 188. Other widths scale in proportion.
void HomeBaseController::styleCurrentLocationButton()
{
    if (currentLocationButton)
        kit::View::setCornerRadius(currentLocationButton, 17);
    currentLocationBottomConstraint =
        constants::screenWidth() * (kit::Device::isPad() ? 0.24479166666666666 : 0.5013333333333333);
}

// Centres the map on the agent. Both location and background refresh must be enabled, otherwise
// the warning is shown and the map does not move. selectTaskMarker also falls back to this when an
// index has no marker.
void HomeBaseController::setToCurrentLocation()
{
    const Singleton &session = Singleton::shared();
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        Singleton::shared().showLocationWarningAlert();
        return;
    }
    kit::Dispatch::main([self = QPointer(this)] {
        if (!self || !self->canDrawOnMap())
            return;
        // The open detail's refresh reloads this list; it holds the home weakly.
        if (auto *detail = dynamic_cast<TaskDetailScreen *>(self->taskDetailViewController.data()))
            detail->refreshHandleCallBack = [weak = self] {
                kit::Dispatch::main([weak] {
                    if (weak)
                        weak->refreshTaskList();
                });
            };
        kit::MapView &map = *self->googleMapView;
        // Without a position fix the zoom and centre stay put, but the viewing angle still goes to
        // 45.
        map.transaction(kTransaction, [&map] {
            if (const auto here = AgentPosition::now()) {
                map.animateToZoom(kZoom);
                map.animateToLocation(*here);
            }
            map.animateToViewingAngle(45);
        });
    });
}

// Rebuilds locationMarkerModel by walking the groups in order, which flattens section and row into
// one index. With groups of 2 and 3 tasks, section 1 row 0 becomes index 2. Other methods rely on
// that order, so an entry must not be skipped or sorted here.
void HomeBaseController::addTaskMarkers()
{
    locationMarkerModel.clear();
    for (int section = 0; section < filteredTasksListArray.size(); ++section) {
        const auto &group = filteredTasksListArray[section];
        for (int row = 0; row < group.size(); ++row) {
            LocationMarkerModel model;
            model.section = section;
            model.row = row;
            const TaskPtr &task = group[row];
            if (const auto point = task ? JobModel::taskCoordinate(*task) : std::nullopt) {
                model.location = point;
                // The status is copied with -1 for none, so the normal icon can be restored later
                // without going back to the task.
                model.jobStatus = task->jobStatus.value_or(-1);
                auto marker = std::make_shared<kit::MapMarker>(*point);
                setNormalImage(*marker, model.jobStatus);
                marker->setTitle(markerTitle(*task));
                model.locationMarker = marker;
                // The block shares ownership of the marker, so it stays alive even if the list is
                // rebuilt before the block runs.
                kit::Dispatch::main([self = QPointer(this), marker] {
                    if (self && self->canDrawOnMap())
                        self->googleMapView->addMarker(marker);
                });
            }
            // Kept without a point too, so marker indexes follow the list.
            locationMarkerModel.append(model);
        }
    }
}

// Returns true when the index has no usable marker and the map went to the agent's position
// instead, false when a marker was selected. Callers use the result to decide whether to report a
// missing location.
bool HomeBaseController::selectTaskMarker(int index, bool animated)
{
    if (filteredTasksListArray.isEmpty() || index < 0 || index >= locationMarkerModel.size()
        || !locationMarkerModel[index].location || !locationMarkerModel[index].locationMarker) {
        setToCurrentLocation();
        return true;
    }
    const LocationMarkerModel &model = locationMarkerModel[index];
    model.locationMarker->setIcon(QPixmap::fromImage(JobModel::selectedMarkerImage(model.jobStatus)));
    model.locationMarker->setZIndex(kSelectedZIndex);
    // Selecting the same index again must skip this step, or the icon set just above would be
    // turned back to normal. The range check is needed because previousIndex is not reset when
    // addTaskMarkers rebuilds a possibly shorter list.
    if (index != previousIndex && previousIndex >= 0 && previousIndex < locationMarkerModel.size()) {
        const LocationMarkerModel &previous = locationMarkerModel[previousIndex];
        if (previous.locationMarker) {
            previous.locationMarker->setZIndex(0);
            setNormalImage(*previous.locationMarker, previous.jobStatus);
        }
    }
    previousIndex = index;
    const QGeoCoordinate target = *model.location;
    // Queued behind the marker pass, so a marker added just now is on the map to be selected.
    kit::Dispatch::main([self = QPointer(this), marker = model.locationMarker, target, animated] {
        if (!self || !self->canDrawOnMap())
            return;
        kit::MapView &map = *self->googleMapView;
        // The marker may not be on this map, for instance when its own queued block found the map
        // not drawable. The camera still moves to the target in that case.
        if (marker->map() == &map)
            map.setSelectedMarker(marker.get());
        const auto move = [&map, target] {
            map.animateToLocation(target);
            map.animateToViewingAngle(90);
        };
        if (animated)
            map.transaction(kTransaction, move);
        else
            move();
    });
    return false;
}

// Central step for changing the current task. It fades the arrows, stores the index, selects the
// marker and brings the matching row to the top of the jobs table.
void HomeBaseController::nextTaskAction(int index)
{
    const auto count = locationMarkerModel.size();
    // With 5 entries, index 0 hides the previous arrow, index 4 hides the next one and 1 to 3 show
    // both. With one entry or none, both are hidden.
    const bool first = count <= 1 || index == 0;
    const bool last = count <= 1 || (index != 0 && index == count - 1);
    kit::animate(0.5, [next = nextTaskButton, previous = previousTaskButton, first, last] {
        if (next)
            kit::View::setAlpha(next, last ? 0 : 1);
        if (previous)
            kit::View::setAlpha(previous, first ? 0 : 1);
    });
    // Stored before the marker is checked, so mapIndex can point at an entry without a location or
    // outside the list. Readers such as directionAction therefore test the range themselves.
    mapIndex = index;
    // The first call falls back to the agent's position without an error message; later calls
    // report the missing location. The flag is cleared whatever the outcome.
    if (selectTaskMarker(index, true) && !forFirstTime)
        Singleton::shared().showErrorMessage(locationUnavailableText(), ERROR_TYPE::error);
    forFirstTime = false;
    // The table is scrolled only while the panel is shifted down, using the section and row saved
    // with the marker.
    if (mapIndex >= 0 && mapIndex < locationMarkerModel.size() && runningJobsView
        && kit::View::translation(runningJobsView).y() > 0 && runningJobsView->taskListTable) {
        const LocationMarkerModel &model = locationMarkerModel[mapIndex];
        runningJobsView->taskListTable->scrollToRow({model.section, model.row}, kit::TableView::ScrollPosition::top);
    }
}

void HomeBaseController::nextTaskButtonAction()
{
    nextTaskAction(mapIndex + 1);
}

void HomeBaseController::previousTaskButtonAction()
{
    if (mapIndex > 0)
        nextTaskAction(mapIndex - 1);
}

// Finds the task by exact coordinate equality, which works because each marker is created from the
// same point its entry stores. When several tasks share a point, the first in list order is
// chosen. The result is true whether or not an entry matched.
bool HomeBaseController::didTapMarker(kit::MapView &map, kit::MapMarker &marker)
{
    for (int i = 0; i < locationMarkerModel.size(); ++i) {
        const LocationMarkerModel &model = locationMarkerModel[i];
        if (model.location && model.location->latitude() == marker.position().latitude()
            && model.location->longitude() == marker.position().longitude()) {
            if (model.locationMarker)
                marker.setTitle(model.locationMarker->title());
            map.setSelectedMarker(&marker);
            nextTaskAction(i);
            break;
        }
    }
    return true;
}

void HomeBaseController::drawRoutePolylines()
{
    // An empty hasRouting also differs from 1, so routes need an explicit 1.
    if (hasRouting != 1)
        return;
    kit::Dispatch::main([self = QPointer(this)] {
        if (!self || !self->canDrawOnMap())
            return;
        kit::MapView &map = *self->googleMapView;
        // Clearing comes before the check for polylines, so a missing list still removes what was
        // drawn earlier.
        map.clear();
        const auto &encoded = NetworkingHelper::shared().polylines;
        if (!encoded)
            return;
        const QList<QColor> &colours = HomeTasksCore::polylineColorArray();
        for (qsizetype i = 0; i < encoded->size(); ++i) {
            // Stored routes use a factor of 1e6, unlike the 1e5 used for directions replies; the
            // factor has to match the encoding or the points land in the wrong place.
            const auto path = TaskDataModel::decodePolylinePath(encoded->at(i).toString(), 1e6);
            if (!path)
                continue;
            auto line = std::make_shared<kit::MapPolyline>(*path);
            line->setStrokeWidth(5);
            // Colours repeat once the list runs out: with 4 colours, route 5 gets colour 1. The
            // index also counts skipped routes, so one that fails to decode does not shift the
            // colours of the rest.
            line->setStrokeColor(colours[i % colours.size()]);
            map.addPolyline(line);
        }
    });
}

} // namespace drovel
