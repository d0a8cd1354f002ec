/*
 * Reads an incentive report out of a JSON reply and works out progress against its targets.
 * IncentiveReport::read takes the first data object apart with helpers that turn missing or odd
 * values into 0 or an absent list. The target rows it keeps are then passed, with the completed
 * count, to reachedIncentiveStep and nextIncentiveGoal, and the incentiveText functions word the
 * results.
 */
#include "earnings/IncentiveReport.h"

#include "util/JsonRead.h"

namespace drovel {
namespace {

// A missing key and a value that is not a whole number both read as 0, so callers cannot tell them
// from a real 0.
qint64 integerOf(const QJsonObject &row, const QString &key) { return json::wholeNumber(row, key).value_or(0); }

std::optional<QList<QJsonObject>> objectRows(const QJsonValue &value)
{
    // All or nothing: one item that is not an object makes the whole list absent, and an empty
    // list counts as absent too, so a list that is present has at least one row.
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    QList<QJsonObject> rows;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        rows << item.toObject();
    }
    return rows;
}

} // namespace

std::optional<IncentiveReport> IncentiveReport::read(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isArray() || data.toArray().isEmpty() || !data.toArray().first().isObject())
        return std::nullopt;
    const QJsonObject d = data.toArray().first().toObject();
    IncentiveReport report;
    report.completed = integerOf(d, QStringLiteral("total_tasks"));
    report.currency = json::stringFromAny(d.value(QStringLiteral("currency")));
    report.weeklyReport = objectRows(d.value(QStringLiteral("weekly_report")));
    if (report.weeklyReport)
        for (const QJsonObject &row : *report.weeklyReport)
            report.periodTotal += integerOf(row, QStringLiteral("incentives"));
    if (const auto plan = json::object(d, QStringLiteral("plan_info"))) {
        report.hasPlan = true;
        report.targets = objectRows(plan->value(QStringLiteral("bulk_task_target")));
        report.perTaskTarget = json::object(*plan, QStringLiteral("pertask_target"));
    }
    report.amount = integerOf(d, QStringLiteral("amount"));
    report.perTaskAmount = integerOf(d, QStringLiteral("perTaskAmount"));
    return report;
}

std::optional<int> reachedIncentiveStep(const QList<QJsonObject> &targets, qint64 completed)
{
    if (completed <= 0)
        return std::nullopt;
    // With targets 5, 10 and 15, a count of 12 passes steps 0 and 1 and gives 1, while a count of
    // 10 returns 1 at once. The loop runs on after a lower target, so the last match in list order
    // wins.
    std::optional<int> reached;
    for (int i = 0; i < targets.size(); ++i) {
        const std::optional<qint64> target = json::wholeNumber(targets[i], QStringLiteral("target_task"));
        if (target == completed)
            return i;
        if (!target || *target < completed)
            reached = i;
    }
    return reached;
}

bool hasSameTargetId(const QJsonObject &first, const std::optional<QJsonObject> &second)
{
    return integerOf(first, QStringLiteral("id")) == (second ? integerOf(*second, QStringLiteral("id")) : 0);
}

IncentiveGoal nextIncentiveGoal(const QList<QJsonObject> &targets, qint64 completed)
{
    std::optional<QJsonObject> next;
    for (const QJsonObject &row : targets)
        if (integerOf(row, QStringLiteral("target_task")) > completed) {
            // The search stops at the first larger target in list order, which is the nearest one
            // only when the rows ascend.
            next = row;
            break;
        }
    IncentiveGoal goal;
    goal.hasNext = next.has_value();
    const qint64 target = next ? integerOf(*next, QStringLiteral("target_task")) : 0;
    goal.bonus = next ? integerOf(*next, QStringLiteral("incentive")) : 0;
    // As next must lie above the count, a target of 0 gets here only with a negative count.
    goal.nextIsZero = next && json::wholeNumber(*next, QStringLiteral("target_task")) == 0;
    std::optional<int> k;
    for (int i = 0; i < targets.size(); ++i)
        if (hasSameTargetId(targets[i], next))
            k = i;
    goal.needed = k && *k > 0 ? target - integerOf(targets[*k - 1], QStringLiteral("target_task")) : target - completed;
    return goal;
}

namespace incentiveText {

QString neededTasks(qint64 needed)
{
    return (needed <= 1 ? QStringLiteral("Task: ") : QStringLiteral("Tasks: ")) + QString::number(needed);
}

QString bonus(const QString &currency, qint64 bonus)
{
    return (bonus < 2 ? QStringLiteral("Incentive: ") : QStringLiteral("Incentives: ")) + currency + QString::number(bonus);
}

QString historyTasks(const QJsonValue &count)
{
    // Read as a whole number only to choose the caption; the count itself is shown from the raw
    // value, so a count sent as text still appears.
    const std::optional<qint64> whole = json::wholeNumber(count);
    const QString caption = whole && *whole < 2 ? QStringLiteral("Task:") : QStringLiteral("Tasks:");
    return caption + QStringLiteral(" ") + json::stringFromAny(count);
}

} // namespace incentiveText

} // namespace drovel
