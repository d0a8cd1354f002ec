/*
 * Builds the styled text, colours, marker icons and map point that present a single task, and
 * decides from a list whether a delivery has to wait. The helpers at the top hold the shared text
 * formats and turn agent settings into colours, and the public methods pick the fields that fit
 * the task's type and append them in display order. Many inputs are optional, so an absent type or
 * status becomes -1 and falls through to a neutral result. Apart from the formats and the cached
 * marker icons, which are kept for reuse, nothing is remembered between calls.
 */
#include "widgets/JobModel.h"

#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskPoint.h"
#include "util/AuxillaryDates.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/AttributedText.h"
#include "widgets/JobListCell.h"

#include "kit/ui/Fonts.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"
#include "kit/ui/View.h"

#include <QPixmap>
#include <QPixmapCache>

namespace drovel {
namespace {

QTextCharFormat style(const QString &face, const QColor &color) { return runStyle(face, 16, color); }

// Made once: a row asks for them every time it is shown.
const QTextCharFormat &firstLineStyle()
{
    static const QTextCharFormat format = style(QStringLiteral("Montserrat-SemiBold"), Qt::black);
    return format;
}

// Works on a copy, because changing the shared format would recolour the first line of every later
// row.
QTextCharFormat firstLineStyle(const QColor &color)
{
    QTextCharFormat format = firstLineStyle();
    format.setForeground(color);
    return format;
}

const QTextCharFormat &secondLineStyle()
{
    static const QTextCharFormat format = style(QStringLiteral("Montserrat-Light"), QColor(0, 0, 0, 178));
    return format;
}

const QTextCharFormat &labelStyle(bool faded)
{
    static const QTextCharFormat plain = style(QStringLiteral("Montserrat-Medium"), Qt::black);
    static const QTextCharFormat dim = style(QStringLiteral("Montserrat-Medium"), QColor(0, 0, 0, 128));
    return faded ? dim : plain;
}

const QTextCharFormat &valueStyle()
{
    static const QTextCharFormat format = style(QStringLiteral("Montserrat-Light"), QColor(0, 0, 0, 128));
    return format;
}

// Without dates the ready-made text is passed through unparsed. With dates the server's time is
// reformatted as date, blank, time. Either way a missing value gives empty text, so callers still
// append their separators after it.
QString timeText(const std::optional<QString> &serverTime, const std::optional<QString> &readyMade, bool withDates)
{
    if (!withDates)
        return readyMade.value_or(QString());
    if (!serverTime || serverTime->isEmpty())
        return {};
    const auto &agent = Singleton::shared().fleetDetails;
    // With no agent signed in there is no preferred format, and a 12-hour clock is used.
    const QString time = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    return changeDateFormat(*serverTime, serverDateFormat, displayDateFormat(false) + QLatin1Char(' ') + time);
}

// Text must stay legible, so both an empty setting and one of the wrong length end up black.
QColor settingColor(const QString &setting)
{
    return setting.isEmpty() ? QColor(Qt::black) : JobModel::colorFromHex(setting, true);
}

void paintTile(QWidget *tileView, const QString &setting)
{
    // An empty setting leaves the tile's present colour alone, whereas one of the wrong length
    // paints it white.
    if (!tileView || setting.isEmpty())
        return;
    const QColor color = JobModel::colorFromHex(setting, false);
    // A row cell takes the colour through its own setter; other widgets get a plain background.
    if (auto *cell = qobject_cast<JobListCell *>(tileView))
        cell->setTileColor(color);
    else
        kit::View::setBackgroundColor(tileView, color);
}

// Even positions are labels and odd ones values, so {"A", "1", "B", "2"} becomes "A: 1", a line
// break, "B: 2". With lines set, a break also precedes "A" and the labels are drawn dimmed. A
// label left without a value at the end stands alone, with no colon.
AttributedText metadata(const QStringList &items, bool lines)
{
    AttributedText text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i % 2 == 0) {
            // The key "t_d" is swapped for the localized description word in a label position; as
            // a value it is shown as it is.
            const QString label = items[i] == QStringLiteral("t_d") ? descriptionText() : items[i];
            text.append((lines || i > 0 ? QStringLiteral("\n") : QString()) + label, labelStyle(lines));
        } else {
            text.append(QStringLiteral(": ") + items[i], valueStyle());
        }
    }
    return text;
}

} // namespace

