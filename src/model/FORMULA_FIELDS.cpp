/*
 * Turns the JSON of an earnings report into plain records: formula lines, days with their hourly
 * earnings, and jobs. The records read their values through textOf, earningJson::textOrNumber and
 * earningJson::integer, which give a default for a value that is missing or of an unfit kind, so
 * one bad value does not cost the whole record. Only the list of formula lines is stricter, as it
 * is taken whole or not at all.
 */
#include "model/FORMULA_FIELDS.h"

#include "util/JsonRead.h"

#include "kit/core/IntegerConversion.h"

#include <cmath>

namespace drovel {

namespace earningJson {

// The fallback stands in for null, a missing key, a list or an object.
QString textOrNumber(const QJsonValue &value, const QString &fallback)
{
    return value.isString() || value.isDouble() || value.isBool() ? json::stringFromAny(value) : fallback;
}

// Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3. A number too large for 64 bits,
// such as 1e300, or a text that is no whole number gives the fallback.
qint64 integer(const QJsonValue &value, qint64 fallback)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    // Outside a 64-bit integer (or not a number) there is no whole part to keep.
    if (value.isDouble())
        return kit::exactInteger(std::trunc(value.toDouble())).value_or(fallback);
    if (value.isString())
        return json::parseWholeNumber(value.toString()).value_or(fallback);
    return fallback;
}

} // namespace earningJson

namespace {
QString textOf(const QJsonObject &json, const char *key)
{
    return json::text(json.value(QLatin1String(key))).value_or(QString());
}
} // namespace

FORMULA_FIELDS::FORMULA_FIELDS(const QJsonObject &json)
    : display_name(textOf(json, "display_name")),
      key(textOf(json, "key")),
      type(earningJson::integer(json.value(QStringLiteral("type")), 0)),
      expression(textOf(json, "expression")),
      replaced_exp(textOf(json, "replaced_exp")),
      sum(earningJson::textOrNumber(json.value(QStringLiteral("sum"))))
{
}

QList<FormulaFieldsPtr> FORMULA_FIELDS::listFromJson(const QJsonValue &list)
{
    QList<FormulaFieldsPtr> lines;
    if (!list.isArray())
        return lines;
    const QJsonArray items = list.toArray();
    // All items are checked before any record is made: two objects and a number give no lines at
    // all, not two.
    for (const QJsonValue &item : items)
        if (!item.isObject())
            return {};
    for (const QJsonValue &item : items)
        lines << initFromJson(item.toObject());
    return lines;
}

HourlyEarningData HourlyEarningData::initFromJson(const std::optional<QJsonObject> &json)
{
    HourlyEarningData data;
    // Without the object the record keeps its own defaults; with an object that lacks "earnings",
    // earning becomes "0".
    if (!json)
        return data;
    data.earning = earningJson::textOrNumber(json->value(QStringLiteral("earnings")), QStringLiteral("0"));
    data.onDutyTime = textOf(*json, "onDutyTime");
    return data;
}

WEEK_REPORT WEEK_REPORT::initFromJson(const QJsonObject &json)
{
    WEEK_REPORT day;
    day.date = earningJson::textOrNumber(json.value(QStringLiteral("date")));
    day.day = textOf(json, "day");
    day.day_id = earningJson::integer(json.value(QStringLiteral("day_id")), 0);
    day.total = earningJson::textOrNumber(json.value(QStringLiteral("total")));
    day.hourlyEarningData = HourlyEarningData::initFromJson(json::object(json, QStringLiteral("hourly_earnings_data")));
    return day;
}

WEEK_JOBS WEEK_JOBS::initFromJson(const QJsonObject &json)
{
    WEEK_JOBS job;
    job.job_id = earningJson::integer(json.value(QStringLiteral("job_id")), 0);
    job.job_type = textOf(json, "job_type");
    // A missing or unusable status becomes 2, unlike job_id, which falls back to 0; a status of 0
    // in the reply is kept as 0.
    job.job_status = earningJson::integer(json.value(QStringLiteral("job_status")), 2);
    job.time = textOf(json, "time");
    job.date = textOf(json, "date");
    job.total = earningJson::textOrNumber(json.value(QStringLiteral("total")));
    job.duration = textOf(json, "duration");
    job.distance = textOf(json, "distance");
    job.orderId = earningJson::textOrNumber(json.value(QStringLiteral("order_id")));
    return job;
}

} // namespace drovel
