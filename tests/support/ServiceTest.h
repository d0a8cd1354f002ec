#pragma once
#include "support/NetTest.h"

#include "state/FleetInfoDetails.h"

#include <QJsonObject>
#include <memory>

namespace drovel::test {

// A signed-in agent with a blank profile (fleet id 77), made the session's: a session of its own
// begins.
std::shared_ptr<FleetInfoDetails> signInAgent();

// The stand-in serves the platform, the map service and the storage bucket; the session holds
// the stand-in's access token.
class ServiceSimTest : public SimTest {
protected:
    void SetUp() override;
    // The parameters of the last request to a path, as the stand-in read them.
    QJsonObject lastParameters(const QString &path) const;
};

} // namespace drovel::test
