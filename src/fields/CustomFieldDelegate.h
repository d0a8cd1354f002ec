#pragma once
#include <QString>

namespace drovel {

class CellButton;
class FieldTextView;

// What a custom-field value cell asks and tells the view that owns its table. The text view's tag
// and the button's tag are the owner's, set when it fills the cell.
class CustomFieldDelegate {
public:
    virtual ~CustomFieldDelegate() = default;
    // Whether editing may begin; the owner may open a picker instead.
    virtual bool customFieldShouldBeginEditing(FieldTextView &textView) = 0;
    // Asked for a typed line break (the answer decides whether it goes in) and when editing is
    // about to end; the owner saves the value here.
    virtual bool customFieldShouldEndEditing(FieldTextView &textView) = 0;
    virtual void customFieldEditButtonTapped(CellButton &button) = 0;
    // The text no longer fits the text view's height.
    virtual void customFieldTextNeedsHeight(const QString &text) = 0;
};

} // namespace drovel
