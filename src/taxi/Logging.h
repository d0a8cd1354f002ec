#pragma once
#include <QLoggingCategory>
#include <QString>

namespace drovel {
// Console lines of the taxi ride, "drovel.taxi".
Q_DECLARE_LOGGING_CATEGORY(lcTaxi)
// A user action, logged to analytics under the first name and to the crash reports under the second.
void logTaxiEvent(const QString &analyticsName, const QString &crashReportName);
} // namespace drovel
