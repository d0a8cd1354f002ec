#pragma once
#include <QLoggingCategory>

namespace kit {
// Console lines of this layer, "drovel.kit" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcKit)
} // namespace kit
