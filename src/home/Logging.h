#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the home screen, "drovel.home" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcHome)
} // namespace drovel
