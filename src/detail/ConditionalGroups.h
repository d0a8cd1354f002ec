#pragma once
#include "detail/ConditionalFieldData.h"
#include "state/Constants.h"

#include <QList>
#include <QString>
#include <memory>

namespace drovel {

class CustomFields;

// The rows a conditional field's chosen group brings into the open task: the task's list of custom
// fields and the detail table's sections change together, the group that was shown going first. The
// field is at `fieldIndex` in the list and its section is `section`.
namespace conditionalGroups {

using Fields = QList<std::shared_ptr<CustomFields>>;

// A conditional checkbox's groups swapped for its new state; the new group's position.
int exchangeCheckboxRows(Fields &fields, QList<DETAIL_SECTION> &sections, const CustomFields &field, int fieldIndex,
                         int section, const QString &state);
// A conditional drop-down's groups swapped for the option at `position`; the positions in the list
// where a nested group came in.
QList<int> exchangeDropdownRows(Fields &fields, QList<DETAIL_SECTION> &sections, CustomFields &field, int fieldIndex,
                                int section, int position);
// Where a drop-down (plain or conditional) sits in the tree of conditional fields, as its value is sent.
conditionalData::Data dropdownData(const Fields &fields, const QList<DETAIL_SECTION> &sections, const CustomFields &field,
                                   int fieldIndex, int section, int countBeforeCustomFields);

} // namespace conditionalGroups
} // namespace drovel
