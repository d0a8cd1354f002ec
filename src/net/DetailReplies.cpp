/*
 * Turns the loosely shaped JSON of task detail replies into typed values, so that a missing or
 * mistyped field becomes an empty optional, text or list instead of an error. The readers are
 * independent of one another and most only build a result from their argument. The completion
 * summary goes further: it builds on the job report, writes totals into the task it is given and
 * consults the shared fleet details before it reads a rating.
 */
#include "net/DetailReplies.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

#include "kit/core/IntegerConversion.h"

#include <QJsonArray>
#include <QLocale>
#include <limits>

namespace drovel {

namespace {
QString textOf(const QJsonObject &o, const QString &key) { return json::text(o, key).value_or(QString()); }

std::optional<int> indexOf(const QJsonObject &o, const QString &key)
{
    const std::optional<qint64> value = json::wholeNumber(o, key);
    // The range is checked while the value is still 64 bits wide, because the cast below could not
    // hold a larger one: 2147483648 gives no index rather than a wrapped negative one.
    if (!value || *value < 0 || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}
} // namespace

TaskDetailAnswer TaskDetailAnswer::read(const QJsonObject &completion)
{
    TaskDetailAnswer a;
    const QJsonObject platform = json::object(completion, QStringLiteral("responseData")).value_or(QJsonObject());
    // The success flag is passed as true, so the status alone decides. With no "responseData" the
    // object is empty and the answer reads as refused, never as unanswered.
    a.platform = ActionAnswer::read(true, platform);
    a.status = json::wholeNumber(completion, replyKey::status);
    a.message = textOf(completion, replyKey::message);
    a.type = textOf(completion, QStringLiteral("type"));
    a.text = textOf(completion, QStringLiteral("text"));
    a.timeStamp = textOf(completion, QStringLiteral("timeStamp"));
    a.imagePath = textOf(completion, QStringLiteral("imagePath"));
    a.jobId = json::wholeNumber(completion, QStringLiteral("jobId"));
    a.data = json::object(platform, QStringLiteral("data"));
    if (a.data)
        a.insertedID = json::wholeNumber(*a.data, QStringLiteral("insertedID"));
    return a;
}

FieldFileAnswer FieldFileAnswer::read(const QJsonObject &completion)
{
    FieldFileAnswer a;
    a.status = json::wholeNumber(completion, replyKey::status);
    a.message = textOf(completion, replyKey::message);
    // "response" wins when both are objects; "json" is consulted only when "response" is not one.
    const std::optional<QJsonObject> platform = json::object(completion, QStringLiteral("response"))
                                                    ? json::object(completion, QStringLiteral("response"))
                                                    : json::object(completion, QStringLiteral("json"));
    if (platform) {
        a.platformStatus = json::wholeNumber(*platform, replyKey::status);
        a.platformMessage = textOf(*platform, replyKey::message);
    }
    // Presence of the key decides, not whether its value is usable: a "collectionIndex" of -1
    // gives no index, even beside a valid "Index".
    a.fieldIndex = completion.contains(QStringLiteral("collectionIndex")) ? indexOf(completion, QStringLiteral("collectionIndex"))
                                                                          : indexOf(completion, QStringLiteral("Index"));
    a.imagePath = textOf(completion, QStringLiteral("imagePath"));
    a.jobId = json::wholeNumber(completion, QStringLiteral("jobId"));
    return a;
}

std::optional<QString> exportedPDFAddress(const ActionAnswer &answer)
{
    if (answer.kind != ActionAnswer::Kind::accepted || !answer.data.isString())
        return std::nullopt;
    return answer.data.toString();
}

QList<TaskPtr> relatedTasks(const QJsonValue &data)
{
    QList<TaskPtr> tasks;
    if (!data.isArray())
        return tasks;
    // A task that comes back null is skipped as well, so the list can be shorter than the array
    // and positions in the two need not match.
    for (const QJsonValue &element : data.toArray())
        if (element.isObject())
            if (TaskPtr task = TasksAssignedToDate::initWithJSON(element.toObject()))
                tasks.append(task);
    return tasks;
}

std::optional<qint64> deletedDetailId(const QJsonValue &data)
{
    const QJsonValue id = data.toObject().value(QStringLiteral("insertedID"));
    if (!data.isObject() || !id.isString())
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a number: " 42 " gives 42, while "42x" or an empty text gives
    // nothing.
    const qint64 value = id.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

namespace {
QList<FormulaFieldsPtr> formulaList(const QJsonObject &data, const QString &key)
{
    return FORMULA_FIELDS::listFromJson(data.value(key));
}

// A number as its decimal text, a text as it is, anything else as nothing.
QString totalText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.isString() ? value.toString() : QString();
}
} // namespace

JobReport JobReport::read(const QJsonObject &data)
{
    // The order must follow JobReport's fields: the two lists share a type, as do the two totals,
    // so a swapped pair would still compile.
    return {formulaList(data, QStringLiteral("formula_fields")), formulaList(data, QStringLiteral("customer_formula_fields")),
            totalText(data.value(QStringLiteral("total_distance"))), totalText(data.value(QStringLiteral("total_duration")))};
}

namespace {
void takeTotal(const QJsonObject &data, const QString &key, std::optional<QString> &total)
{
    // A missing key or a value of another kind matches neither branch, and the task keeps the
    // total it already had.
    const QJsonValue value = data.value(key);
    if (value.isDouble()) {
        if (kit::truncatedInteger(value.toDouble()) != 0)
            total = json::numberText(value.toDouble());
    } else if (value.isString() && value.toString() != QLatin1String("0")) {
        total = value.toString();
    }
}
} // namespace

CompletionSummary CompletionSummary::read(const QJsonObject &data, TasksAssignedToDate *task)
{
    CompletionSummary summary{JobReport::read(data), 0};
    if (task) {
        takeTotal(data, QStringLiteral("total_fields"), task->driverJobTotal);
        takeTotal(data, QStringLiteral("customer_total_fields"), task->customerJobTotal);
    }
    // Loaded once into a local, so the null test and the setting read after it concern the same
    // object.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->rating_comments == 1) {
        // The flag may come as a number or a text: 1 and "1" both give a rating of 1, which makes
        // opens() true, and an unreadable text gives 0.
        const QJsonValue value = data.value(QStringLiteral("is_rating_comment_enabled"));
        if (value.isDouble())
            summary.rating = kit::truncatedInteger(value.toDouble());
        else if (value.isString())
            summary.rating = json::parseWholeNumber(value.toString()).value_or(0);
    }
    return summary;
}

} // namespace drovel
