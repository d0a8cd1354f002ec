#pragma once
#include <optional>

namespace drovel {

// What a task list asks of its screen: open a task or a ride, and raise or lower the sheet.
class JobListDelegate {
public:
    virtual ~JobListDelegate() = default;
    virtual void openTaskFromList(std::optional<int> row, bool markStarted, int section) = 0;
    virtual void openTaxiTask(int row, int section) = 0;
    virtual void toggleListSheet() = 0;
};

} // namespace drovel
