/*
 * Runs one position source and turns its reports into filtered delegate calls. The start and stop
 * calls set a flag and leave the rest to runSource, which makes the source on first need and
 * switches it on or off. Reports go from onPositionUpdated through locationFrom to deliver, which
 * drops fixes that were not asked for or lie too near the last one delivered. Failures meet in
 * sourceFailed, which clears the process-wide services flag; the first report from the source sets
 * it again.
 */
#include "kit/location/LocationManager.h"

#include "kit/core/Clock.h"
#include "kit/core/Logging.h"
#include "kit/location/NmeaReplayDevice.h"
#include "kit/core/Shared.h"

#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <atomic>
#include <mutex>

namespace kit {
namespace {
std::atomic<bool> g_servicesEnabled{true};

std::mutex g_factoryMutex;
// Callers hold g_factoryMutex for as long as they use the returned reference, since
// setSourceFactory assigns to the same object.
LocationManager::SourceFactory &factory()
{
    static LocationManager::SourceFactory f = LocationManager::defaultSourceFactory();
    return f;
}

// After a test reset no platform source is made: tests deliver their fixes. Registered as the
// library loads, so a test's first manager never reaches the machine's own source.
[[maybe_unused]] const bool g_resetRegistered = [] {
    Shared::registerReset([] {
        g_servicesEnabled = true;
        std::lock_guard lock(g_factoryMutex);
        factory() = nullptr;
    });
    return true;
}();

QString errorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return QStringLiteral("access to the location source was refused");
    case QGeoPositionInfoSource::ClosedError: return QStringLiteral("the location source closed");
    case QGeoPositionInfoSource::UpdateTimeoutError: return QStringLiteral("the location source timed out");
    case QGeoPositionInfoSource::NoError: return QString();
    default: return QStringLiteral("the location source failed");
    }
}
} // namespace

LocationManager &LocationManager::shared()
{
    static SharedInstance<LocationManager> instance([] { return new LocationManager; });
    return instance.get();
}

LocationManager::LocationManager() = default;

LocationManager::~LocationManager()
{
    // The timer's callback captures this, so it must not fire once the manager is gone.
    if (m_silence)
        m_silence->invalidate();
}

bool LocationManager::locationServicesEnabled()
{
    return g_servicesEnabled;
}

void LocationManager::setLocationServicesEnabled(bool enabled)
{
    g_servicesEnabled = enabled;
}

void LocationManager::setAuthorizationStatus(Authorization status)
{
    if (status == m_authorization)
        return;
    // Stored before the delegate is told, so a delegate that reads authorizationStatus() in the
    // call sees the new value.
    m_authorization = status;
    if (m_delegate)
        m_delegate->didChangeAuthorization(status);
}

void LocationManager::setSourceFactory(SourceFactory make)
{
    std::lock_guard lock(g_factoryMutex);
    factory() = std::move(make);
}

QGeoPositionInfoSource *LocationManager::nmeaReplaySource(const QString &logPath, QObject *parent)
{
    auto device = NmeaReplayDevice::fromFile(logPath);
    if (!device) {
        qCWarning(lcKit).noquote() << "No NMEA log at" << logPath;
        return nullptr;
    }
    // Real-time mode over a device that releases the log at its own pace: Qt's simulation mode
    // mistakes void fixes for valid ones. The range error turns HDOP into an accuracy; without it
    // a fix reports none.
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
    // The source owns the device as its parent. The unique_ptr has to let go below, or the device
    // would be deleted on return while the source still reads from it.
    device->setParent(source);
    source->setUserEquivalentRangeError(nmeaRangeError);
    source->setDevice(device.release());
    return source;
}

LocationManager::SourceFactory LocationManager::defaultSourceFactory()
{
    return [](QObject *parent) -> QGeoPositionInfoSource * {
        // Read when a source is made, not when the factory is. A named log that cannot be read
        // gives no source at all; the system's one is not tried instead.
        const QString log = qEnvironmentVariable("DROVEL_NMEA_LOG");
        if (!log.isEmpty())
            return nmeaReplaySource(log, parent);
        return QGeoPositionInfoSource::createDefaultSource(parent);
    };
}

void LocationManager::startUpdatingLocation()
{
    m_updating = true;
    runSource();
}

void LocationManager::stopUpdatingLocation()
{
    m_updating = false;
    runSource();
}

void LocationManager::startMonitoringSignificantLocationChanges()
{
    m_significant = true;
    runSource();
}

void LocationManager::stopMonitoringSignificantLocationChanges()
{
    m_significant = false;
    runSource();
}

