/*
 * Draws the route from the agent to the selected task and hands navigation over to another
 * application or the web. requestRouteToSelectedTask asks one of two directions services, and the
 * matching response handler reduces the reply to an encoded line for showRoutePolyline or, failing
 * that, to a camera fit on the two end points. Navigation is separate: directionAction takes its
 * destination from locationMarkerModel at mapIndex, not from the selected task, and picks the
 * target by a stored setting. A latitude and longitude of 0 together stand for a missing point
 * throughout the route code.
 */
#include "home/HomeBaseController.h"

#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/JobModel.h"
#include "widgets/WebDirectionsAlert.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Application.h"
#include "kit/core/Bundle.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QUrl>

namespace drovel {

namespace {
constexpr double kTransaction = 1.0;
// Bottom camera margin, larger than the 20 to 40 used on the other sides, so the fitted route sits
// higher in the view.
constexpr double kRouteBottom = 95;
constexpr double kRerouteDistance = 200; // metres the agent moves before the route is asked again
constexpr double kDirectionsPrecision = 1e5;

// No point: none at all, or both values exactly 0 (what a reply without a place carries).
bool hasPoint(const QGeoCoordinate &c)
{
    // Both values have to be 0 to count as missing: a place on the equator such as (0, 36.8) is
    // kept. A default-constructed coordinate is already invalid.
    return c.isValid() && !(c.latitude() == 0 && c.longitude() == 0);
}

// Gives the camera fit zero, one or two points, so a missing origin does not stretch the view out
// to (0, 0).
QList<QGeoCoordinate> points(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    QList<QGeoCoordinate> list;
    for (const QGeoCoordinate &c : {a, b})
        if (hasPoint(c))
            list << c;
    return list;
}
} // namespace

// Called with a selected task and a position fix, it sends a request only for the first position
// or after enough movement from the last one. A move of 150 metres is ignored, exactly 200 as
// well, and 201 asks again.
void HomeBaseController::requestRouteToSelectedTask(kit::ViewController *)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const auto here = AgentPosition::now();
    if (!task || !here)
        return;
    if (myCurrentLocation && here->distanceTo(*myCurrentLocation) <= kRerouteDistance)
        return;
    // Recorded before the request goes out, so calls made while a reply is pending are held back
    // by the same distance rule.
    myCurrentLocation = here;
    const QGeoCoordinate origin = *here;
    const auto target = JobModel::taskCoordinate(*task);
    // The (0, 0) fallback matters for the first service, which is asked even without a task
    // coordinate; the second is asked only when there is one. hasPoint later filters the
    // placeholder out.
    const QGeoCoordinate destination = target.value_or(QGeoCoordinate(0, 0));
    const QPointer self(this);
    if (Singleton::shared().isOstrelMaps) {
        NetworkingHelper::shared().requestDirections(
            origin.latitude(), origin.longitude(), destination.latitude(), destination.longitude(),
            [self, origin, destination](const QJsonObject &reply) {
                if (self)
                    self->onOstrelDirectionsResponse(reply, origin, destination);
            },
            this);
    } else if (target) {
        NetworkingHelper::shared().fetchGoogleDirections(
            origin.latitude(), origin.longitude(), destination.latitude(), destination.longitude(),
            [self, origin, destination](const QJsonObject &reply) {
                if (self)
                    self->onGoogleDirectionsResponse(reply, origin, destination);
            },
            this);
    }
}

// Handles three shapes of reply. No data object fits the two points without a marker, data without
// paths fits them with a destination marker, and a usable first path is drawn.
void HomeBaseController::onOstrelDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin,
                                                    const QGeoCoordinate &destination)
{
    const auto data = json::object(reply, replyKey::data);
    if (!data) {
        kit::Dispatch::main([self = QPointer(this), origin, destination] {
            if (self)
                self->fitOriginAndDestination(origin, destination);
        });
        return;
    }
    if (!data->contains(QStringLiteral("paths"))) {
        fitRouteOnMap(origin, destination, kRouteBottom);
        return;
    }
    // An empty or malformed paths value needs no check of its own: Qt returns an undefined value
    // for an index out of range and an empty object from it, so points is missing and the plain
    // fit below is used.
    const QJsonObject first = data->value(QStringLiteral("paths")).toArray().at(0).toObject();
    const auto points = json::text(first, QStringLiteral("points"));
    const QJsonValue distance = first.value(QStringLiteral("distance"));
    // A distance of 0 is accepted; a missing, textual or negative one is not.
    if (points && distance.isDouble() && distance.toDouble() >= 0)
        showRoutePolyline(*points, origin, destination, kRouteBottom);
    else
        fitRouteOnMap(origin, destination, kRouteBottom);
}

