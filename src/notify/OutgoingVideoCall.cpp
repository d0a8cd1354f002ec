#include "notify/OutgoingVideoCall.h"

#include "notify/OpenTokModel.h"
#include "notify/OpenTokViewController.h"
#include "state/Singleton.h"

#include "kit/ui/Storyboard.h"

namespace drovel {

OpenTokViewController *makeOutgoingVideoCall(const OpenTokModel &session, qint64 jobId, const QString &customerName)
{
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
    Singleton::shared().isOutGoingVideoCall = true;
    return call;
}

} // namespace drovel
