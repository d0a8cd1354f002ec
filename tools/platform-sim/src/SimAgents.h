#pragma once
#include "PlatformSim.h"

#include <QStringList>

namespace drovel::sim {

// The agents the stand-in knows (data/agents.json: login id, e-mail, password, SDK key, access
// token, profile file, and an update prompt for some), and the sign-in paths that answer for them.
namespace agents {

// The access tokens valid from the start (an agent marked "token_valid": false has none).
QStringList validTokens(const PlatformSim &sim);

// "v2/fleetLoginViaSdk": with "password" the sign-in screen's road (login id or e-mail and the
// password); without, the host's (login id and the agent's SDK key). Either refusal is status 201.
PlatformSim::Handler login();
// "fleet_access_token_login": the token's agent (a token issued by a test: the default agent).
PlatformSim::Handler accessTokenLogin();
// "fleet_forgot_password_from_email": 200 for a known e-mail, 201 otherwise.
PlatformSim::Handler forgotPassword();

} // namespace agents
} // namespace drovel::sim
