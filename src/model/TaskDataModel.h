#pragma once
#include "kit/location/Location.h"

#include <QGeoCoordinate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace drovel {

class TasksAssignedToDate;

// Why an encoded route could not be read. Only the first is ever raised; the second is kept so
// the cases stay as callers know them.
enum class PolylineError {
    singleCoordinateDecodingError,
    chunkExtractingError,
};

// Services over the day's tasks. It keeps no state: make one, use it, drop it.
class TaskDataModel {
public:
    // A route as a map view draws it.
    using Path = QList<QGeoCoordinate>;

    // One value of an encoded route (latitude or longitude step) in degrees, read from
    // bytes[position...count) at the given precision (100000 for five decimals). Advances position
    // past the value. A value cut short by the end of the bytes is read from the chunks present.
    static std::variant<double, PolylineError> decodeCoordinateValue(const char *bytes, qsizetype count,
                                                                     qsizetype &position, double precision);

    // The points of an encoded route; an empty text gives an empty route, and any malformed value
    // makes the whole text unreadable (nullopt), never a part of it.
    static std::optional<Path> decodePolylinePath(const QString &encoded, double precision);
    // The same points as locations, each stamped with the time of decoding.
    static std::optional<QList<kit::Location>> decodePolylineLocations(const QString &encoded, double precision);

    // ---- The day's list filters ----
    // Groups of the day's tasks; the steps pass the same records along and drop groups they empty.
    // activeTasks is the profile's setting (absent without a profile): 0 shows every task in both
    // lists.
    using Groups = QList<QList<std::shared_ptr<TasksAssignedToDate>>>;

    // Successful, failed, declined or canceled.
    static bool isFinishedStatus(std::optional<qint64> status);

    // The chosen statuses, else the list's own cut. The open list's cut also numbers the routes:
    // each task that starts a route gets the next number and breaks the connector of the task
    // kept before it.
    static Groups filterByStatus(const Groups &groups, const QList<qint64> &chosenStatuses, bool isHistory,
                                 std::optional<qint64> activeTasks);
    // Tasks whose template is one of the chosen; without a choice, the open/finished cut.
    static Groups filterByTemplate(const Groups &groups, const QStringList &chosenTemplates, bool isHistory,
                                   std::optional<qint64> activeTasks);
    // Tasks that mention the keyword, then the open/finished cut; an empty keyword changes nothing.
    static Groups filterBySearchText(const QString &keyword, const Groups &groups, bool isHistory,
                                     std::optional<qint64> activeTasks);
    static bool matchesSearchText(const TasksAssignedToDate &task, const QString &keyword);
    // Finished tasks for history, the others for the open list. Unlike the status step it keeps
    // unassigned tasks and numbers nothing.
    static Groups openFinishedCut(const Groups &groups, bool isHistory, std::optional<qint64> activeTasks);
};

} // namespace drovel
