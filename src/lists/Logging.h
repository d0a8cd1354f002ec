#pragma once
#include <QLoggingCategory>

namespace drovel {
// Console lines of the task lists, "drovel.lists" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcLists)
} // namespace drovel