// Differs from the other handler in its last case: an incomplete first route does not fall back to
// fitting the end points. A missing routes array or an empty one still does.
void HomeBaseController::onGoogleDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin,
                                                    const QGeoCoordinate &destination)
{
    const auto routes = json::array(reply, QStringLiteral("routes"));
    if (!routes) {
        kit::Dispatch::main([self = QPointer(this), origin, destination] {
            if (self)
                self->fitOriginAndDestination(origin, destination);
        });
        return;
    }
    if (routes->isEmpty()) {
        fitRouteOnMap(origin, destination, kRouteBottom);
        return;
    }
    if (!routes->at(0).isObject())
        return;
    const QJsonObject route = routes->at(0).toObject();
    // Each missing level yields an empty object, so a reply without legs or distance ends as a
    // value that is not a number and fails the check below.
    const QJsonObject leg = route.value(QStringLiteral("legs")).toArray().at(0).toObject();
    const QJsonValue value = leg.value(QStringLiteral("distance")).toObject().value(QStringLiteral("value"));
    const auto points = json::text(route.value(QStringLiteral("overview_polyline")).toObject(), QStringLiteral("points"));
    // Any part missing or a negative distance leaves the map as it is.
    if (points && value.isDouble() && value.toDouble() >= 0)
        showRoutePolyline(*points, origin, destination, kRouteBottom);
}

void HomeBaseController::showRoutePolyline(const QString &points, const QGeoCoordinate &origin,
                                           const QGeoCoordinate &destination, double bottom)
{
    kit::Dispatch::main([self = QPointer(this), points, origin, destination, bottom] {
        if (!self || !self->canDrawOnMap())
            return;
        kit::MapView &map = *self->googleMapView;
        // Removes the earlier route and destination marker first. fitRouteOnMap adds the new
        // marker, so it has to come after this call or its marker would be wiped.
        map.clear();
        // Captures the block's locals by reference, so this relies on the transaction running the
        // function before it returns.
        map.transaction(kTransaction, [&] {
            auto line = std::make_shared<kit::MapPolyline>(
                TaskDataModel::decodePolylinePath(points, kDirectionsPrecision).value_or(TaskDataModel::Path()));
            line->setStrokeWidth(4);
            line->setStrokeColor(themeBlue);
            line->setTappable(true);
            map.addPolyline(line);
            self->fitRouteOnMap(origin, destination, bottom);
            map.animateToViewingAngle(90);
        });
    });
}

// Marks the destination and jumps the camera to hold both ends, without animation. Nothing happens
// without a real destination, while a missing origin just leaves the destination as the one point
// to fit. It does not clear the map, so earlier drawings stay unless the caller removed them.
void HomeBaseController::fitRouteOnMap(const QGeoCoordinate &origin, const QGeoCoordinate &destination, double bottom)
{
    if (!hasPoint(destination))
        return;
    kit::Dispatch::main([self = QPointer(this), origin, destination, bottom] {
        if (!self || !self->canDrawOnMap())
            return;
        kit::MapView &map = *self->googleMapView;
        // Padding is reset before the camera is computed, so the margins passed below are not
        // added to an older inset.
        map.setPadding({});
        auto marker = std::make_shared<kit::MapMarker>(destination);
        const TaskPtr task = Singleton::shared().selectedTaskDetails;
        marker->setIcon(QPixmap::fromImage(JobModel::selectedMarkerImage(task ? task->jobStatus : std::nullopt)));
        map.addMarker(marker);
        map.moveCamera(map.cameraForCoordinates(points(origin, destination), QMarginsF(20, 30, 20, bottom)));
    });
}

// Fallback for a reply without route data: animates the camera and adds no marker. It touches the
// map directly, which is why both handlers queue the call on the main dispatcher.
void HomeBaseController::fitOriginAndDestination(const QGeoCoordinate &origin, const QGeoCoordinate &destination)
{
    if (!canDrawOnMap())
        return;
    kit::MapView &map = *googleMapView;
    map.setPadding({});
    map.transaction(kTransaction, [&] {
        map.animateToCamera(map.cameraForCoordinates(points(origin, destination), QMarginsF(20, 40, 20, kRouteBottom)));
        map.animateToViewingAngle(45);
    });
}

