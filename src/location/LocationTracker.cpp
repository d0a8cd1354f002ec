/*
 * Turns location fixes into queued points and uploads. startLocationTracking configures the
 * process's one location manager and the upload timer; fixes arrive in didUpdateLocations, which
 * records the newest for other readers and passes it to didUpdateLocation. That filter checks
 * sign-in, accuracy and speed against the last reference fix, and acceptFix then stores the
 * position and queues a point, the latter only on duty. Positions and queue changes are written
 * with a delay, while stopping or quitting saves them at once. Session end clears the state in an
 * order that keeps the final save from writing it back.
 */
#include "location/LocationTracker.h"

#include "location/BackgroundTaskManager.h"
#include "location/LiveLocationPayloads.h"
#include "location/LocationShareModel.h"
#include "location/Logging.h"

#include "state/AgentPosition.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <mutex>

namespace drovel {
namespace {

const QString kUserLocationCoordinate = QStringLiteral("userLocationCoordinate");
const QString kBackground = QStringLiteral("Background");

// The newest fix as other threads read it (the agent's position for distance queries).
struct LatestFix {
    std::mutex mutex;
    std::optional<QGeoCoordinate> coordinate;
};
// Shared with the fix source given to AgentPosition, so that source can still run after the
// tracker is destroyed. The mutex guards each use of the coordinate.
std::shared_ptr<LatestFix> g_latest;

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

bool signedIn()
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

bool onDuty()
{
    return defaults().integer(keys::userAvailableStatus) == 1;
}

bool restrictedOrDenied(kit::LocationManager::Authorization status)
{
    using A = kit::LocationManager::Authorization;
    return status == A::restricted || status == A::denied;
}

QString degreesText(double degrees)
{
    return QString::number(degrees, 'f', QLocale::FloatingPointShortest);
}

// The session's two sources read the device's state, never the tracker, so they stay valid
// whichever tracker made them.
void installSessionSources()
{
    Singleton::setLocationServicesSource([] {
        return Singleton::LocationServicesState{
            kit::LocationManager::locationServicesEnabled(),
            restrictedOrDenied(kit::LocationManager::shared().authorizationStatus())};
    });
    Singleton::setBackgroundRefreshSource([] {
        switch (kit::BackgroundTasks::refreshStatus()) {
        case kit::BackgroundTasks::RefreshStatus::denied: return Singleton::BackgroundRefresh::denied;
        case kit::BackgroundTasks::RefreshStatus::restricted: return Singleton::BackgroundRefresh::restricted;
        default: return Singleton::BackgroundRefresh::available;
        }
    });
}

} // namespace

LocationTracker &LocationTracker::shared()
{
    static kit::SharedInstance<LocationTracker> instance([] { return new LocationTracker; });
    return instance.get();
}

LocationTracker::LocationTracker() : m_shareModel(LocationShareModel::shared())
{
    installSessionSources();
    g_latest = std::make_shared<LatestFix>();
    AgentPosition::setCurrentFixSource([latest = g_latest]() -> std::optional<QGeoCoordinate> {
        std::lock_guard lock(latest->mutex);
        return latest->coordinate;
    });
    // A queue changed in the last second reaches the disk at exit too.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // saveQueue only hands the queue to the writer, so the wait has to follow it, or the
            // process could end before the file is written.
            saveQueue();
            m_queue.waitUntilWritten();
        });
}

// Both timers call back into this object and are stopped first. The manager is shared by the
// process, so its delegate is cleared only while it is still this tracker.
LocationTracker::~LocationTracker()
{
    if (locationUpdateTimer)
        locationUpdateTimer->invalidate();
    if (m_positionSave)
        m_positionSave->invalidate();
    // The fix source installed above stays valid: it holds only the latest fix.
    if (locationManager && locationManager->delegate() == this)
        locationManager->setDelegate(nullptr);
}

// ---- Tracking ----

std::optional<double> LocationTracker::uploadPeriod(qint64 batteryUsage)
{
    // Settings 0 and 1 upload every 30 seconds, 2 and 3 every 5; anything else gives no timer.
    if (batteryUsage < 0 || batteryUsage > 3)
        return std::nullopt;
    return batteryUsage < 2 ? 30.0 : 5.0;
}

