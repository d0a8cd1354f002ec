#pragma once
#include <QString>

namespace drovel {

// What the calendar tells the pool-task list: the day chosen, as "yyyy-MM-dd".
class AvailableTaskUpdation {
public:
    virtual ~AvailableTaskUpdation() = default;
    virtual void didSelectCalendarDate(const QString &day) = 0;
};

} // namespace drovel
