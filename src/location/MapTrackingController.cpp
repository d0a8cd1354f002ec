/*
 * Shows a stored path on a map beneath a navigation bar, taking its data from the user defaults
 * and not from the tracker. The map is made in loadView, the bar and the observer are added in
 * viewDidLoad, and each appearance moves the camera before it draws. The updatePath notification
 * carries no points that are read here, so the array must be stored before the notice is posted.
 * The two stored records differ in form: the last position holds its numbers as text and the path
 * holds them as numbers, so each has its own strict reader.
 */
#include "location/MapTrackingController.h"

#include "location/ScreenNavigationBar.h"

#include "state/Constants.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"

#include "kit/ui/Application.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QMetaType>

namespace drovel {
namespace {

std::optional<double> numberIn(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<double> numericText(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

} // namespace

MapTrackingController::MapTrackingController(QObject *parent) : kit::ViewController(parent) {}

MapTrackingController::~MapTrackingController() = default;

QWidget *MapTrackingController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    googleMapView = new kit::MapView(view);
    return view;
}

void MapTrackingController::viewDidLoad()
{
    googleMapView->setTrafficEnabled(true);
    googleMapView->setMyLocationEnabled(true);
    // The controller goes in twice, as the screen that holds the bar and as the delegate that gets
    // backAction. The result can be null, so later uses test it.
    navigation = addScreenNavigationBar(this, this, QStringLiteral("Live Tracking"), constants::navigationBarHeight());
    if (navigation)
        kit::View::setBackgroundColor(navigation, colors::themeColor());
    // Once for the screen's life, not once per appearance: one post redraws once.
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::updatePath,
                                                         [this](const kit::Notification &) { updatePath(); });
    layoutContent();
}

void MapTrackingController::viewWillAppear(bool)
{
    const auto stored = kit::UserDefaults::standard().dictionary(keys::lastUserLocation);
    if (stored) {
        const auto latitude = numericText(*stored, QStringLiteral("latitude"));
        const auto longitude = numericText(*stored, QStringLiteral("longitude"));
        if (latitude && longitude && googleMapView) {
            originCoordinate = QGeoCoordinate(*latitude, *longitude);
            // Starts from the present camera so that only the target and the zoom change.
            kit::CameraPosition camera = googleMapView->camera();
            camera.target = *originCoordinate;
            camera.zoom = 16;
            googleMapView->moveCamera(camera);
        }
    }
    updatePath();
}

void MapTrackingController::updatePath()
{
    // Map drawing happens only while the application is in front.
    if (!googleMapView || kit::Application::applicationState() == kit::Application::State::background)
        return;
    path.clear();
    const auto entries = kit::UserDefaults::standard().array(keys::updatingPathLocationArray).value_or(QVariantList());
    for (const QVariant &entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap point = entry.toMap();
        const auto latitude = numberIn(point, QStringLiteral("Latitude"));
        const auto longitude = numberIn(point, QStringLiteral("Longitude"));
        if (latitude && longitude)
            path.append(QGeoCoordinate(*latitude, *longitude));
    }
    // Clearing comes before the empty test, so a path that has been emptied also takes its old
    // line off the map.
    googleMapView->clear();
    if (path.isEmpty())
        return;
    auto line = std::make_shared<kit::MapPolyline>(path);
    line->setStrokeColor(QColor(0, 122, 255)); // the platform's standard blue
    line->setStrokeWidth(8);
    line->setGeodesic(true);
    googleMapView->addPolyline(line);
}

void MapTrackingController::backAction()
{
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

void MapTrackingController::layoutContent()
{
    QWidget *v = view();
    if (googleMapView)
        googleMapView->setGeometry(v->rect());
    if (navigation) {
        navigation->setGeometry(0, 0, v->width(), navigation->height());
        // The map and the bar are siblings in the same view; raising the bar keeps the full-size
        // map from covering it.
        navigation->raise();
    }
}

} // namespace drovel
