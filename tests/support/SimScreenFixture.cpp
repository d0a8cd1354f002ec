/*
 * Runs screens in a navigation controller against the simulator, with a signed-in agent, recorded
 * messages and a fixed clock. The presenter, reachability and animation settings are process-wide,
 * so TearDown() puts them back. push() shows a screen, settle() and advance() move its work along,
 * and asked() reads what reached the simulator.
 */
#include "SimScreenFixture.h"

#include "net/NetworkingHelper.h"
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

void SimScreenFixture::SetUp()
{
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    agent->userId = 300;
    agent->agent_hourly_earnings = 1;
    agent->isEarning = 1;
    Singleton::shared().fleetDetails = agent;
    Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    kit::Reachability::shared().force(true);
    kit::Animation::setEnabled(false);
    // Without a fixed date, anything that reads kit::Clock would vary from run to run.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC));
    window = std::make_unique<kit::Window>();
    nav = new kit::NavigationController(new kit::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
}

void SimScreenFixture::TearDown()
{
    sim.stop();
    window.reset();
    // Drained after the window goes, so blocks this test left queued don't run in the next one.
    kit::Dispatch::drainMain();
    kit::Reachability::shared().force(std::nullopt);
    kit::Animation::setEnabled(true);
    // The presenter set in SetUp() captures this fixture, so it must be replaced before the
    // fixture dies.
    Singleton::setMessagePresenter(&MessageBanner::show);
    Singleton::shared().selectedTaskDetails.reset();
}

kit::ViewController *SimScreenFixture::push(const QString &identifier)
{
    kit::ViewController *screen = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(identifier);
    if (!screen)
        return nullptr;
    nav->pushViewController(screen, false);
    settle();
    return screen;
}

bool SimScreenFixture::settle(const std::function<bool()> &done)
{
    // Draining comes before each check, so done() sees the effects of blocks already queued.
    return waitUntil([&] {
        kit::Dispatch::drainMain();
        return done();
    });
}

void SimScreenFixture::pause(int ms)
{
    // The condition never holds, so waitUntil() lasts the full time and its result is ignored.
    waitUntil(
        [] {
            kit::Dispatch::drainMain();
            return false;
        },
        ms);
}

void SimScreenFixture::advance(double seconds)
{
    kit::Clock::advance(seconds);
    kit::Dispatch::drainMain();
}

QList<QJsonObject> SimScreenFixture::asked(const QString &path) const
{
    QList<QJsonObject> parameters;
    for (const sim::RecordedRequest &r : sim.requests(path))
        parameters << r.parameters;
    return parameters;
}

} // namespace drovel::test
