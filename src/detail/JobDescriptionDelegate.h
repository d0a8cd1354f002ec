#pragma once

namespace drovel {

// What the description row reports: a tap on one of the task's reference images.
class JobDescriptionDelegate {
public:
    virtual ~JobDescriptionDelegate() = default;
    virtual void didTapReferenceImage(int index) = 0;
};

} // namespace drovel
