#pragma once
#include <QLoggingCategory>
#include <QString>

namespace drovel {
// Console lines of the task detail and the status workflow, "drovel.detail".
Q_DECLARE_LOGGING_CATEGORY(lcDetail)
// An event of the detail screens, without parameters, to analytics and the crash reports alike.
void logDetailEvent(const QString &name);
} // namespace drovel