void LocationTracker::startLocationTracking()
{
    if (locationManager) {
        locationManager->stopMonitoringSignificantLocationChanges();
        locationManager->stopUpdatingLocation();
    }
    // The one manager of the process, reconfigured: its source stays connected once.
    locationManager = &kit::LocationManager::shared();
    locationManager->setDelegate(this);
    locationManager->setDistanceFilter(distanceFilter);
    locationManager->setAllowsBackgroundLocationUpdates(true);

    if (locationUpdateTimer)
        locationUpdateTimer->invalidate();
    locationUpdateTimer.reset();

    const qint64 batteryUsage = defaults().integer(keys::batteryUsage);
    // Overrides the permission given above. Because each start sets it to true first, leaving
    // setting 3 brings background updates back at the next start.
    if (batteryUsage == 3)
        locationManager->setAllowsBackgroundLocationUpdates(false);
    if (const auto period = uploadPeriod(batteryUsage)) {
        locationUpdateTimer = kit::Timer::scheduled(*period, true, [this] { updateLocationToServer(); });
        updateLocationToServer();
    }

    locationManager->requestAlwaysAuthorization();
    locationManager->startUpdatingLocation();
    locationManager->startUpdatingHeading();
}

void LocationTracker::stopLocationTracking()
{
    if (locationUpdateTimer)
        locationUpdateTimer->invalidate();
    locationUpdateTimer.reset();
    m_shareModel.clearTimer();
    auto &manager = kit::LocationManager::shared();
    manager.stopUpdatingLocation();
    manager.stopUpdatingHeading();
    saveQueue();
}

void LocationTracker::updateTrackingForDutyStatus()
{
    // A failed permission check returns without stopping, so tracking that already runs is left as
    // it is; only being signed out or off duty leads to the stop.
    if (signedIn() && onDuty()) {
        if (checkLocationPermission())
            startLocationTracking();
        return;
    }
    stopLocationTracking();
}

void LocationTracker::restartLocationTracking()
{
    if (!checkLocationPermission())
        return;
    m_shareModel.clearTimer();
    if (locationManager)
        locationManager->stopMonitoringSignificantLocationChanges();
    updateTrackingForDutyStatus();
}

void LocationTracker::startSignificantLocationMonitoring()
{
    // Setting 3, or a call before the first start, changes nothing. Otherwise standard updates end
    // here even off duty, and the significant-change ones replace them only for a signed-in agent
    // on duty.
    const qint64 batteryUsage = defaults().integer(keys::batteryUsage);
    if (batteryUsage < 0 || batteryUsage > 2 || !locationManager)
        return;
    locationManager->stopUpdatingLocation();
    if (signedIn() && onDuty())
        locationManager->startMonitoringSignificantLocationChanges();
}

// Checks background refresh first, then location services, then the app's authorization, and stops
// at the first problem. Refresh problems raise an alert, location problems post locationDisabled,
// and this method sets the two session flags to true only when all three checks pass.
bool LocationTracker::checkLocationPermission()
{
    Singleton &session = Singleton::shared();
    auto alertWhenActive = [this](QString message) {
        // The app state is read when the dispatched block runs, not at the time of the check; an
        // app that is inactive then shows no alert.
        kit::Dispatch::main([this, message = std::move(message)] {
            if (kit::Application::applicationState() == kit::Application::State::active)
                showLocationSettingsAlert(message);
        });
    };
    switch (kit::BackgroundTasks::refreshStatus()) {
    case kit::BackgroundTasks::RefreshStatus::denied:
        alertWhenActive(backgroundRefreshDisableText());
        return false;
    case kit::BackgroundTasks::RefreshStatus::restricted:
        alertWhenActive(limitedFunctionsText());
        return false;
    case kit::BackgroundTasks::RefreshStatus::available:
        break;
    }
    auto &center = kit::NotificationCenter::defaultCenter();
    if (!kit::LocationManager::locationServicesEnabled()) {
        session.isLocationEnabled = false;
        center.post(notificationName::locationDisabled, {}, this);
        return false;
    }
    if (restrictedOrDenied(kit::LocationManager::shared().authorizationStatus())) {
        center.post(notificationName::locationDisabled, {}, this);
        return false;
    }
    session.isBackgroundRefreshEnabled = true;
    session.isLocationEnabled = true;
    return true;
}

void LocationTracker::showLocationSettingsAlert(const QString &message)
{
    Singleton::shared().isBackgroundRefreshEnabled = false;
    auto *alert = new kit::AlertController(QString(), message);
    alert->addAction(kit::AlertAction(settingsText(), kit::AlertAction::Style::normal, [](const kit::AlertAction &) {
        kit::Application::openURL(QUrl(kit::Application::openSettingsURLString));
    }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::normal, [this](const kit::AlertAction &) {
        // Cancel still answers whoever waits for a position: with the newest fix, or with latitude
        // 0, longitude 0 when there is none.
        kit::Location there;
        there.coordinate = QGeoCoordinate(0, 0);
        if (myLocation)
            there = *myLocation;
        kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates,
                                                      {{kUserLocationCoordinate, QVariant::fromValue(there)}}, this);
    }));
    // The alert may be gone by the time the block runs, hence the guarded pointer. With no root
    // controller to present it, nothing would take the alert over, so it is deleted.
    kit::Dispatch::main([alert = QPointer<kit::AlertController>(alert)] {
        if (!alert)
            return;
        const auto window = Singleton::shared().appWindow;
        kit::ViewController *root = window ? window->rootViewController() : nullptr;
        if (root)
            root->present(alert, true);
        else
            alert->deleteLater();
    });
}

