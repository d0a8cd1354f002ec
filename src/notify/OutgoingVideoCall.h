#pragma once
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace drovel {

class OpenTokModel;
class OpenTokViewController;

// The video call screen for the session's call to the customer, marked as the agent's own call,
// for the screen to present; null when the session lacks a credential or the call's id, or without
// the scene.
OpenTokViewController *makeOutgoingVideoCall(const OpenTokModel &session, qint64 jobId, const QString &customerName);

// Asks the platform for the video session of the session's selected task, under the progress
// overlay; `answer` hears the reply while `screen` is there. Offline the agent is told at once and
// nothing is sent.
void askOutgoingVideoSession(QObject *screen, std::function<void(bool success, const QJsonObject &reply)> answer);

// The session that reply gave; null when it gave none (a refusal's message is shown to the agent).
std::shared_ptr<OpenTokModel> outgoingVideoSession(bool success, const QJsonObject &reply);

} // namespace drovel
