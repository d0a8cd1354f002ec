#include "support/ServiceTest.h"

#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

namespace drovel::test {

std::shared_ptr<FleetInfoDetails> signInAgent()
{
    // A sign-in begins a session of its own, also after a lost one.
    SessionEpoch::begin();
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;
    // As a sign-in keeps it: a home that finds none ends the session as it loads.
    kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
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
