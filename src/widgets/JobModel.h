#pragma once
#include "widgets/AttributedText.h"

#include <QColor>
#include <QGeoCoordinate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace kit {
class MapMarker;
}

namespace drovel {

class TasksAssignedToDate;
using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// What a task list row and the map show of one task: the two row lines, the metadata block of an
// offered or pool task, the marker image by status, the map point, and whether a delivery waits.
// Keeps no state: it reads its arguments and the signed-in agent's settings.
class JobModel {
public:
    // "#RRGGBB" or "RRGGBB", blanks around it allowed; anything else gives black or white.
    static QColor colorFromHex(const QString &hex, bool fallbackToBlack);

    // Times, the kind word, (without dates) the status, then the id. A pickup or delivery whose
    // agent settings name a tile colour paints it into the tile view (a row cell's whole fill).
    static AttributedText titleAndTimeText(const TasksAssignedToDate &task, bool withDates, QWidget *tileView = nullptr);
    // "name, address" of the pickup point for a pickup, of the customer otherwise.
    static AttributedText addressText(const TasksAssignedToDate &task);
    // Items alternate label, value. The first form starts with the first label; the lines form puts a
    // line break before every label, to follow other text.
    static AttributedText metadataText(const QStringList &items);
    static AttributedText metadataLinesText(const QStringList &items);

    static QString selectedMarkerName(std::optional<qint64> status);
    // Absent for a status without a marker of its own: the marker keeps the icon it has.
    static std::optional<QString> markerName(std::optional<qint64> status);
    static QImage selectedMarkerImage(std::optional<qint64> status);
    static void setMarkerImage(kit::MapMarker &marker, std::optional<qint64> status);

    // The pickup point of a pickup, the task's point for the other kinds. No point when a value is
    // missing or unreadable, or both are exactly 0; the equator and the meridian are real places.
    static std::optional<QGeoCoordinate> taskCoordinate(const TasksAssignedToDate &task);
    // The task at the index is a delivery held back until the list's unfinished pickups are done.
    static bool isDeliveryBlocked(const QList<TaskPtr> &tasks, qsizetype index);
};

} // namespace drovel
