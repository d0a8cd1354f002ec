#pragma once
#include "kit/location/Location.h"

#include <QJsonObject>
#include <optional>

namespace drovel {

// The live-location datagram: each batch of fixes, and each push the agent receives, reported at
// once to the live-tracking host, while the agent's settings switch it on ("isUDPEnabled" 1) and a
// session is signed in. Sent and forgotten, off the main thread.

// The datagram for a fix; absent when none may be sent.
std::optional<QJsonObject> liveLocationPayload(const kit::Location &fix);
// The echo of a push payload, nested unchanged under "data"; absent when none may be sent.
std::optional<QJsonObject> pushEchoPayload(const QJsonObject &push);

void sendLiveLocation(const kit::Location &fix);
void sendPushEcho(const QJsonObject &push);

} // namespace drovel
