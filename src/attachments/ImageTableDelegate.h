#pragma once
#include "state/Constants.h"

namespace drovel {

// What an attachment strip reports to the screen that owns it.
class ImageTableDelegate {
public:
    virtual ~ImageTableDelegate() = default;
    // An item was tapped; fieldIndex is the strip's tag (2000 for the task's images, 0 for its signature).
    virtual void showItem(ImageType type, int itemIndex, int fieldIndex) = 0;
    // The remove button of a task image.
    virtual void deleteTaskImage(int itemIndex) = 0;
    // The remove button of an item of a field's list (custom-field image, document, audio, payout
    // document or image).
    virtual void deleteItem(int itemIndex, int fieldIndex, ImageType type) = 0;
    // The expiry-date field with this tag was tapped.
    virtual void expiryDateTapped(int tag) = 0;
};

} // namespace drovel
