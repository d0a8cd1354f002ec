#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the profile, settings and side menu, "drovel.profile" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcProfile)
} // namespace drovel
