#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

// The task counts of one day of a month, one element of a "view_tasks" reply.
class MonthTasksList {
public:
    static std::shared_ptr<MonthTasksList> initWithJSON(const QJsonObject &json);

    std::optional<QString> date;
    std::optional<qint64> incompleteTasks;
    std::optional<qint64> totalTasks;
    std::optional<qint64> completedTasks;

private:
    MonthTasksList() = default;
};
using MonthTasksListPtr = std::shared_ptr<MonthTasksList>;

// A "view_tasks" reply's "data": its object elements in order; nothing when it is not a list.
QList<MonthTasksListPtr> monthTasksFromReply(const QJsonObject &reply);

} // namespace drovel
