#pragma once
#include "location/LocationQueue.h"

#include "kit/location/BackgroundTasks.h"
#include "kit/location/Location.h"
#include "kit/location/LocationManager.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class Timer;
}

namespace drovel {

class LocationShareModel;

// The one tracker of the process. While the agent is signed in and on duty it keeps the location
// manager running, filters the fixes, queues the accepted ones as location points and uploads the
// queue on a timer; it keeps the last known position, reports the first fix, raises auto-arrival,
// fills route gaps and sends live-location datagrams. Created on first use; main thread only.
class LocationTracker : public QObject, public kit::LocationManagerDelegate {
    Q_OBJECT
public:
    static LocationTracker &shared();

    static constexpr double accuracyLimit = 20;   // metres: a fix must be more accurate than this
    static constexpr float speedLimit = 39;       // metres per second: faster fixes are jumps
    static constexpr double gapDistance = 200;    // metres between fixes that start gap filling
    static constexpr double distanceFilter = 20;  // metres

    // The reference fix: the last accepted fix, the last dropped fast fix or the end of a filled gap.
    std::optional<kit::Location> myLastLocation;
    // The newest fix received, and its accuracy.
    std::optional<kit::Location> myLocation;
    std::optional<double> myLocationAccuracy;
    bool sendFirstTimeLocation = true;
    std::shared_ptr<kit::Timer> locationUpdateTimer;
    QPointer<kit::LocationManager> locationManager;
    float speed = 0;
    std::optional<double> heading;

    // ---- Tracking ----
    void startLocationTracking();
    // When permitted: clears the share model's timer, stops significant changes, applies the duty rule.
    void restartLocationTracking();
    void stopLocationTracking();
    // True when tracking may run; records the session's flags; may alert or post "locationDisabled".
    bool checkLocationPermission();
    // Starts tracking when signed in, on duty and permitted; stops it when signed out or off duty.
    void updateTrackingForDutyStatus();
    void startSignificantLocationMonitoring();
    void showLocationSettingsAlert(const QString &message);
    // "lastUserLocation" as a location; absent when missing or unreadable.
    static std::optional<kit::Location> getLastUserLocation();

    // The log-out clean-up's part: tracking stopped, the queue emptied (stored at once), the next
    // fix reported as the first.
    void stopAndClearForSessionEnd();

    // ---- The queue ----
    const LocationQueue &queue() const { return m_queue; }
    // The queue as the upload sends it (pretty-printed JSON).
    QString locationsText() const { return m_queue.toJsonText(); }
    // After any upload of the queue (this tracker's, the status workflow's, the ride screen's): for
    // each point of the sent text, the first queued point with its "tm_stmp" goes. Points queued
    // meanwhile stay. A text that is not a JSON array removes nothing.
    qsizetype removeAcknowledgedLocations(const QString &sentLocations);
    // Saves the queue (its file) and the last position (the user defaults) now; they wait up to a second.
    void saveQueue();

    // ---- Location manager delegate ----
    void didUpdateLocations(const QList<kit::Location> &locations) override;
    void didChangeAuthorization(Authorization status) override;
    void didFailWithError(const QString &error) override;
    void didUpdateHeading(double degrees) override;

    // ---- Upload ----
    // The timer upload: the whole queue when the network is reachable, nothing is in flight and the
    // queue is not empty.
    void updateLocationToServer();
    // Starts one upload of the text unless one is in flight or the agent is signed out or off duty.
    void postLocations(const QString &locations);
    // The silent upload a push asks for: the duty rule, then the queue (or the battery alone).
    void uploadSavedLocations();
    void onUploadReply(bool success, const QJsonObject &reply);
    // Seconds between timer uploads for a "batteryUsage" mode; absent: no timer.
    static std::optional<double> uploadPeriod(qint64 batteryUsage);

    // ---- Gap filling ----
    // The encoded route of a directions reply: the maker's map service's ("data", "paths",
    // "points") and Google's (the first leg with a whole-number distance, "overview_polyline").
    static std::optional<QString> routeFromMapServiceReply(const QJsonObject &reply);
    static std::optional<QString> routeFromGoogleReply(const QJsonObject &reply);
    // Route requests not answered yet.
    int routesInFlight() const { return m_routesInFlight; }

    ~LocationTracker() override;

private:
    LocationTracker();
    void didUpdateLocation();
    void acceptFix(bool withArrivalCheck);
    void appendLocationPoint(LocationPoint point, LocationQueue::Identity identity = LocationQueue::Identity::asGiven);
    float requestRoutePoints();
    void storeLastUserLocation(const QGeoCoordinate &coordinate, bool atOnce = false);
    void saveLastUserLocation();
    void postFirstFix(const kit::Location &fix);
    bool mayQueue() const;
    void endSessionAfterRefusedToken();

    // Gap filling (LocationTrackerRoutes.cpp).
    void fillGap(const kit::Location &from, const kit::Location &to);
    void onRoute(const QString &encodedPath, const kit::Location &from, const kit::Location &to);

    LocationShareModel &m_shareModel;
    LocationQueue m_queue;
    std::optional<QGeoCoordinate> m_unsavedPosition;
    std::shared_ptr<kit::Timer> m_positionSave;
    int m_routesInFlight = 0;
};

} // namespace drovel
