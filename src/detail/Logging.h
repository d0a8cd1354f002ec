#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the task detail and the status workflow, "drovel.detail".
Q_DECLARE_LOGGING_CATEGORY(lcDetail)
} // namespace drovel
