#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of this layer, "drovel.notify" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcNotify)
} // namespace drovel
