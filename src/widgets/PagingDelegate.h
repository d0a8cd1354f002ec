#pragma once

namespace drovel {

// Asked for the next page of tasks when the agent scrolls past the end of the list.
class PagingDelegate {
public:
    virtual ~PagingDelegate() = default;
    virtual void loadNextPage() = 0;
};

} // namespace drovel