// One source for the process, connected once: later starts and stops only switch it.
void LocationManager::ensureSource()
{
    if (m_sourceTried)
        return;
    // Set before the attempt, so a factory that fails is not asked again at later starts, and a
    // factory set afterwards has no effect on this manager.
    m_sourceTried = true;
    SourceFactory make;
    {
        std::lock_guard lock(g_factoryMutex);
        // Copied so that it runs without the lock: a factory that itself calls setSourceFactory
        // would otherwise deadlock.
        make = factory();
    }
    // Having no factory is not a failure: nothing is reported and the services flag stays as it
    // is, unlike a factory that returns null.
    if (!make)
        return;
    m_source = make(this);
    if (!m_source) {
        sourceFailed(QStringLiteral("no location source on this system"));
        return;
    }
    ++m_sourcesMade;
    // Connected before runSource starts the source, so a fix or an error raised during
    // startUpdates() is not lost.
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::onPositionUpdated);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (error != QGeoPositionInfoSource::NoError)
            sourceFailed(errorText(error));
    });
}

void LocationManager::runSource()
{
    // Standard and significant updates share the source: stopping one while the other is on leaves
    // it running.
    const bool wanted = m_updating || m_significant;
    if (wanted)
        ensureSource();
    if (!m_source)
        return;
    if (!wanted) {
        m_source->stopUpdates();
        // A stopped source has no reason to answer, so its silence must not be reported as a
        // failure.
        if (m_silence)
            m_silence->invalidate();
        return;
    }
    m_source->startUpdates();
    // A source may accept the start and then never answer (the system's one does so without its
    // service): silence past the limit counts as location services off.
    if (!m_heardFromSource && !(m_silence && m_silence->isValid())) {
        // A start while this timer is running does not extend the limit: with starts at 0 s and 50
        // s, silence is still reported at 60 s.
        m_silence = Timer::scheduled(sourceSilenceLimit, false, [this] {
            if (!m_heardFromSource)
                sourceFailed(QStringLiteral("the location source gave no fix"));
        });
    }
}

void LocationManager::sourceFailed(const QString &why)
{
    qCWarning(lcKit).noquote() << "Location services off:" << why;
    // Cleared before the delegate is told, so it sees services off. The source is not stopped
    // here: a first fix that comes late still gets through and turns them on again.
    g_servicesEnabled = false;
    if (m_delegate)
        m_delegate->didFailWithError(why);
}

Location LocationManager::locationFrom(const QGeoPositionInfo &info)
{
    Location fix;
    fix.coordinate = info.coordinate();
    fix.timestamp = info.timestamp();
    // An attribute the report lacks keeps Location's -1, which deliver relies on to hold back a
    // heading.
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    if (info.hasAttribute(QGeoPositionInfo::GroundSpeed))
        fix.speed = info.attribute(QGeoPositionInfo::GroundSpeed);
    if (info.hasAttribute(QGeoPositionInfo::Direction))
        fix.course = info.attribute(QGeoPositionInfo::Direction);
    return fix;
}

void LocationManager::onPositionUpdated(const QGeoPositionInfo &info)
{
    // Any report ends the wait, even one without a valid position. Only the first one touches the
    // flag, so later fixes do not undo setLocationServicesEnabled(false).
    if (!m_heardFromSource) {
        m_heardFromSource = true;
        if (m_silence)
            m_silence->invalidate();
        g_servicesEnabled = true;
    }
    if (info.isValid())
        deliver(locationFrom(info));
}

double LocationManager::effectiveFilter() const
{
    // Standard updates win when both kinds are on: a filter of 10 then means 10 m, not 500.
    return m_updating ? m_distanceFilter : significantChangeDistance;
}

void LocationManager::deliver(const Location &fix)
{
    if (!(m_updating || m_significant) || !fix.isValid())
        return;
    const double filter = effectiveFilter();
    // Measured from the last fix delivered, not the last received, so slow travel adds up: with a
    // filter of 10, fixes at 0, 6 and 12 m along a line deliver the first and the third. Stopping
    // does not forget that fix, so it also filters the first one after a restart.
    if (m_lastDelivered && filter > 0 && fix.distanceFrom(*m_lastDelivered) < filter)
        return;
    // Recorded even without a delegate, and before the delegate is called, so location() already
    // returns this fix inside the callbacks.
    m_lastDelivered = fix;
    if (!m_delegate)
        return;
    if (m_heading && fix.course >= 0)
        m_delegate->didUpdateHeading(fix.course);
    m_delegate->didUpdateLocations({fix});
}

} // namespace kit
