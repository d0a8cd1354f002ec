/*
 * Defines the console category and sends each named event to analytics and crash reports.
 */
#include "detail/Logging.h"

#include "kit/core/Analytics.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcDetail, "drovel.detail")

void logDetailEvent(const QString &name)
{
    kit::Analytics::logEvent(name, {});
    kit::CrashReports::logCustomEvent(name, {});
}
} // namespace drovel
