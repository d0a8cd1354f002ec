#pragma once
#include "notify/CallManager.h"
#include "notify/OpenTokViewController.h"

#include "kit/media/CallProvider.h"

#include <QObject>
#include <QUuid>
#include <memory>

namespace drovel {

// The app's answers to the call screen for a video call the customer places to the agent: an
// answered call is looked up on the platform and, while it still waits, accepted (status 4) and
// opened on the call screen; an ended one is reported (status 7); a reset ends every call.
//
// Nothing in the system makes one yet: the host (or a test) makes it when it learns of incoming
// calls, fills Singleton::openTok, reports the call and drives the provider.
class ProviderDelegate : public QObject, public kit::CallProviderDelegate, public dismissCallKitController {
    Q_OBJECT
public:
    static constexpr qint64 acceptedStatus = 4;
    static constexpr qint64 endedStatus = 7;
    // Seconds between the answer's confirmation and the call screen.
    static constexpr double presentDelay = 0.5;

    static kit::CallProviderConfiguration defaultConfiguration();
    explicit ProviderDelegate(std::shared_ptr<CallManager> callManager,
                              kit::CallProviderConfiguration configuration = defaultConfiguration(),
                              QObject *parent = nullptr);

    const std::shared_ptr<CallManager> callManager;
    kit::CallProvider &provider() const { return *m_provider; }
    qint64 isSupertechnicianCall = 0;
    qint64 calltosuperTech = 0;
    QUuid uuidNumber;

    // Puts the customer's call on the call screen and, once it is there, keeps it in callManager.
    void reportIncomingCall(const QUuid &uuid, const QString &handle, kit::CallProvider::ReportCompletion completion = {});

    virtual void presentVideoCallScreen();
    virtual void getCallLogData();
    void changeOpentokStatus(qint64 status);
    // Sets every call ended (running each one's stateChanged), then empties the list.
    void endAllCalls();

    void providerDidReset(kit::CallProvider &provider) override;
    void performAnswerCallAction(kit::CallProvider &provider, kit::CallProviderAction &action) override;
    void performEndCallAction(kit::CallProvider &provider, kit::CallProviderAction &action) override;
    void callScreenDismissed() override {}

private:
    kit::CallProvider *m_provider;
};

} // namespace drovel
