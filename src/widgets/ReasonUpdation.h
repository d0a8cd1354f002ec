#pragma once
#include <QString>

namespace drovel {

// The free-text reason row hands its text over when the agent taps Done.
class ReasonUpdation {
public:
    virtual ~ReasonUpdation() = default;
    virtual void updateReason(const QString &reason) = 0;
};

} // namespace drovel
