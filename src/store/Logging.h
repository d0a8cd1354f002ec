#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the offline store, "drovel.store" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcStore)
} // namespace drovel
