#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class FORMULA_FIELDS;
using FormulaFieldsPtr = std::shared_ptr<FORMULA_FIELDS>;

// One line of a task's earning or pricing breakdown. Every key is optional; a value of another kind
// gives the field's default.
class FORMULA_FIELDS {
public:
    explicit FORMULA_FIELDS(const QJsonObject &json);
    static FormulaFieldsPtr initFromJson(const QJsonObject &json) { return std::make_shared<FORMULA_FIELDS>(json); }
    // The lines of a reply's list, in order; nothing when the list is missing or holds anything but
    // objects.
    static QList<FormulaFieldsPtr> listFromJson(const QJsonValue &list);

    QString display_name;
    QString key;
    // The earning rows show the value of a line of type 2 in the theme colour.
    qint64 type = 0;
    QString expression;
    QString replaced_exp;
    QString sum;
};

// The day's hourly earning in the weekly report.
struct HourlyEarningData {
    // The default record when the reply has none.
    HourlyEarningData() = default;
    static HourlyEarningData initFromJson(const std::optional<QJsonObject> &json);

    QString earning = QStringLiteral("0");
    QString onDutyTime;
};

// One day of the weekly report.
struct WEEK_REPORT {
    static WEEK_REPORT initFromJson(const QJsonObject &json);

    QString date;
    QString day;
    qint64 day_id = 0;
    QString total;
    std::optional<HourlyEarningData> hourlyEarningData;
};

// One task of the weekly report.
struct WEEK_JOBS {
    static WEEK_JOBS initFromJson(const QJsonObject &json);

    qint64 job_id = 0;
    QString job_type;
    qint64 job_status = 2;
    QString time;
    QString date;
    QString total;
    QString duration;
    QString distance;
    QString orderId;
};

namespace earningJson {
// A JSON text as it is, a number as its plain decimal text, a Boolean as "1" or "0"; else the default.
QString textOrNumber(const QJsonValue &value, const QString &fallback = QString());
// A number cut towards zero, a text holding only a whole decimal number, a Boolean as 1 or 0; else
// the default.
qint64 integer(const QJsonValue &value, qint64 fallback);
} // namespace earningJson

} // namespace drovel
