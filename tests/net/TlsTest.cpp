#include "support/NetTest.h"

#include "net/NetworkingHelper.h"
#include "state/Singleton.h"

#include "kit/core/UserDefaults.h"

#include <QSslConfiguration>

using namespace drovel;
using drovel::test::Outcome;

namespace {

Outcome logIn(const sim::PlatformSim &sim)
{
    kit::UserDefaults::standard().setString("selectedServer", sim.baseUrl());
    Outcome out;
    NetworkingHelper::shared().sendRequest("v2/fleetLoginViaSdk", {{"api_key", "sim-api-key"}, {"login_id", "sim.agent"}}, "POST",
                                           out.completion());
    EXPECT_TRUE(out.wait());
    return out;
}

} // namespace

// Certificate checks are never relaxed: a server the system does not trust is refused, and one
// whose certificate the test adds to the trusted ones is accepted. (Two servers, so that no
// connection of the first attempt is reused by the second.)
TEST(Tls, AnUntrustedCertificateIsRefusedUnlessTrustedExplicitly)
{
    const auto tls = sim::PlatformSim::testCertificate();
    ASSERT_TRUE(tls);
    Singleton::shared().setUpOnLaunch();

    sim::PlatformSim untrusted;
    ASSERT_TRUE(untrusted.startHttps(tls->first, tls->second));
    ASSERT_TRUE(untrusted.baseUrl().startsWith("https://127.0.0.1:"));
    const Outcome refused = logIn(untrusted);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.reply.value("status").toInt(), 0);
    EXPECT_TRUE(untrusted.requests().isEmpty());

    sim::PlatformSim trustedSim;
    ASSERT_TRUE(trustedSim.startHttps(tls->first, tls->second));
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(tls->first);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const Outcome trusted = logIn(trustedSim);
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_TRUE(trusted.success);
    EXPECT_EQ(trusted.reply.value("status").toInt(), 200);
    EXPECT_EQ(trustedSim.requests().size(), 1);
}
