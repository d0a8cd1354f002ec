#pragma once
#include "PlatformSim.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>

namespace drovel::sim {

// A made-up working day of one agent around Melbourne: pickup-delivery chains, routed groups
// with their encoded routes (six decimals), appointments and field visits in every status and
// template, and offers counting down. The same seed and day always give the same day.
struct GeneratedDay {
    QJsonArray tasks;       // groups of task objects, as "tasks" carries them
    QJsonArray routedTasks; // groups of task objects, as "routed_tasks" carries them
    QJsonArray newTasks;    // offered groups, as "new_tasks" carries them
    QJsonArray polylines;   // one encoded route per routed group

    int taskCount() const;  // tasks and routed tasks together
};

// taskCount counts the day's tasks (listed and routed); the offers come on top.
GeneratedDay generateDay(const QDate &day, quint32 seed = 1, int taskCount = 1000);

// One page of the day as "view_tasks_for_date" answers it: the groups whose first task lies in
// [offset, offset + limit) of the listed tasks; the routes, offers and polylines ride on the first
// page only. Without a limit the page holds everything from the offset.
QJsonObject dayPageReply(const GeneratedDay &day, int offset, std::optional<int> limit);

// The offered groups of today's generated day, for the areas that show offers.
QJsonArray generatedOffers(const QDate &day = QDate::currentDate(), quint32 seed = 1);

// A fixture day of the data folder ("tasks", "routed_tasks", "new_tasks", "polylines").
GeneratedDay dayFromJson(const QJsonObject &json);

// "view_tasks_for_date" answering the day the source gives for the asked date and token, page by
// page. The stand-in's own route serves the generated day to "demo.agent" and the fixture day
// "day_tasks.json" to everyone else; a test adds its own to serve other days. Statuses 101, 201,
// 999 and bodies that are not JSON are canned replies (PlatformSim::setReply).
using DaySource = std::function<GeneratedDay(const QString &date, const QString &accessToken)>;
PlatformSim::Route dayTasksRoute(DaySource source);

} // namespace drovel::sim
