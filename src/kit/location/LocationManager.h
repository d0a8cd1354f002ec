#pragma once
#include "kit/location/Location.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

namespace kit {

class Timer;

// What the location manager tells its owner. Every call comes on the main thread.
class LocationManagerDelegate {
public:
    enum class Authorization { notDetermined = 0, restricted = 1, denied = 2, authorizedAlways = 3, authorizedWhenInUse = 4 };

    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(const QList<Location> &locations) = 0;
    virtual void didChangeAuthorization(Authorization) {}
    virtual void didFailWithError(const QString &) {}
    // Degrees clockwise from north: the direction of travel the source reports (no compass here).
    virtual void didUpdateHeading(double) {}
};

// The one location manager of the process, on Qt Positioning. Fixes come from the source the
// factory makes (by default an NMEA log named by $DROVEL_NMEA_LOG, replayed at its own pace, else
// the system's source) or from deliver(); either way they pass the same distance filter.
// Authorisation and the location-services switch are settings here: the system grants nothing.
// A source that cannot be made or stays silent turns location services off; it never stops the
// process. Main thread only.
class LocationManager : public QObject {
    Q_OBJECT
public:
    using Authorization = LocationManagerDelegate::Authorization;
    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    // Metres of travel the significant-change stand-in waits for.
    static constexpr double significantChangeDistance = 500;
    // Seconds a started source may stay silent before location services count as off.
    static constexpr double sourceSilenceLimit = 60;
    // How HDOP becomes an accuracy for NMEA sources: metres of range error per unit of HDOP.
    static constexpr double nmeaRangeError = 5;

    static LocationManager &shared();

    // Test and demo settings: the location-services switch and the agent's answer on permission.
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    Authorization authorizationStatus() const { return m_authorization; }
    // Tells the delegate when it changes.
    void setAuthorizationStatus(Authorization status);
    // Recorded only: there is no one to ask.
    void requestAlwaysAuthorization() { ++m_alwaysRequests; }
    int alwaysAuthorizationRequests() const { return m_alwaysRequests; }

    void setDelegate(LocationManagerDelegate *delegate) { m_delegate = delegate; }
    LocationManagerDelegate *delegate() const { return m_delegate; }

    // Metres between delivered fixes; 0 or less delivers every fix.
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }
    double distanceFilter() const { return m_distanceFilter; }
    void setAllowsBackgroundLocationUpdates(bool allows) { m_background = allows; }
    bool allowsBackgroundLocationUpdates() const { return m_background; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_updating; }
    void startUpdatingHeading() { m_heading = true; }
    void stopUpdatingHeading() { m_heading = false; }
    bool isUpdatingHeading() const { return m_heading; }
    // The stand-in for significant changes: fixes at least 500 m apart while standard updates are off.
    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isMonitoringSignificantChanges() const { return m_significant; }

    // The last fix delivered.
    std::optional<Location> location() const { return m_lastDelivered; }

    // The seam tests push fixes through; it behaves exactly as a fix from the source.
    void deliver(const Location &fix);
    static Location locationFrom(const QGeoPositionInfo &info);

    // The factory used at the next start that needs a source. The test reset leaves none, so
    // tests see only what they deliver.
    static void setSourceFactory(SourceFactory factory);
    static SourceFactory defaultSourceFactory();
    // A log replayed at its own pace on kit::Clock, void fixes left out; nullptr without the file.
    static QGeoPositionInfoSource *nmeaReplaySource(const QString &logPath, QObject *parent);
    // Sources made so far (each is connected once and kept for the process).
    int sourcesMade() const { return m_sourcesMade; }

    ~LocationManager() override;

private:
    LocationManager();
    void ensureSource();
    void runSource();
    void onPositionUpdated(const QGeoPositionInfo &info);
    void sourceFailed(const QString &why);
    double effectiveFilter() const;

    LocationManagerDelegate *m_delegate = nullptr;
    Authorization m_authorization = Authorization::notDetermined;
    int m_alwaysRequests = 0;
    double m_distanceFilter = 0;
    bool m_background = false;
    bool m_updating = false;
    bool m_heading = false;
    bool m_significant = false;
    bool m_sourceTried = false;
    bool m_heardFromSource = false;
    int m_sourcesMade = 0;
    QPointer<QGeoPositionInfoSource> m_source;
    std::shared_ptr<Timer> m_silence;
    std::optional<Location> m_lastDelivered;
};

} // namespace kit
