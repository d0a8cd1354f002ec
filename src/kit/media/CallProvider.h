#pragma once
#include "kit/media/CallProviderAction.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace kit {

class CallProvider;

// What the call screen asks of the app, on the main thread.
class CallProviderDelegate {
public:
    virtual ~CallProviderDelegate() = default;
    // Every call is gone; the app drops its own records of them.
    virtual void providerDidReset(CallProvider &provider) = 0;
    virtual void performAnswerCallAction(CallProvider &provider, CallProviderAction &action) = 0;
    virtual void performEndCallAction(CallProvider &provider, CallProviderAction &action) = 0;
};

struct CallProviderConfiguration {
    QString localizedName;
    bool supportsVideo = true;
    int maximumCallsPerCallGroup = 1;
};

// Who is calling, as the call screen shows it.
struct CallUpdate {
    QString remoteHandle;
    QString localizedCallerName;
    bool hasVideo = true;
};

// The app's side of the system call screen: it reports incoming calls to it, and the screen asks the
// app to answer or end them.
//
// This machine has no system call screen and no VoIP pushes: the local implementation keeps the
// calls itself, and the host or a test plays the agent on the call screen through answer, end and
// reset. Every delegate call and completion comes on the main thread after the driving call returns.
class CallProvider : public QObject {
    Q_OBJECT
public:
    enum class CallState { ringing, active, ended };
    enum class EndedReason { failed, remoteEnded, unanswered, answeredElsewhere, declinedElsewhere };
    struct ProviderCall {
        QUuid uuid;
        CallUpdate update;
        CallState state = CallState::ringing;
    };
    using ReportCompletion = std::function<void(const std::optional<QString> &error)>;

    explicit CallProvider(CallProviderConfiguration configuration, QObject *parent = nullptr);

    const CallProviderConfiguration &configuration() const { return m_configuration; }
    void setDelegate(CallProviderDelegate *delegate) { m_delegate = delegate; }

    // Puts a ringing call on the call screen. Refused (with an error text) for a known id, or while
    // as many calls as the configuration allows are not yet ended.
    void reportNewIncomingCall(const QUuid &uuid, const CallUpdate &update, ReportCompletion completion);
    // The call ended without the call screen asking (the other side hung up, say).
    void reportCallEnded(const QUuid &uuid, EndedReason reason);
    QList<ProviderCall> calls() const { return m_calls; }
    std::optional<ProviderCall> call(const QUuid &uuid) const;

    // The call screen's side, for the host and tests. The action is returned so the caller can see how
    // the app answered it; null for a call that is not ringing (answer) or not known (end).
    // A fulfilled answer makes the call active, a fulfilled end ends it.
    std::shared_ptr<CallProviderAction> answer(const QUuid &uuid);
    std::shared_ptr<CallProviderAction> end(const QUuid &uuid);
    // Drops every call (as when the call service restarts) and tells the delegate.
    void reset();

private:
    ProviderCall *find(const QUuid &uuid);
    void perform(const std::shared_ptr<CallProviderAction> &action);

    CallProviderConfiguration m_configuration;
    CallProviderDelegate *m_delegate = nullptr;
    QList<ProviderCall> m_calls;
};

} // namespace kit
