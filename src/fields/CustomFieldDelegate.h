#pragma once
#include <QString>

namespace drovel {

// What a custom-field value cell reports to the view that owns the table. The field is the cell's
// tag: its index in the task's custom fields.
class CustomFieldDelegate {
public:
    virtual ~CustomFieldDelegate() = default;
    virtual void customFieldDidBeginEditing(int fieldIndex) = 0;
    virtual void customFieldDidEndEditing(int fieldIndex, const QString &value) = 0;
};

} // namespace drovel
