#pragma once
#include <QUuid>

namespace kit {

// One thing the call screen asks the app to do about a call; the app answers it once, fulfilled or
// failed.
class CallProviderAction {
public:
    enum class Kind { answer, end };
    enum class Outcome { pending, fulfilled, failed };

    CallProviderAction(Kind kind, QUuid callUUID) : m_kind(kind), m_callUUID(callUUID) {}

    Kind kind() const { return m_kind; }
    QUuid callUUID() const { return m_callUUID; }
    Outcome outcome() const { return m_outcome; }
    // The first answer counts; later ones are ignored.
    void fulfill() { answer(Outcome::fulfilled); }
    void fail() { answer(Outcome::failed); }

private:
    void answer(Outcome outcome)
    {
        if (m_outcome == Outcome::pending)
            m_outcome = outcome;
    }

    Kind m_kind;
    QUuid m_callUUID;
    Outcome m_outcome = Outcome::pending;
};

} // namespace kit
