#pragma once
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

namespace drovel {

class CustomFields;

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
// The same reading of a checkbox's value.
QString checkboxState(const CustomFields &field);
// The group of child fields a conditional field shows now: a checkbox's by its state (the first
// when the state is not listed), a drop-down's by its one chosen option (the first when not
// listed; none for several options). Null for another type or a group that does not exist.
const QList<std::shared_ptr<CustomFields>> *currentGroup(const CustomFields &field);

} // namespace conditionalData
} // namespace drovel
