/*
 * Turns one notification entry into the two styled text lines of its row. The first line joins the
 * time, the kind of change and the job id, and the second joins a name and an address; a duty
 * notice gives its time and its message instead. Both methods leave the entry unchanged and take
 * the time format from the session's agent.
 */
#include "notify/AllNotificationsController.h"

#include "notify/NotificationDataObject.h"

#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/PushFlags.h"
#include "util/Texts.h"
#include "widgets/AttributedText.h"

#include "kit/ui/Fonts.h"

#include <QTextCharFormat>

namespace drovel {

namespace {

QTextCharFormat style(const QString &face, const QColor &color) { return runStyle(face, 16, color); }
QTextCharFormat strong()
{
    return style(QStringLiteral("Montserrat-SemiBold"), Qt::black);
}
QTextCharFormat kind()
{
    return style(QStringLiteral("Montserrat-Regular"), QColor(252, 131, 68));
}
QTextCharFormat light()
{
    return style(QStringLiteral("Montserrat-Light"), QColor(0, 0, 0, 128));
}

// The agent's time, then the day without the year.
QString shownFormat()
{
    // Without agent details the time falls back to a twelve-hour clock.
    const auto &agent = Singleton::shared().fleetDetails;
    const QString time = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    return time + QStringLiteral(", ") + displayDateFormat(false);
}

QString shown(const std::optional<QString> &serverTime)
{
    return changeDateFormat(serverTime.value_or(QString()), serverDateFormat, shownFormat());
}

QString kindText(std::optional<qint64> flag)
{
    // A missing flag is looked up as -1; a flag that matches no case gives empty text.
    switch (flag.value_or(-1)) {
    case pushFlag::newTask:
        return createdText();
    case pushFlag::taskUpdated:
    case pushFlag::taskUpdatedToo:
        return updatedText();
    case pushFlag::taskUpcoming:
        return upcomingText();
    case pushFlag::taskDeleted:
        return deletedText();
    default:
        return {};
    }
}

} // namespace

AttributedText AllNotificationsController::firstLine(const NotificationDataObject &entry)
{
    // A duty notice is about the agent, not a task: its time and its message.
    if (entry.flag == pushFlag::dutyStatus)
        return AttributedText(shown(Auxillary::utcToLocalDateString(entry.d.value_or(QString()))), strong());
    QString time;
    // Type 0 shows the start, type 1 the end, and types 2 and 3 the span between both. With
    // another type or none the time stays empty, and the line holds just the kind and the id.
    switch (entry.job_type.value_or(-1)) {
    case 0:
        time = shown(entry.start_time) + QStringLiteral(" - ") + pickupText();
        break;
    case 1:
        time = shown(entry.end_time) + QStringLiteral(" - ") + deliveryText();
        break;
    case 2:
    case 3:
        time = shown(entry.start_time) + QStringLiteral(" - ") + shown(entry.end_time);
        break;
    default:
        break;
    }
    AttributedText line(time, strong());
    line.append(QStringLiteral("  ") + kindText(entry.flag), kind());
    // An id of -1 counts as no job, like an unset one: 42 adds " - 42", -1 adds nothing.
    if (entry.job_id && *entry.job_id != -1)
        line.append(QStringLiteral(" - ") + QString::number(*entry.job_id), strong());
    return line;
}

AttributedText AllNotificationsController::secondLine(const NotificationDataObject &entry)
{
    if (entry.flag == pushFlag::dutyStatus)
        return AttributedText(entry.message.value_or(QString()), light());
    // An unset type does not equal 0, so it takes the customer's name and the end address.
    const bool pickup = entry.job_type == 0;
    const QString name = (pickup ? entry.pickupName : entry.cust_name).value_or(QString());
    const QString address = (pickup ? entry.start_address : entry.end_address).value_or(QString());
    // The comma is added only after a name, so an entry without one shows the bare address.
    return AttributedText(name.isEmpty() ? address : name + QStringLiteral(", ") + address, light());
}

} // namespace drovel
