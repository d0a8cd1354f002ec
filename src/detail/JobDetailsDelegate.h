#pragma once

namespace drovel {

// What the detail sheet asks of its owner, the task detail screen.
class JobDetailsDelegate {
public:
    virtual ~JobDetailsDelegate() = default;
    virtual void showNoInternetView() = 0;
    // Saves a checklist field after one of its items was ticked or unticked.
    virtual void updateChecklistField(int fieldIndex, int row) = 0;
};

} // namespace drovel
