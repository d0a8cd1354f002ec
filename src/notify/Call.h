/*
 * Pairs a call's fixed identity with two changing states, each with one listener slot that runs
 * after the new value is stored, so a listener reading the call sees that value.
 */
#pragma once
#include <QString>
#include <QUuid>
#include <functional>

namespace drovel {

enum class CallState { connecting, active, held, ended };
enum class ConnectedState { pending, complete };

// One call the call screen knows, as the app keeps it.
class Call {
public:
    Call(QUuid uuid, bool outgoing, QString handle) : uuid(uuid), outgoing(outgoing), handle(std::move(handle)) {}

    const QUuid uuid;
    const bool outgoing;
    const QString handle;

    CallState state() const { return m_state; }
    // Runs stateChanged after the change.
    void setState(CallState state)
    {
        m_state = state;
        // The listener runs even if the state is set to the value it already had. The check is
        // needed because calling an empty std::function throws.
        if (stateChanged)
            stateChanged();
    }
    ConnectedState connectedState() const { return m_connectedState; }
    void setConnectedState(ConnectedState state)
    {
        m_connectedState = state;
        if (connectedStateChanged)
            connectedStateChanged();
    }

    std::function<void()> stateChanged;
    std::function<void()> connectedStateChanged;

private:
    CallState m_state = CallState::connecting;
    ConnectedState m_connectedState = ConnectedState::pending;
};

} // namespace drovel
