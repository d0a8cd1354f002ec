/*
 * Sets up and takes down the shared state a host-interface test needs: a window, a message
 * recorder, an access token and a fleet id. SetUp and TearDown wrap those of the base fixture, and
 * the helpers feed canned replies, location fixes and notification observers into the same shared
 * objects.
 */
#include "HostFixture.h"

#include "location/LocationTracker.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/MessageBanner.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

namespace drovel::test {

void HostTest::SetUp()
{
    SimTest::SetUp();
    window = std::make_unique<kit::Window>();
    window->setRootViewController(new kit::NavigationController(new kit::ViewController));
    Singleton::shared().appWindow = window.get();
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    kit::UserDefaults::standard().setString(keys::fleetID, QStringLiteral("4242"));
}

void HostTest::TearDown()
{
    // The observers and the message presenter both hold this fixture, so they are taken away
    // before it dies; a later post or message would otherwise reach a dead object.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    Singleton::setMessagePresenter(&MessageBanner::show);
    window.reset();
    SimTest::TearDown();
}

void HostTest::reply(const QString &path, const QJsonObject &body)
{
    sim.setReply(path, sim::SimReply::json(body));
}

void HostTest::fixAt(double latitude, double longitude)
{
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(latitude, longitude);
    fix.horizontalAccuracy = 5;
    fix.timestamp = QDateTime::currentDateTimeUtc();
    LocationTracker::shared().didUpdateLocations({fix});
    // Set directly as well, so the current fix holds these coordinates whatever the tracker did
    // with the update.
    LocationTracker::shared().myLocation = fix;
}

void HostTest::countPosts(const QStringList &names)
{
    for (const QString &name : names)
        kit::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void *>(this), name, [this, name](const kit::Notification &) { ++m_posted[name]; });
}

bool HostTest::signedIn()
{
    return !Singleton::shared().getAccessToken().isEmpty();
}

} // namespace drovel::test
