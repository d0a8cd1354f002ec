/*
 * Answers questions about the loaded week and builds the editor's texts and request bodies. It
 * keeps no state: slots are looked up in the session's availabilityData through slotAt, so the
 * const methods that set a status change data shared with the grid. Status 3 is an unsaved mark
 * over 0 and 4 one over 1. The editor's marks go in through setSlotStatus, out through
 * calendarInformation, and are settled by commitSlotStatuses after a save.
 */
#include "availability/AvailabilityModel.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

namespace drovel {

QString AvailabilityModel::dateStringAddingDays(qint64 days, const QString &format) const
{
    return Auxillary::dateStringAddingDays(days, format);
}

QString AvailabilityModel::posixDateStringAddingDays(qint64 days, const QString &format) const
{
    return Auxillary::dateStringAddingDays(days, format, QStringLiteral("en_US_POSIX"));
}

QString AvailabilityModel::dayHeaderText(qint64 days) const { return dateStringAddingDays(days, QStringLiteral("dd\nEEE")); }

QString AvailabilityModel::displayDateAddingDays(qint64 days) const
{
    return dateStringAddingDays(days, displayDateFormat(true));
}

// The pairs 3 to 0 and 4 to 1 must match those in commitSlotStatuses, or the session would differ
// from what was sent.
int AvailabilityModel::wireStatus(qint64 status)
{
    switch (status) {
    case 0: case 3: return 0;
    case 1: case 4: return 1;
    default: return 2;
    }
}

// Null for a day or slot outside the loaded week. The slot belongs to the session, so do not hold
// the pointer across a reload.
AvailabilitySlot *AvailabilityModel::slotAt(int slot, int day) const
{
    const QList<AvailabilityDayPtr> &days = Singleton::shared().availabilityData;
    if (day < 0 || day >= days.size() || !days[day])
        return nullptr;
    const QList<AvailabilitySlotPtr> &slots = days[day]->slots;
    return slot >= 0 && slot < slots.size() ? slots[slot].get() : nullptr;
}

// Slots that do not exist are left out, so the result can be shorter than the list; a slot without
// a status is sent as 0.
QJsonArray AvailabilityModel::calendarInformation(const QList<int> &slotIndexes, int day) const
{
    QJsonArray information;
    for (const int index : slotIndexes)
        if (const AvailabilitySlot *slot = slotAt(index, day))
            information.append(QJsonObject{{QStringLiteral("slot_timming"), slot->slotTiming},
                                           {QStringLiteral("available_status"), wireStatus(slot->availabilityStatus.value_or(0))}});
    return information;
}

QJsonArray AvailabilityModel::copyToDates(const QList<int> &offsets) const
{
    QJsonArray dates;
    for (const int offset : offsets)
        dates.append(QJsonObject{{QStringLiteral("local_date_time"), posixDateStringAddingDays(offset, QStringLiteral("yyyy-MM-dd"))}});
    return dates;
}

QString AvailabilityModel::slotStartTimeText(int slot, int slotsPerDay) const
{
    if (slotsPerDay <= 0)
        return {};
    // With 96 slots a day each lasts 15 minutes, so slot 37 starts at minute 555 and gives "9:15".
    // The parts are not padded: slot 36 passes "9:0". The division drops any remainder, so the
    // count should divide 1440.
    const int start = 1440 / slotsPerDay * slot;
    return Auxillary::convertTimeFormat(QStringLiteral("%1:%2").arg(start / 60).arg(start % 60));
}

int AvailabilityModel::gridSlotStatus(int item, int dayCount, int dotsPerCell, int dot) const
{
    if (dayCount <= 0 || item < 0)
        return 0;
    // Cells run row by row, a row for each group of dots and a column for each day. With 7 days
    // and 4 dots, item 16 is row 2, day 2, and its dot 1 is slot 9.
    return slotStatus(item / dayCount * dotsPerCell + dot, item % dayCount);
}

bool AvailabilityModel::dayIsBlocked(int day) const
{
    const QList<AvailabilityDayPtr> &days = Singleton::shared().availabilityData;
    return day >= 0 && day < days.size() && days[day] && days[day]->isDayBlocked == 1;
}

int AvailabilityModel::slotStatus(int slot, int day) const
{
    const AvailabilitySlot *found = slotAt(slot, day);
    // A missing slot or status reads as 0, available.
    return found ? int(found->availabilityStatus.value_or(0)) : 0;
}

// Leaves lastAvailabilityStatus alone, so the last committed status survives until
// commitSlotStatuses.
void AvailabilityModel::setSlotStatus(int slot, int day, int status) const
{
    if (AvailabilitySlot *found = slotAt(slot, day))
        found->availabilityStatus = status;
}

void AvailabilityModel::commitSlotStatuses(const QList<int> &slotIndexes, int day) const
{
    for (const int index : slotIndexes) {
        AvailabilitySlot *slot = slotAt(index, day);
        if (!slot)
            continue;
        if (slot->availabilityStatus == 3)
            slot->availabilityStatus = 0;
        else if (slot->availabilityStatus == 4)
            slot->availabilityStatus = 1;
        slot->lastAvailabilityStatus = slot->availabilityStatus;
    }
}

QColor AvailabilityModel::colorForStatus(int status) const
{
    // Code 0 and codes not listed share the available colour.
    switch (status) {
    case 1: return colors::unavailableSlotColor();
    case 2: return colors::busySlotColor();
    case 3: return colors::availabilityType3Color();
    case 4: return colors::availabilityType4Color();
    default: return colors::availableSlotColor();
    }
}

// Offsets must be distinct and in display order, because first and last are recognised by value.
// If offset 1 is a Tuesday, {1, 3, 4} adds "Tue", then ", Thu", then the and-sign and "Fri".
QString AvailabilityModel::repeatSummaryText(const QList<int> &offsets, bool everyWeek, int base) const
{
    if (offsets.isEmpty())
        return {};
    const auto weekday = [this](int offset) { return dateStringAddingDays(offset, QStringLiteral("EEE")); };
    QString text = repeatThisDayOnText() + QLatin1Char(' ');
    for (const int offset : offsets) {
        // Tested first because a single offset is also the last one and would otherwise begin with
        // the and-sign.
        if (offsets.size() == 1)
            text += weekday(offset);
        else if (offset == offsets.last())
            text += QLatin1Char(' ') + andSymbolText() + QLatin1Char(' ') + weekday(offset);
        else if (offset == offsets.first())
            text += weekday(offset);
        else
            text += QStringLiteral(", ") + weekday(offset);
    }
    if (everyWeek)
        return text + QLatin1Char(' ') + everyWeekText();
    // The closing date is the seventh day counted from base: base 0 ends six days from today.
    return text + QLatin1Char(' ') + tillText() + QLatin1Char(' ') + dateStringAddingDays(base + 6, QStringLiteral("MMM dd"));
}

} // namespace drovel
