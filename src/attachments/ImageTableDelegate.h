#pragma once
#include "state/Constants.h"

namespace drovel {

// What an image, document, signature or stored-audio list reports to the view that owns the table.
class ImageTableDelegate {
public:
    virtual ~ImageTableDelegate() = default;
    // A delete tap on an item; fieldIndex is the custom field's index (2000 for the task's images).
    virtual void deleteImageItem(int itemIndex, int fieldIndex, ImageType type) = 0;
};

} // namespace drovel
