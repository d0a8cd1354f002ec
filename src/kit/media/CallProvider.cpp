/*
 * Keeps a list of calls and moves each from ringing to active or ended, standing in for a system
 * call screen. Reports from the app change the list directly, whereas answer and end create an
 * action that perform hands to the delegate on the main thread, changing the state only if it was
 * fulfilled. Ended calls stay listed until reset, so their ids remain known.
 */
#include "kit/media/CallProvider.h"

#include "kit/core/Dispatch.h"

#include <QPointer>
#include <algorithm>

namespace kit {

CallProvider::CallProvider(CallProviderConfiguration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

void CallProvider::reportNewIncomingCall(const QUuid &uuid, const CallUpdate &update, ReportCompletion completion)
{
    std::optional<QString> error;
    // Ended calls take no place: with a maximum of 1, a second call is refused while the first
    // rings or is active, and accepted once it has ended.
    const auto open = std::count_if(m_calls.cbegin(), m_calls.cend(),
                                    [](const ProviderCall &c) { return c.state != CallState::ended; });
    if (uuid.isNull() || find(uuid))
        error = QStringLiteral("A call with this id is already known");
    else if (open >= std::max(1, m_configuration.maximumCallsPerCallGroup))
        error = QStringLiteral("The call screen is busy with another call");
    else
        m_calls << ProviderCall{uuid, update, CallState::ringing};
    if (completion)
        Dispatch::main([completion = std::move(completion), error] { completion(error); });
}

void CallProvider::reportCallEnded(const QUuid &uuid, EndedReason reason)
{
    Q_UNUSED(reason);
    if (ProviderCall *c = find(uuid))
        c->state = CallState::ended;
}

std::optional<CallProvider::ProviderCall> CallProvider::call(const QUuid &uuid) const
{
    const auto it = std::find_if(m_calls.cbegin(), m_calls.cend(), [&uuid](const ProviderCall &c) { return c.uuid == uuid; });
    if (it == m_calls.cend())
        return std::nullopt;
    return *it;
}

CallProvider::ProviderCall *CallProvider::find(const QUuid &uuid)
{
    // The pointer leads into the list, so it must not be kept across anything that adds or clears
    // calls.
    const auto it = std::find_if(m_calls.begin(), m_calls.end(), [&uuid](const ProviderCall &c) { return c.uuid == uuid; });
    return it == m_calls.end() ? nullptr : &*it;
}

std::shared_ptr<CallProviderAction> CallProvider::answer(const QUuid &uuid)
{
    const ProviderCall *c = find(uuid);
    // The state stays ringing until the delegate fulfils the action, not merely until this
    // returns.
    if (!c || c->state != CallState::ringing)
        return nullptr;
    auto action = std::make_shared<CallProviderAction>(CallProviderAction::Kind::answer, uuid);
    perform(action);
    return action;
}

std::shared_ptr<CallProviderAction> CallProvider::end(const QUuid &uuid)
{
    // An ended call is still found, so ending it again also yields an action.
    if (!find(uuid))
        return nullptr;
    auto action = std::make_shared<CallProviderAction>(CallProviderAction::Kind::end, uuid);
    perform(action);
    return action;
}

void CallProvider::perform(const std::shared_ptr<CallProviderAction> &action)
{
    QPointer<CallProvider> self(this);
    Dispatch::main([self, action] {
        if (!self || !self->m_delegate)
            return;
        if (action->kind() == CallProviderAction::Kind::answer)
            self->m_delegate->performAnswerCallAction(*self, *action);
        else
            self->m_delegate->performEndCallAction(*self, *action);
        // The delegate may have destroyed the provider, hence the second test. The outcome is read
        // as soon as the delegate returns, so it must fulfil the action before then for the state
        // to change.
        if (!self || action->outcome() != CallProviderAction::Outcome::fulfilled)
            return;
        // Looked up again by id, because the delegate may have reset or extended the list
        // meanwhile; a call that is gone is simply skipped.
        if (ProviderCall *c = self->find(action->callUUID()))
            c->state = action->kind() == CallProviderAction::Kind::answer ? CallState::active : CallState::ended;
    });
}

void CallProvider::reset()
{
    // The list is emptied at once, so calls() is already empty when the delegate hears of it.
    m_calls.clear();
    QPointer<CallProvider> self(this);
    Dispatch::main([self] {
        if (self && self->m_delegate)
            self->m_delegate->providerDidReset(*self);
    });
}

} // namespace kit
