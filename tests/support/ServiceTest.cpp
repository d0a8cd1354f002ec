#include "support/ServiceTest.h"

#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

namespace drovel::test {

std::shared_ptr<FleetInfoDetails> signInAgent()
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;
    return agent;
}

void ServiceSimTest::SetUp()
{
    SimTest::SetUp();
    ASSERT_TRUE(ServerSettings::setMapServiceLoopbackOverride(sim.baseUrl() + QStringLiteral("maps/")));
    ASSERT_TRUE(ServerSettings::setObjectStorageLoopbackOverride(sim.baseUrl() + QStringLiteral("s3")));
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
}

QJsonObject ServiceSimTest::lastParameters(const QString &path) const
{
    const auto requests = sim.requests(path);
    return requests.isEmpty() ? QJsonObject() : requests.last().parameters;
}

} // namespace drovel::test
