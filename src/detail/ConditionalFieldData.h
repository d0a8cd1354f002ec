#pragma once
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace drovel {

// Where an edited custom field sits in the open task's tree of conditional fields, as the
// "update_custom_fields" requests fold it in: keys "child_label", "custom_field_label", "data",
// "item_label", "isNestedCondHeader" and "isCC". One entry (the empty key) carries nothing.
namespace conditionalData {

using Data = QMap<QString, QString>;

// The conditional data of the custom field shown in the section.
Data conditionalFieldData(int section, int countBeforeCustomFields);
// The search among the conditional fields (their indices, ascending) before the governing one.
Data nestedConditionalData(const QList<int> &conditionalIndices, int governingIndex, int section, int countBeforeCustomFields);
// The field's label and its value as the platform reads it ("1" is "true" and "" is "false" for a
// conditional checkbox; "0" is "false" for every type).
QPair<QString, QString> conditionalFieldLabelAndValue(int index);
// "false" for "0" or "", "true" for "1", the data otherwise.
QString checkboxValueText(int index);

} // namespace conditionalData
} // namespace drovel
