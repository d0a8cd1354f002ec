/*
 * Reports a user action to both services without parameters, so the name alone identifies it.
 */
#include "taxi/Logging.h"

#include "kit/core/Analytics.h"

namespace drovel {
Q_LOGGING_CATEGORY(lcTaxi, "drovel.taxi")

void logTaxiEvent(const QString &analyticsName, const QString &crashReportName)
{
    kit::Analytics::logEvent(analyticsName, {});
    kit::CrashReports::logCustomEvent(crashReportName, {});
}
} // namespace drovel
