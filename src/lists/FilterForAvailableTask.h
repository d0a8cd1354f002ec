#pragma once

namespace drovel {

// What the filter sheet calls back on the pool-task list after storing the sort flags.
class FilterForAvailableTask {
public:
    virtual ~FilterForAvailableTask() = default;
    virtual void updateFilterIcon() = 0;
    virtual void applySorting() = 0;
};

} // namespace drovel
