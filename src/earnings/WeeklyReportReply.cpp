#include "earnings/WeeklyReportReply.h"

#include "util/JsonRead.h"

#include <QJsonArray>
#include <cmath>

namespace drovel {

namespace {
// Absent when the key is missing or holds no text or number, so the screen keeps its value.
std::optional<QString> optionalText(const QJsonObject &data, const QString &key)
{
    const QJsonValue value = data.value(key);
    if (!value.isString() && !value.isDouble() && !value.isBool())
        return std::nullopt;
    return json::stringFromAny(value);
}

template <typename Record>
std::optional<QList<Record>> recordList(const QJsonValue &value)
{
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
    if (offset.isDouble() && std::isfinite(offset.toDouble()) && std::abs(offset.toDouble()) < 9e15)
        out.offset = qint64(std::trunc(offset.toDouble()));
    else if (offset.isString())
        out.offset = json::parseWholeNumber(offset.toString());
    const QJsonValue tasks = data.value(QStringLiteral("week_tasks"));
    if (tasks.isArray()) {
        QList<QList<WEEK_JOBS>> days;
        bool shaped = true;
        for (const QJsonValue &day : tasks.toArray()) {
            const auto jobs = recordList<WEEK_JOBS>(day);
            if (!jobs) {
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

float raisedMaximum(float maximum, const QString &value)
{
    bool ok = false;
    const double parsed = value.toDouble(&ok);
    const float t = ok && std::isfinite(parsed) ? float(parsed) : 0.0f;
    if (!(t > maximum))
        return maximum;
    const qint64 whole = qint64(std::trunc(double(t)));
    return t + float(100 - whole % 100);
}

} // namespace drovel
