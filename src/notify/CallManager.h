#pragma once
#include "notify/Call.h"

#include <QList>
#include <functional>
#include <memory>

namespace drovel {

// The calls the app has on the call screen, in the order they came.
class CallManager {
public:
    std::function<void()> callsChangedHandler;

    const QList<std::shared_ptr<Call>> &calls() const { return m_calls; }
    // Replaces the list, then runs callsChangedHandler.
    void setCalls(QList<std::shared_ptr<Call>> calls)
    {
        m_calls = std::move(calls);
        if (callsChangedHandler)
            callsChangedHandler();
    }
    void add(std::shared_ptr<Call> call) { setCalls(m_calls + QList<std::shared_ptr<Call>>{std::move(call)}); }
    std::shared_ptr<Call> callWithUUID(const QUuid &uuid) const
    {
        for (const auto &call : m_calls)
            if (call->uuid == uuid)
                return call;
        return nullptr;
    }

private:
    QList<std::shared_ptr<Call>> m_calls;
};

} // namespace drovel
