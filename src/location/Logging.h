#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of location tracking, "drovel.location" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcLocation)
} // namespace drovel
