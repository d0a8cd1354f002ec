#pragma once
#include <QString>

namespace drovel {

class FieldTextView;

// What a notes cell tells its owner. `section` is the cell's section tag (-1 when the owner never
// set one); `tag` the text view's.
class NotesDelegate {
public:
    virtual ~NotesDelegate() = default;
    virtual void notesTextChanged(const QString &text, int section, int tag) = 0;
    // The owner saves the note, the barcode or the field here.
    virtual void notesDidEndEditing(int tag, int section) = 0;
    // Editing begins with text present, or in point-form or payout-account mode.
    virtual void notesWillBeginEditing(FieldTextView &textView, int section) = 0;
    // Editing begins on an empty text on the task detail.
    virtual void notesWillBeginEditingEmpty(FieldTextView &textView, int section) = 0;
};

} // namespace drovel