std::optional<kit::Location> LocationTracker::getLastUserLocation()
{
    // Both keys must be present before AgentPosition is asked for the stored value. The result is
    // given only a coordinate; its other fields keep their defaults and tell nothing of the fix's
    // time or accuracy.
    const auto stored = defaults().dictionary(keys::lastUserLocation);
    if (!stored || !stored->contains(QStringLiteral("latitude")) || !stored->contains(QStringLiteral("longitude")))
        return std::nullopt;
    const auto coordinate = AgentPosition::lastStoredLocation();
    if (!coordinate)
        return std::nullopt;
    kit::Location last;
    last.coordinate = *coordinate;
    return last;
}

// The order matters: stopLocationTracking ends in saveQueue, which writes any waiting position and
// the queue. Both are emptied first, so that save finds no position and stores an empty list.
void LocationTracker::stopAndClearForSessionEnd()
{
    // Nothing of this session may be written after the clean-up has cleared it.
    m_unsavedPosition.reset();
    m_queue.clear();
    stopLocationTracking();
    sendFirstTimeLocation = true;
    // The next agent's first fix measures from nothing of this session.
    myLastLocation.reset();
    myLocation.reset();
    myLocationAccuracy.reset();
    if (g_latest) {
        std::lock_guard lock(g_latest->mutex);
        g_latest->coordinate.reset();
    }
}

qsizetype LocationTracker::removeAcknowledgedLocations(const QString &sentLocations)
{
    const QJsonDocument sent = QJsonDocument::fromJson(sentLocations.toUtf8());
    if (!sent.isArray())
        return 0;
    return m_queue.removeAcknowledged(sent.array());
}

// ---- Delegate ----

void LocationTracker::didChangeAuthorization(Authorization status)
{
    Singleton::shared().isLocationEnabled =
        status == Authorization::authorizedAlways || status == Authorization::authorizedWhenInUse;
}

void LocationTracker::didFailWithError(const QString &error)
{
    qCWarning(lcLocation).noquote() << "========= didFailWithError ========= " + error;
    Singleton::shared().isLocationEnabled = false;
}

void LocationTracker::didUpdateHeading(double degrees)
{
    heading = degrees;
}

// Only the last fix of a batch is used. It reaches the fix source, the live location and the
// first-fix notification ahead of the accuracy filter, so a poor fix still counts there though it
// is not queued. An empty batch still begins a background task.
void LocationTracker::didUpdateLocations(const QList<kit::Location> &locations)
{
    Singleton::shared().isLocationEnabled = true;
    m_shareModel.bgTask = &BackgroundTaskManager::shared();
    m_shareModel.bgTask->beginNewBackgroundTask();
    if (locations.isEmpty())
        return;
    const kit::Location &fix = locations.last();
    myLocation = fix;
    {
        std::lock_guard lock(g_latest->mutex);
        g_latest->coordinate = fix.coordinate;
    }
    sendLiveLocation(fix);
    // A negative accuracy is the source saying it has none: such a fix is never accurate enough.
    myLocationAccuracy = fix.horizontalAccuracy >= 0 ? std::optional<double>(fix.horizontalAccuracy) : std::nullopt;
    if (sendFirstTimeLocation)
        postFirstFix(fix);
    const qint64 batteryUsage = defaults().integer(keys::batteryUsage);
    if (batteryUsage >= 0 && batteryUsage <= 3)
        didUpdateLocation();
}

void LocationTracker::postFirstFix(const kit::Location &fix)
{
    // Written at once instead of after the delay, and before the post, so a listener that reads
    // the stored position finds this fix.
    storeLastUserLocation(fix.coordinate, true);
    kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates,
                                                  {{kUserLocationCoordinate, QVariant::fromValue(fix)}}, this);
    sendFirstTimeLocation = false;
}

// ---- The fix filter ----