// Replaces any earlier button with a new one, which starts fully transparent and has to be faded
// in elsewhere. Because the button is new, a plain connection cannot double up.
void HomeBaseController::addDirectionButton()
{
    if (directionButton)
        directionButton->deleteLater();
    auto *button = new QPushButton(view());
    kit::View::setAlpha(button, 0);
    const double width = constants::screenWidth();
    // At a width of 375 on a phone, x is 300 and y is minimizeOrigin plus 50 plus the top inset.
    // The 50 by 50 frame with radius 25 gives a circle.
    const double x = width - (kit::Device::isPad() ? 140 : 75);
    const double y = minimizeOrigin + width * 0.13333333333333333 + constants::safeAreaTopInset();
    kit::View::setFrame(button, QRect(int(x), int(y), 50, 50));
    kit::View::setBackgroundColor(button, themeBlue);
    button->setIcon(QPixmap::fromImage(kit::Bundle::framework()->image(QStringLiteral("getDirectionsLarge"))));
    kit::View::setCornerRadius(button, 25);
    connect(button, &QPushButton::clicked, this, &HomeBaseController::directionAction);
    button->show();
    directionButton = button;
}

void HomeBaseController::enableDirectionButton()
{
    if (directionButton)
        directionButton->setEnabled(true);
}

// Starts navigation to the task at mapIndex. The button is disabled at once against repeated
// clicks, and its re-enabling is scheduled before the early returns, so each way out gets it back.
void HomeBaseController::directionAction()
{
    if (directionButton)
        directionButton->setEnabled(false);
    kit::Dispatch::mainAfter(0.5, [self = QPointer(this)] {
        if (self)
            self->enableDirectionButton();
    });
    const QString event = QStringLiteral("task_detail_map_navigation_start");
    // Logged before the destination is checked, so clicks that end in the location error are
    // counted too.
    kit::Analytics::logEvent(event);
    kit::CrashReports::logCustomEvent(event);

    const bool known = mapIndex >= 0 && mapIndex < locationMarkerModel.size();
    // Empty both for an index outside the list and for an entry kept without a point.
    const auto destination = known ? locationMarkerModel[mapIndex].location : std::nullopt;
    if (!destination) {
        Singleton::shared().showErrorMessage(locationUnavailableText(), ERROR_TYPE::error);
        return;
    }
    const QGeoCoordinate origin = AgentPosition::currentFix().value_or(QGeoCoordinate(0, 0));
    kit::UserDefaults &defaults = kit::UserDefaults::standard();
    // Without a stored integer choice nothing is opened and no message is shown.
    if (defaults.kind(keys::navigationMap) != kit::UserDefaults::Kind::Integer)
        return;
    const qint64 choice = defaults.integer(keys::navigationMap);
    if (choice == 2) {
        openInMaps();
        return;
    }
    const QString mode = Singleton::shared().directionsMode();
    // Every choice but 0 tries the Waze link, so the alert names Waze for all of them.
    const QString appName = choice == 0 ? googleMapText() : wazeText();
    const QUrl link(Singleton::navigationURLString(mode, destination->latitude(), destination->longitude()));
    // An empty link string makes an invalid QUrl and ends here, before the alert.
    if (!link.isValid())
        return;
    if (kit::Application::canOpenURL(link))
        kit::Application::openURL(link);
    else
        showNavigationAppMissingAlert(appName, mode, origin, *destination);
}

// Looks up the destination again from mapIndex rather than receiving it, and returns silently when
// there is none. An unknown agent position is sent as (0, 0).
void HomeBaseController::openInMaps()
{
    // There is no system maps application here: the web map's driving directions stand in for it.
    const bool known = mapIndex >= 0 && mapIndex < locationMarkerModel.size();
    const auto destination = known ? locationMarkerModel[mapIndex].location : std::nullopt;
    if (!destination)
        return;
    const QGeoCoordinate origin = AgentPosition::currentFix().value_or(QGeoCoordinate(0, 0));
    kit::Application::openURL(QUrl(Singleton::webDirectionsURLString(
        origin.latitude(), origin.longitude(), destination->latitude(), destination->longitude(),
        QStringLiteral("driving"))));
}

// Offers the same trip as a web link, keeping the travel mode of the application link that could
// not be opened.
void HomeBaseController::showNavigationAppMissingAlert(const QString &appName, const QString &mode,
                                                       const QGeoCoordinate &origin, const QGeoCoordinate &destination)
{
    const QUrl web(Singleton::webDirectionsURLString(origin.latitude(), origin.longitude(), destination.latitude(),
                                                     destination.longitude(), mode));
    present(makeWebDirectionsAlert(appName, web), true);
}

} // namespace drovel
