#pragma once
#include "model/FORMULA_FIELDS.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace drovel {

// What an accepted weekly report reply holds, read once and whole. The earnings screen applies it by
// what it asked for (a first or a further page, a week or one day); an absent part leaves the
// screen's value as it was.
struct WeeklyReportReply {
    // Nothing unless "data" is an object.
    static std::optional<WeeklyReportReply> read(const QJsonObject &reply);

    // "week_hourly_earnings"'s "earnings"; empty when either is missing.
    QString earningsTotal;
    std::optional<QString> weekTotal;
    std::optional<QString> weekDistance;
    std::optional<QString> weekDuration;
    // Absent unless "week_report" is a list of objects.
    std::optional<QList<WEEK_REPORT>> weekReport;
    // Absent when missing or not a whole number.
    std::optional<qint64> offset;
    // One list per day; absent unless "week_tasks" is a list of lists of objects.
    std::optional<QList<QList<WEEK_JOBS>>> weekTasks;
};

// A day's value as the graph reads it: 0 unless the text reads as a finite number; one past the
// range of a 32-bit float is held at its end, so maxima and bar heights stay numbers.
float graphValue(const QString &text);

// A graph maximum raised by one day's value: a value above it becomes the value plus what its whole
// part lacks to the next hundred (150 gives 200, 200 gives 300, 250.5 gives 300.5).
float raisedMaximum(float maximum, const QString &value);

} // namespace drovel
