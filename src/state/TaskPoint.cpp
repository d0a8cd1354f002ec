/*
 * Reads a task's coordinate texts into a point, giving none when either text is missing or
 * unreadable.
 */
#include "state/TaskPoint.h"

#include "model/TasksAssignedToDate.h"

#include <QLocale>
#include <QRegularExpression>

namespace drovel {

std::optional<double> leadingNumber(const QString &text)
{
    // Trailing text is ignored, so "12.5abc" gives 12.5. Only a dot is a decimal mark, whatever
    // the device's language: "12,5" gives 12.
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QGeoCoordinate> taskPoint(const TasksAssignedToDate &task)
{
    const bool pickup = task.jobType == 0;
    const auto latitude = leadingNumber((pickup ? task.jobPickupLatitude : task.jobLatitude).value_or(QString()));
    const auto longitude = leadingNumber((pickup ? task.jobPickupLongitude : task.jobLongitude).value_or(QString()));
    if (!latitude || !longitude)
        return std::nullopt;
    const QGeoCoordinate point(*latitude, *longitude);
    // Numbers outside the valid range, such as a latitude of 91, also give no point.
    return point.isValid() ? std::optional<QGeoCoordinate>(point) : std::nullopt;
}

} // namespace drovel
