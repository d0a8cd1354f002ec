#pragma once
#include "state/Constants.h"

#include <QString>
#include <optional>

namespace drovel {

// The section of a custom field by its "data_type", one of the 24 types (compared exactly); none
// for any other type.
std::optional<DETAIL_SECTION> sectionKindOfDataType(const QString &dataType);

} // namespace drovel
