#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace drovel {

// The first object of an incentive report's "data", read key by key: integers only from JSON whole
// numbers, texts from texts or numbers; nothing here fails.
struct IncentiveReport {
    // Absent for a reply without data (no "data" list, or an empty one, or no object first).
    static std::optional<IncentiveReport> read(const QJsonObject &reply);

    qint64 completed = 0;
    QString currency;
    // Absent unless "weekly_report" is a non-empty list of objects.
    std::optional<QList<QJsonObject>> weeklyReport;
    // The rows' "incentives" added up, each an integer or 0.
    qint64 periodTotal = 0;
    bool hasPlan = false;
    // Absent unless the plan's "bulk_task_target" is a non-empty list of objects.
    std::optional<QList<QJsonObject>> targets;
    // The plan's "pertask_target" when it is an object (empty included).
    std::optional<QJsonObject> perTaskTarget;
    qint64 amount = 0;
    qint64 perTaskAmount = 0;
};

// The step the completed count has reached: the first target equal to it, else the last below it (or
// with no whole-number target); none for a count of 0 or less, or when no step qualifies.
std::optional<int> reachedIncentiveStep(const QList<QJsonObject> &targets, qint64 completed);

// The next goal's box: the tasks still needed and the bonus of the first target above the count.
struct IncentiveGoal {
    bool hasNext = false;
    // The next target asks for 0 tasks (the box closes as with no next target).
    bool nextIsZero = false;
    qint64 needed = 0;
    qint64 bonus = 0;
};
IncentiveGoal nextIncentiveGoal(const QList<QJsonObject> &targets, qint64 completed);

// Whether two target rows carry the same "id" (an absent id, or row, counts as 0).
bool hasSameTargetId(const QJsonObject &first, const std::optional<QJsonObject> &second);

namespace incentiveText {
// "Task: 1" for one task or none, else "Tasks: n".
QString neededTasks(qint64 needed);
// "Incentive: $1" below 2, else "Incentives: $20".
QString bonus(const QString &currency, qint64 bonus);
// "Task:" when the count is a whole number below 2, else "Tasks:"; then the count as text.
QString historyTasks(const QJsonValue &count);
} // namespace incentiveText

} // namespace drovel
