#pragma once
#include <QGeoCoordinate>
#include <QString>
#include <optional>

namespace drovel {

class TasksAssignedToDate;

// The point a task is measured to: the pickup point of a pickup task (type 0), else the task's own
// point. Coordinate texts are read from their leading number; a task whose coordinates do not
// begin with one has no point, so it is never taken to lie at 0,0.
std::optional<QGeoCoordinate> taskPoint(const TasksAssignedToDate &task);
std::optional<double> leadingNumber(const QString &text);

} // namespace drovel
