#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the detail table model and its cells, "drovel.detail.table".
Q_DECLARE_LOGGING_CATEGORY(lcDetailTable)
} // namespace drovel
