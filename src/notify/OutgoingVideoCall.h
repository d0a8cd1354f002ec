#pragma once
#include <QString>

namespace drovel {

class OpenTokModel;
class OpenTokViewController;

// The video call screen for the session's call to the customer, marked as the agent's own call,
// for the screen to present; null when the session lacks a credential or the call's id, or without
// the scene.
OpenTokViewController *makeOutgoingVideoCall(const OpenTokModel &session, qint64 jobId, const QString &customerName);

} // namespace drovel