QColor JobModel::colorFromHex(const QString &hex, bool fallbackToBlack)
{
    QString digits = hex.trimmed().toUpper();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // The length is checked after the '#' is gone, so a short form such as "#F80" takes the
    // fallback.
    if (digits.size() != 6)
        return fallbackToBlack ? QColor(Qt::black) : QColor(Qt::white);
    // Reading stops at the first character that is not a hexadecimal digit.
    quint32 value = 0;
    for (QChar c : digits) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c);
        if (d < 0)
            break;
        value = value * 16 + quint32(d);
    }
    // One byte per channel, red highest: "FF8000" is read as 0xFF8000 and gives 255, 128, 0.
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

AttributedText JobModel::titleAndTimeText(const TasksAssignedToDate &task, bool withDates, QWidget *tileView)
{
    const auto &agent = Singleton::shared().fleetDetails;
    AttributedText text;
    const QString pickupTime = timeText(task.jobPickupDatetime, task.jobPickupDateTimeInTwelveHoursFormat, withDates);
    const QString deliveryTime = timeText(task.jobDeliveryDatetime, task.jobDeliveryDateTimeInTwelveFormat, withDates);
    // A task with no type, or an unknown one, adds no time and no kind word, so its line starts
    // with the status or the id.
    switch (task.jobType.value_or(-1)) {
    case 0: {
        // A pickup with vertical 1 is worded as a taxi ride; its colours still come from the
        // pickup settings.
        const QString kind = task.vertical == 1 ? taxiText() : pickupText();
        // Time and kind are separate runs because only the kind takes the agent's colour: "10:00
        // AM -" in black, then the coloured word.
        text.append(pickupTime + QStringLiteral(" -"), firstLineStyle());
        text.append(QStringLiteral(" ") + kind + QStringLiteral(" "),
                    firstLineStyle(settingColor(agent ? agent->pickUpTextColor : QString())));
        if (agent)
            paintTile(tileView, agent->pickUpTileColor);
        break;
    }
    case 1:
        text.append(deliveryTime + QStringLiteral(" -"), firstLineStyle());
        text.append(QStringLiteral(" ") + deliveryText() + QStringLiteral(" "),
                    firstLineStyle(settingColor(agent ? agent->deliveryTextColor : QString())));
        if (agent)
            paintTile(tileView, agent->deliveryTileColor);
        break;
    case 2:
    case 3:
        // These two kinds show both ends of the time span and leave the tile's colour untouched.
        text.append(pickupTime + QStringLiteral(" - ") + deliveryTime + QStringLiteral(" "), firstLineStyle());
        break;
    default:
        break;
    }
    // The accept option's value also goes into the status title, so a missing or zero option drops
    // the status altogether.
    if (!withDates && task.jobStatus && task.acceptOptionalField && task.acceptOptionalField->value)
        text.append(Singleton::attributedStatusTitle(*task.jobStatus, task.acceptOptionalField->value));
    if (task.jobId)
        text.append(QStringLiteral(" - ") + QString::number(*task.jobId), firstLineStyle());
    return text;
}

AttributedText JobModel::addressText(const TasksAssignedToDate &task)
{
    // Comparing an absent type with 0 gives false, so a task without a type is described by its
    // customer fields.
    const bool pickup = task.jobType == 0;
    QString name = (pickup ? task.jobPickupName : task.customerUsername).value_or(QString());
    const QString address = (pickup ? task.jobPickupAddress : task.jobAddress).value_or(QString());
    // The task's own name stands in when the chosen name is absent or empty.
    if (name.isEmpty())
        name = task.name;
    AttributedText text;
    text.append(name, secondLineStyle());
    // With no name at all the address stands alone, without a leading comma.
    if (!name.isEmpty())
        text.append(QStringLiteral(", "), secondLineStyle());
    text.append(address, secondLineStyle());
    return text;
}

AttributedText JobModel::metadataText(const QStringList &items)
{
    return metadata(items, false);
}

AttributedText JobModel::metadataLinesText(const QStringList &items)
{
    return metadata(items, true);
}

