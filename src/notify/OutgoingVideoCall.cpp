/*
 * Covers the steps of a call that the agent starts: asking the platform for a video session,
 * reading the session out of the reply, and building the call screen from it. The screen decides
 * between outgoing and incoming when its view loads, so the flag and the credentials are set here
 * before it is handed over.
 */
#include "notify/OutgoingVideoCall.h"

#include "notify/OpenTokModel.h"
#include "notify/OpenTokViewController.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Reachability.h"
#include "kit/ui/Storyboard.h"

namespace drovel {

OpenTokViewController *makeOutgoingVideoCall(const OpenTokModel &session, qint64 jobId, const QString &customerName)
{
    // Tested before the screen is built, so that the optionals can be read below without further
    // checks.
    if (!session.apiKey || !session.sessionId || !session.token || !session.callLogId)
        return nullptr;
    const kit::Storyboard home(OpenTokViewController::storyboardName);
    if (!home.hasScene(OpenTokViewController::identifier))
        return nullptr;
    auto *call = qobject_cast<OpenTokViewController *>(home.instantiateViewController(OpenTokViewController::identifier));
    if (!call)
        return nullptr;
    call->kApiKey = *session.apiKey;
    call->kSessionId = *session.sessionId;
    call->kToken = *session.token;
    call->jobId = jobId;
    call->call_id = *session.callLogId;
    call->fleetName = customerName;
    // Set only once the screen is ready: each null return above leaves the flag as it was.
    Singleton::shared().isOutGoingVideoCall = true;
    return call;
}

void askOutgoingVideoSession(QObject *screen, std::function<void(bool success, const QJsonObject &reply)> answer)
{
    Singleton &session = Singleton::shared();
    if (!kit::Reachability::shared().isReachable()) {
        session.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        // The answer is not called on this path, so a caller must not wait for it to undo
        // something.
        return;
    }
    const TaskPtr task = session.selectedTaskDetails;
    const auto agent = session.fleetDetails.load();
    // Without a profile or a user id the request still goes out, with "0" as the user id.
    QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()},
                           {QStringLiteral("user_id"), QString::number(agent ? agent->userId.value_or(0) : 0)}};
    if (task && task->jobId)
        parameters.insert(QStringLiteral("job_id"), *task->jobId);
    NetworkingHelper::shared().sendRequest(api::generateFleetToCustomerOpentokSession, parameters,
                                           QStringLiteral("POST"), std::move(answer), Ask(screen).showingOverlay());
}

std::shared_ptr<OpenTokModel> outgoingVideoSession(bool success, const QJsonObject &reply)
{
    // Null covers two cases: a refusal, and a success whose reply has no data object. Only the
    // first shows a message.
    if (!success) {
        if (const auto message = json::text(reply, replyKey::message))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return nullptr;
    }
    const auto data = json::object(reply, replyKey::data);
    return data ? OpenTokModel::initFromJson(*data) : nullptr;
}

} // namespace drovel
