#pragma once
#include "model/CustomFields.h"
#include "state/Constants.h"

#include <QList>
#include <QString>
#include <optional>

namespace drovel {

// The section of a custom field by its "data_type", one of the 24 types (compared exactly); none
// for any other type.
std::optional<DETAIL_SECTION> sectionKindOfDataType(const QString &dataType);

// Takes the fields that get no section out of the list, so that every later section keeps its own
// field, and gives the sections of those left, in order: one look-up a field.
QList<DETAIL_SECTION> keepFieldsWithSections(QList<CustomFieldsPtr> &fields);

} // namespace drovel