QString JobModel::selectedMarkerName(std::optional<qint64> status)
{
    const auto plain = markerName(status);
    // The selected icon's name is derived from the plain one, as "marker_failed" becomes
    // "marker_selected_failed". A new status in markerName therefore needs an image under both
    // names. Unlike the plain form, this one has a default for unknown statuses.
    return plain ? QString(*plain).replace(QStringLiteral("marker_"), QStringLiteral("marker_selected_"))
                 : QStringLiteral("marker_selected_assigned");
}

std::optional<QString> JobModel::markerName(std::optional<qint64> status)
{
    switch (status.value_or(-1)) {
    case 0: return QStringLiteral("marker_assigned");
    case 1: return QStringLiteral("marker_intransit");
    case 2: return QStringLiteral("marker_completed");
    // Three statuses share the failed icon; isDeliveryBlocked counts the same three as finished.
    case 3:
    case 8:
    case 9: return QStringLiteral("marker_failed");
    case 4: return QStringLiteral("marker_arrived");
    case 7: return QStringLiteral("marker_accepted");
    default: return std::nullopt;
    }
}

QImage JobModel::selectedMarkerImage(std::optional<qint64> status)
{
    return bundleImage(selectedMarkerName(status));
}

void JobModel::setMarkerImage(kit::MapMarker &marker, std::optional<qint64> status)
{
    // A day's thousand markers share a few icons, converted once (the cache goes with the application).
    if (const auto name = markerName(status)) {
        // The prefix keeps these entries apart from others in the application-wide pixmap cache.
        const QString key = QStringLiteral("drovel.marker.") + *name;
        QPixmap icon;
        // The cache may drop entries when it is full, so a miss is normal at any time and the icon
        // is loaded and stored again.
        if (!QPixmapCache::find(key, &icon)) {
            icon = QPixmap::fromImage(bundleImage(*name));
            QPixmapCache::insert(key, icon);
        }
        marker.setIcon(icon);
    }
}

std::optional<QGeoCoordinate> JobModel::taskCoordinate(const TasksAssignedToDate &task)
{
    const qint64 type = task.jobType.value_or(-1);
    // Types outside 0 to 3 have no agreed point, and an absent type arrives here as -1.
    if (type < 0 || type > 3)
        return std::nullopt;
    const bool pickup = type == 0;
    const auto &latitudeText = pickup ? task.jobPickupLatitude : task.jobLatitude;
    const auto &longitudeText = pickup ? task.jobPickupLongitude : task.jobLongitude;
    if (!latitudeText || !longitudeText)
        return std::nullopt;
    const auto latitude = leadingNumber(*latitudeText);
    const auto longitude = leadingNumber(*longitudeText);
    // Only the pair 0, 0 is refused: latitude 0 with longitude 32.5 is kept.
    if (!latitude || !longitude || (*latitude == 0 && *longitude == 0))
        return std::nullopt;
    const QGeoCoordinate point(*latitude, *longitude);
    // Numbers that read well can still be off the globe, such as latitude 95; those give no point
    // either.
    return point.isValid() ? std::optional<QGeoCoordinate>(point) : std::nullopt;
}

bool JobModel::isDeliveryBlocked(const QList<TaskPtr> &tasks, qsizetype index)
{
    // An index outside the list, or an empty entry, counts as not blocked.
    if (index < 0 || index >= tasks.size() || !tasks[index])
        return false;
    const TasksAssignedToDate &task = *tasks[index];
    // The wait applies to a delivery whose deliveryDisabled value is exactly 1; a missing option
    // lets it go ahead.
    if (!task.deliveryDisabled || task.deliveryDisabled->value != 1 || task.jobType != 1)
        return false;
    // The whole list is searched, so a pickup placed after the delivery holds it back too.
    for (const TaskPtr &other : tasks) {
        if (!other || other->jobType != 0)
            continue;
        // A pickup without a status becomes -1, which is not among the finished ones, so it
        // blocks.
        const qint64 status = other->jobStatus.value_or(-1);
        if (status != 2 && status != 3 && status != 8 && status != 9)
            return true;
    }
    return false;
}

} // namespace drovel
