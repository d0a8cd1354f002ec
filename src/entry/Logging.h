#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the start-up and sign-in, "drovel.entry" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcEntry)
} // namespace drovel
