#pragma once
#include <QString>

namespace drovel {

class ProfileTextView;

// What a profile row tells its screen. The row is the text view's tag.
class ProfileViewCellDelegate {
public:
    virtual ~ProfileViewCellDelegate() = default;
    // Whether the row may edit with the keyboard.
    virtual bool profileCellShouldBeginEditing(ProfileTextView &textView) = 0;
    virtual void profileCellTextDidChange(ProfileTextView &textView) = 0;
    virtual void profileCellReturnTapped(ProfileTextView &textView) = 0;
    // When the row ends editing; the answer is the field's validity.
    virtual bool checkEditedField(int row, const QString &text) = 0;
};

} // namespace drovel
