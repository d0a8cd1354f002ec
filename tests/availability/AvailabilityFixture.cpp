/*
 * Sets up the world an availability screen test runs in and takes it down again. SetUp starts the
 * simulated server before its address goes to ServerSettings, then fills the shared singletons and
 * puts an empty navigation stack in a key window. A test pushes a screen onto that stack and uses
 * reply, awaitRequest and asked to shape and inspect the traffic. Because the singletons outlive a
 * test, TearDown puts the presenter, reachability and animations back.
 */
#include "AvailabilityFixture.h"

#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

namespace drovel::test {

void AvailabilityFixture::SetUp()
{
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;
    Singleton::shared().availabilityEditStatus = 1;
    Singleton::shared().availabilityViewStatus = 1;
    // The presenter captures this fixture, so it must be replaced in TearDown before the fixture
    // is destroyed.
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    kit::Reachability::shared().force(true);
    kit::Animation::setEnabled(false);
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC));
    window = std::make_unique<kit::Window>();
    nav = new kit::NavigationController(new kit::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
}

void AvailabilityFixture::TearDown()
{
    sim.stop();
    window.reset();
    // Work still queued runs here, while the recording presenter and the list it writes to still
    // exist.
    kit::Dispatch::drainMain();
    kit::Reachability::shared().force(std::nullopt);
    kit::Animation::setEnabled(true);
    Singleton::setMessagePresenter(&MessageBanner::show);
    Singleton::shared().availabilityData.clear();
}

kit::ViewController *AvailabilityFixture::pushScene(const QString &identifier)
{
    kit::ViewController *screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(identifier);
    if (!screen)
        return nullptr;
    nav->pushViewController(screen, false);
    settle();
    return screen;
}

bool AvailabilityFixture::settle(const std::function<bool()> &done)
{
    return waitUntil([&] {
        kit::Dispatch::drainMain();
        return done();
    });
}

bool AvailabilityFixture::awaitRequest(const QString &path, qsizetype before)
{
    // The comparison is strict, so the caller must take its count before the action that sends the
    // request.
    const bool sent = settle([&] { return sim.requests(path).size() > before; });
    settleReplies();
    return sent;
}

QList<QJsonObject> AvailabilityFixture::asked(const QString &path) const
{
    QList<QJsonObject> parameters;
    for (const sim::RecordedRequest &r : sim.requests(path))
        parameters << r.parameters;
    return parameters;
}

void AvailabilityFixture::reply(const QString &path, const QJsonObject &body)
{
    sim.setReply(path, sim::SimReply::json(body));
}

} // namespace drovel::test