void LocationTracker::didUpdateLocation()
{
    if (!myLocation)
        return;
    // The direct upload sends what was queued before this fix.
    const bool background = defaults().string(keys::applicationMode) == kBackground;
    const QList<LocationPoint> snapshot = background ? m_queue.points() : QList<LocationPoint>();

    if (signedIn() && myLocationAccuracy && *myLocationAccuracy < accuracyLimit) {
        if (myLastLocation) {
            // Measures the speed and, as a side effect, calls fillGap over a long gap, even when
            // the fix is then refused. A refused fix is not queued, yet it becomes the reference,
            // so one jump does not condemn the fixes that follow it.
            const float measured = requestRoutePoints();
            if (measured < speedLimit)
                acceptFix(true);
            else
                myLastLocation = myLocation;
        } else {
            // The first fix has nothing to measure a speed from. It posts autoArrival whatever
            // hasArrived says; acceptFix is told to skip its own check, so the notification goes
            // out once.
            acceptFix(false);
            kit::NotificationCenter::defaultCenter().post(notificationName::autoArrival, {}, this);
        }
    }

    // Needs at least 5 points queued before this fix. They stay in the queue here;
    // removeAcknowledgedLocations takes out those that are confirmed.
    if (background && !defaults().boolValue(keys::isHitInProgress) && snapshot.size() >= 5) {
        QJsonArray sent;
        for (const LocationPoint &p : snapshot)
            sent.append(p.toJson());
        postLocations(QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Indented)));
    }
}

// Needs myLocation to be set. The reference moves on even when appendLocationPoint refuses the
// point off duty, so going on duty later measures from a recent fix.
void LocationTracker::acceptFix(bool withArrivalCheck)
{
    const kit::Location &fix = *myLocation;
    storeLastUserLocation(fix.coordinate);
    LocationPoint point;
    point.latitude = fix.coordinate.latitude();
    point.longitude = fix.coordinate.longitude();
    point.timeMSecs = double(fix.timestamp.toMSecsSinceEpoch());
    point.tmStmp = LocationPoint::timestampText(point.timeMSecs);
    point.battery = LocationPoint::currentBattery();
    point.accuracy = myLocationAccuracy.value_or(0);
    point.bearing = heading.value_or(0);
    if (withArrivalCheck) {
        const QString arrived = defaults().string(keys::hasArrived).value_or(QString());
        if (arrived == QLatin1String("0") || arrived == QLatin1String("2"))
            kit::NotificationCenter::defaultCenter().post(notificationName::autoArrival, {}, this);
    }
    appendLocationPoint(std::move(point));
    myLastLocation = myLocation;
}

float LocationTracker::requestRoutePoints()
{
    if (!myLastLocation || !myLocation)
        return 0;
    const double elapsed = (myLocation->timestamp.toMSecsSinceEpoch() - myLastLocation->timestamp.toMSecsSinceEpoch()) / 1000.0;
    const double distance = myLocation->distanceFrom(*myLastLocation);
    if (distance > gapDistance)
        fillGap(*myLastLocation, *myLocation);
    // 150 m in 10 s gives 15. Two fixes with one timestamp divide by zero: no distance gives NaN,
    // returned as 0, while a real distance gives infinity, which is below no limit. A fix older
    // than the reference gives a negative speed, also returned as 0. The member keeps the raw
    // quotient.
    speed = float(distance) / float(elapsed);
    if (std::isnan(speed))
        return 0;
    return std::max(speed, 0.0f);
}

bool LocationTracker::mayQueue() const
{
    return signedIn() && onDuty();
}

void LocationTracker::appendLocationPoint(LocationPoint point, LocationQueue::Identity identity)
{
    if (!mayQueue())
        return;
    m_queue.add(std::move(point), identity);
}

// Every write of the user defaults is a file write, so a fix's position waits up to a second for
// the next; the first fix after a start is written at once.
void LocationTracker::storeLastUserLocation(const QGeoCoordinate &coordinate, bool atOnce)
{
    m_unsavedPosition = coordinate;
    if (atOnce) {
        saveLastUserLocation();
        return;
    }
    // A running timer is left alone and writes whatever position is newest when it fires: fixes at
    // 0, 0.4 and 0.8 seconds cause one write at about 1 second, holding the third.
    if (!(m_positionSave && m_positionSave->isValid()))
        m_positionSave = kit::Timer::scheduled(LocationQueue::saveDelay, false, [this] { saveLastUserLocation(); });
}

void LocationTracker::saveLastUserLocation()
{
    // Cancels the timer so a direct call is not followed by a second write; with no waiting
    // position the defaults are left untouched.
    if (m_positionSave)
        m_positionSave->invalidate();
    m_positionSave.reset();
    if (!m_unsavedPosition)
        return;
    const QGeoCoordinate c = *m_unsavedPosition;
    m_unsavedPosition.reset();
    defaults().setDictionary(keys::lastUserLocation, {{QStringLiteral("latitude"), degreesText(c.latitude())},
                                                      {QStringLiteral("longitude"), degreesText(c.longitude())}});
}

void LocationTracker::saveQueue()
{
    saveLastUserLocation();
    m_queue.save();
}

} // namespace drovel
