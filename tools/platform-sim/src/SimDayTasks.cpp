#include "PlatformSim.h"
#include "SimDayGenerator.h"
#include "SimTaskBoard.h"

#include <QMutex>

namespace drovel::sim {

PlatformSim::Route dayTasksRoute(DaySource source)
{
    PlatformSim::Route route;
    route.path = QStringLiteral("view_tasks_for_date");
    route.requiredKeys = {QStringLiteral("date"), QStringLiteral("version"), QStringLiteral("offset"),
                          QStringLiteral("show_history")};
    route.handler = [source](const RecordedRequest &r, PlatformSim &) {
        const QJsonObject &p = r.parameters;
        // Whole numbers only, as the platform reads them.
        const QJsonValue offset = p.value(QStringLiteral("offset"));
        const QJsonValue limit = p.value(QStringLiteral("limit"));
        if (!offset.isDouble() || offset.toDouble() < 0 || (p.contains(QStringLiteral("limit")) && !limit.isDouble()))
            return SimReply::json({{"status", 400}, {"message", QStringLiteral("Invalid offset or limit")}, {"data", QJsonObject()}}, 400);
        const GeneratedDay day = source(p.value(QStringLiteral("date")).toString(),
                                        p.value(QStringLiteral("access_token")).toString());
        return SimReply::json(dayPageReply(day, offset.toInt(),
                                           limit.isDouble() ? std::optional<int>(limit.toInt()) : std::nullopt));
    };
    return route;
}

QList<PlatformSim::Route> dayTaskRoutes(const PlatformSim &sim)
{
    const GeneratedDay fixtureDay = dayFromJson(sim.readFixture(QStringLiteral("day_tasks.json")));
    // The demo agent's days are made once each: the day asked, relative to today.
    struct Demo {
        QMutex mutex;
        QHash<QString, GeneratedDay> days;
    };
    auto demo = std::make_shared<Demo>();
    // The demo day opens with a task holding a field of every kind; the board knows it, so its table
    // can be changed.
    const QJsonObject showcase = sim.readFixture(QStringLiteral("field_showcase_task.json"));
    sim.taskBoard().addTask(showcase);
    // Then a taxi ride, read back from the board each time, so its status and destination stay.
    const QJsonObject ride = sim.readFixture(QStringLiteral("taxi_ride_task.json"));
    sim.taskBoard().addTask(ride);
    TaskBoard *board = &sim.taskBoard();
    // The days of the agents whose tasks are on the board, so edits and status changes show on them.
    const QHash<QString, GeneratedDay> boardDays{
        {QStringLiteral("tasks-access-token"), dayFromJson(sim.readFixture(QStringLiteral("tasks_agent_day.json")))},
        {QStringLiteral("account-access-token"), dayFromJson(sim.readFixture(QStringLiteral("account_agent_day.json")))}};
    for (const GeneratedDay &boardDay : boardDays)
        for (const QJsonValue &group : boardDay.tasks)
            for (const QJsonValue &task : group.toArray())
                board->addTask(task.toObject());
    const qint64 rideId = ride.value(QStringLiteral("job_id")).toInteger();
    const qint64 showcaseId = showcase.value(QStringLiteral("job_id")).toInteger();
    return {dayTasksRoute([fixtureDay, boardDays, demo, showcase, board, rideId, showcaseId](const QString &date,
                                                                                            const QString &token) {
        if (boardDays.contains(token)) {
            GeneratedDay day = boardDays.value(token);
            for (qsizetype g = 0; g < day.tasks.size(); ++g) {
                QJsonArray group = day.tasks.at(g).toArray();
                for (qsizetype t = 0; t < group.size(); ++t)
                    if (std::optional<QJsonObject> current = board->task(group.at(t).toObject().value(QStringLiteral("job_id")).toInteger()))
                        group.replace(t, *current);
                day.tasks.replace(g, group);
            }
            return day;
        }
        if (token != QStringLiteral("demo-access-token"))
            return fixtureDay;
        QMutexLocker lock(&demo->mutex);
        auto found = demo->days.find(date);
        if (found == demo->days.end()) {
            const QDate asked = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
            const QDate day = asked.isValid() ? asked : QDate::currentDate();
            GeneratedDay generated = generateDay(day);
            QJsonObject task = showcase;
            const QString morning = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:30:00");
            for (const QString &key : {QStringLiteral("job_time"), QStringLiteral("job_pickup_datetime"),
                                      QStringLiteral("job_delivery_datetime")})
                task.insert(key, morning);
            generated.tasks.prepend(QJsonArray{task});
            found = demo->days.insert(date, generated);
        }
        GeneratedDay day = *found;
        // What the platform has taken since the day was made shows on it: the showcase task as the
        // board holds it (fields included), and the status of every task the board has moved.
        if (std::optional<QJsonObject> current = board->task(showcaseId); current && !day.tasks.isEmpty()) {
            const QString morning = found.key() + QStringLiteral(" 08:30:00");
            for (const QString &key : {QStringLiteral("job_time"), QStringLiteral("job_pickup_datetime"),
                                      QStringLiteral("job_delivery_datetime")})
                current->insert(key, morning);
            day.tasks.replace(0, QJsonArray{*current});
        }
        // An offer the agent has answered is no offer any more: one it took is one of the day's tasks
        // from then on, on the first page after the showcase (its status set below, as the board
        // holds it); a declined one is gone.
        QJsonArray open;
        qsizetype takenAt = day.tasks.isEmpty() ? 0 : 1;
        for (const QJsonValue &offer : std::as_const(day.newTasks)) {
            bool answered = false;
            bool taken = false;
            for (const QJsonValue &task : offer.toArray()) {
                const std::optional<int> status = board->answered(task.toObject());
                answered = answered || status;
                taken = taken || (status && status != 8);
            }
            if (!answered)
                open.append(offer);
            else if (taken)
                day.tasks.insert(takenAt++, offer);
        }
        day.newTasks = open;
        for (QJsonArray *groups : {&day.tasks, &day.routedTasks})
            for (qsizetype g = 0; g < groups->size(); ++g) {
                QJsonArray group = groups->at(g).toArray();
                bool moved = false;
                for (qsizetype t = 0; t < group.size(); ++t) {
                    QJsonObject task = group.at(t).toObject();
                    const std::optional<int> status = board->status(task.value(QStringLiteral("job_id")).toInteger());
                    if (status && task.value(QStringLiteral("job_status")).toInt() != *status) {
                        task.insert(QStringLiteral("job_status"), *status);
                        group.replace(t, task);
                        moved = true;
                    }
                }
                if (moved)
                    groups->replace(g, group);
            }
        if (std::optional<QJsonObject> current = board->task(rideId)) {
            const QString morning = found.key() + QStringLiteral(" 08:45:00");
            for (const QString &key : {QStringLiteral("job_time"), QStringLiteral("job_pickup_datetime")})
                current->insert(key, morning);
            day.tasks.insert(1, QJsonArray{*current});
        }
        return day;
    })};
}

} // namespace drovel::sim
