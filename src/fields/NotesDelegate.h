#pragma once

namespace drovel {

// What a note or barcode row reports: its text view began or ended editing. The tag is
// section tag + row (1000 + row for notes, 3000 + row for the task's barcodes).
class NotesDelegate {
public:
    virtual ~NotesDelegate() = default;
    virtual void notesDidBeginEditing(int tag) = 0;
    virtual void notesDidEndEditing(int tag) = 0;
};

} // namespace drovel
