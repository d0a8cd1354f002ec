/*
 * Turns the weekly report's JSON into typed values, and holds the arithmetic for the graph's
 * scale. Reading is lenient between fields but strict within a list: a bad field is merely absent,
 * while one bad entry voids its whole list.
 */
#include "earnings/WeeklyReportReply.h"

#include "util/JsonRead.h"

#include "kit/core/IntegerConversion.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace drovel {

namespace {
// Absent when the key is missing or holds no text or number, so the screen keeps its value.
std::optional<QString> optionalText(const QJsonObject &data, const QString &key)
{
    const QJsonValue value = data.value(key);
    // A missing key yields an undefined value, which fails all three tests, as do null, lists and
    // objects. Booleans pass.
    if (!value.isString() && !value.isDouble() && !value.isBool())
        return std::nullopt;
    return json::stringFromAny(value);
}

template <typename Record>
std::optional<QList<Record>> recordList(const QJsonValue &value)
{
    // An empty array gives an empty list, not an absent one, so "no records" stays distinct from
    // "nothing sent".
    if (!value.isArray())
        return std::nullopt;
    QList<Record> records;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        records << Record::initFromJson(item.toObject());
    }
    return records;
}
} // namespace

std::optional<WeeklyReportReply> WeeklyReportReply::read(const QJsonObject &reply)
{
    const QJsonValue dataValue = reply.value(QStringLiteral("data"));
    if (!dataValue.isObject())
        return std::nullopt;
    const QJsonObject data = dataValue.toObject();
    WeeklyReportReply out;
    if (const auto hourly = json::object(data, QStringLiteral("week_hourly_earnings")))
        out.earningsTotal = json::stringFromAny(hourly->value(QStringLiteral("earnings")));
    out.weekTotal = optionalText(data, QStringLiteral("week_total"));
    out.weekDistance = optionalText(data, QStringLiteral("week_distance"));
    out.weekDuration = optionalText(data, QStringLiteral("week_duration"));
    out.weekReport = recordList<WEEK_REPORT>(data.value(QStringLiteral("week_report")));
    const QJsonValue offset = data.value(QStringLiteral("offset"));
    // The fraction is cut before conversion, so 20.9 is passed on as 20.
    if (offset.isDouble())
        out.offset = kit::exactInteger(std::trunc(offset.toDouble()));
    else if (offset.isString())
        out.offset = json::parseWholeNumber(offset.toString());
    const QJsonValue tasks = data.value(QStringLiteral("week_tasks"));
    if (tasks.isArray()) {
        QList<QList<WEEK_JOBS>> days;
        bool shaped = true;
        for (const QJsonValue &day : tasks.toArray()) {
            const auto jobs = recordList<WEEK_JOBS>(day);
            if (!jobs) {
                // Skipping only the bad day would shift the later days to other positions, so all
                // are given up.
                shaped = false;
                break;
            }
            days << *jobs;
        }
        if (shaped)
            out.weekTasks = days;
    }
    return out;
}

float graphValue(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0f;
    // Clamped while still a double, because converting an out-of-range double to float is
    // undefined.
    constexpr double top = std::numeric_limits<float>::max();
    return float(std::clamp(value, -top, top));
}

float raisedMaximum(float maximum, const QString &value)
{
    const float t = graphValue(value);
    // Order matters: from 0, 150 raises the maximum to 200 and a following 200 leaves it; 200
    // first gives 300.
    if (!(t > maximum))
        return maximum;
    const qint64 whole = kit::truncatedInteger(double(t));
    return t + float(100 - whole % 100);
}

} // namespace drovel
