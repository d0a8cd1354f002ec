/*
 * Links the system's call interface to the app's own video calls. Incoming calls are announced
 * through the provider, and its answer and end actions come back here. Answering asks the platform
 * whether the call is still waiting and, if so, reports it accepted and opens the call screen;
 * ending only reports. The call and its task are read from Singleton::openTok at the moment of
 * each request, so it has to be filled in before the agent responds.
 */
#include "notify/ProviderDelegate.h"

#include "notify/OpenTokStatusReport.h"
#include "notify/OpenTokVideoModel.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"

namespace drovel {

namespace {
// A reply whose message is missing or not text shows nothing.
void showReplyMessage(const QJsonObject &reply)
{
    const QJsonValue message = reply.value(QStringLiteral("message"));
    if (message.isString())
        Singleton::shared().showErrorMessage(message.toString(), ERROR_TYPE::error);
}
} // namespace

kit::CallProviderConfiguration ProviderDelegate::defaultConfiguration()
{
    kit::CallProviderConfiguration configuration;
    configuration.localizedName = QStringLiteral("Drovel");
    configuration.supportsVideo = true;
    configuration.maximumCallsPerCallGroup = 1;
    return configuration;
}

// Without a manager the delegate makes its own, so callManager is never null after construction.
// The provider is a child of this object and is deleted with it.
ProviderDelegate::ProviderDelegate(std::shared_ptr<CallManager> manager, kit::CallProviderConfiguration configuration,
                                   QObject *parent)
    : QObject(parent), callManager(manager ? std::move(manager) : std::make_shared<CallManager>()),
      m_provider(new kit::CallProvider(std::move(configuration), this))
{
    m_provider->setDelegate(this);
}

void ProviderDelegate::reportIncomingCall(const QUuid &uuid, const QString &handle,
                                          kit::CallProvider::ReportCompletion completion)
{
    kit::CallUpdate update;
    update.remoteHandle = handle;
    update.hasVideo = true;
    QPointer<ProviderDelegate> self(this);
    // The call joins the manager's list only once the provider has accepted it, so a refused call
    // leaves no trace there. The completion hears the outcome either way, even if this object has
    // gone by then.
    m_provider->reportNewIncomingCall(uuid, update, [self, uuid, handle, completion](const std::optional<QString> &error) {
        if (self && !error)
            self->callManager->add(std::make_shared<Call>(uuid, false, handle));
        if (completion)
            completion(error);
    });
}

void ProviderDelegate::endAllCalls()
{
    // Each call is marked ended before the list is emptied, so whoever still holds one sees its
    // final state.
    for (const auto &call : callManager->calls())
        call->setState(CallState::ended);
    callManager->setCalls({});
}

void ProviderDelegate::providerDidReset(kit::CallProvider &)
{
    endAllCalls();
}

// The action is fulfilled without waiting for the platform's reply; the call screen follows later,
// if the reply allows it.
void ProviderDelegate::performAnswerCallAction(kit::CallProvider &, kit::CallProviderAction &action)
{
    getCallLogData();
    action.fulfill();
}

void ProviderDelegate::performEndCallAction(kit::CallProvider &, kit::CallProviderAction &action)
{
    changeOpentokStatus(endedStatus);
    // Reported: the call screen may let the call go.
    action.fulfill();
}

void ProviderDelegate::getCallLogData()
{
    Singleton &session = Singleton::shared();
    QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()}};
    if (session.fleetDetails && session.fleetDetails->userId)
        parameters.insert(QStringLiteral("user_id"), QString::number(*session.fleetDetails->userId));
    if (session.openTok && session.openTok->callLogId)
        parameters.insert(QStringLiteral("call_log_id"), *session.openTok->callLogId);
    NetworkingHelper::shared().sendRequest(
        api::getCallLogData, parameters, http::post,
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                if (!success)
                    showReplyMessage(reply);
            },
            [](ProviderDelegate &provider, bool success, const QJsonObject &reply) {
                // A failed request, a reply without data and a missing or unreadable status all
                // end up as 0, which opens no screen.
                const auto data = success ? json::object(reply, QStringLiteral("data")) : std::nullopt;
                const qint64 callStatus = data ? json::wholeNumber(*data, QStringLiteral("call_status")).value_or(0) : 0;
                // 2 and 3: the customer's call still waits for the agent.
                if (callStatus == 2 || callStatus == 3) {
                    // The acceptance is sent before the screen is prepared. A call_status of 2
                    // leads to both steps, while 4 leads to neither.
                    provider.changeOpentokStatus(acceptedStatus);
                    provider.presentVideoCallScreen();
                }
            }),
        Ask().showingOverlay());
}

// The duration is a fixed zero because no call time is counted here; the call screen sends its own
// when the call ends.
void ProviderDelegate::changeOpentokStatus(qint64 status)
{
    QJsonObject fields;
    const auto &incoming = Singleton::shared().openTok;
    if (incoming && incoming->jobId)
        fields.insert(QStringLiteral("job_id"), *incoming->jobId);
    if (incoming && incoming->callLogId)
        fields.insert(QStringLiteral("call_log_id"), *incoming->callLogId);
    OpenTokStatusReport::send(fields, status, QStringLiteral("00:00:00"), [](bool success, const QJsonObject &reply) {
        if (!success)
            showReplyMessage(reply);
    });
}

// Sets no credentials: the screen reads them from Singleton::openTok when its view loads, provided
// the call is not marked as outgoing.
void ProviderDelegate::presentVideoCallScreen()
{
    auto *screen = qobject_cast<OpenTokViewController *>(
        kit::Storyboard(OpenTokViewController::storyboardName).instantiateViewController(OpenTokViewController::identifier));
    if (!screen)
        return;
    screen->callDelegate = this;
    // The screen has no owner during the delay and could be deleted meanwhile, so it is held
    // weakly.
    QPointer<OpenTokViewController> pending(screen);
    kit::Dispatch::mainAfter(presentDelay, [pending] {
        if (!pending)
            return;
        // Looked up after the delay, so the screen goes over whatever is on top by then. With
        // nothing to present it, the screen would stay unowned, so it is deleted.
        kit::Window *window = Singleton::shared().appWindow;
        kit::ViewController *top = window ? window->topViewController() : nullptr;
        if (top)
            top->present(pending, true);
        else
            delete pending.data();
    });
}

} // namespace drovel
