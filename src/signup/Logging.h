#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of sign-up and verification, "drovel.signup" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcSignup)
} // namespace drovel
