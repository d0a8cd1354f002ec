#include "model/MonthTasksList.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {

std::shared_ptr<MonthTasksList> MonthTasksList::initWithJSON(const QJsonObject &json)
{
    std::shared_ptr<MonthTasksList> day(new MonthTasksList);
    day->date = json::text(json, QStringLiteral("date"));
    day->incompleteTasks = json::wholeNumber(json, QStringLiteral("incomplete_tasks"));
    day->totalTasks = json::wholeNumber(json, QStringLiteral("total_tasks"));
    const QJsonValue completed = json.value(QStringLiteral("completed_tasks"));
    // A text that is not a whole number leaves the count unknown; anything else that is not a whole
    // number counts none.
    if (completed.isString())
        day->completedTasks = json::parseWholeNumber(completed.toString());
    else
        day->completedTasks = json::wholeNumber(completed).value_or(0);
    return day;
}

QList<MonthTasksListPtr> monthTasksFromReply(const QJsonObject &reply)
{
    QList<MonthTasksListPtr> days;
    for (const QJsonValue &element : json::array(reply, QStringLiteral("data")).value_or(QJsonArray()))
        if (element.isObject())
            days << MonthTasksList::initWithJSON(element.toObject());
    return days;
}

} // namespace drovel
