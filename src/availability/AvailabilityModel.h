#pragma once
#include "model/AvailabilityDay.h"

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace drovel {

// The date and time texts of the week grid and the schedule editor, the slot states of the loaded
// week (Singleton::availabilityData, index 0 today) and the editor's request bodies. Holds nothing.
class AvailabilityModel {
public:
    // Today (the device's date) plus the days, in the app language.
    QString dateStringAddingDays(qint64 days, const QString &format) const;
    // {"slot_timming", "available_status"} of each listed slot of the day, unsaved marks as saved
    // codes.
    QJsonArray calendarInformation(const QList<int> &slotIndexes, int day) const;
    // As dateStringAddingDays, in the fixed locale the platform reads.
    QString posixDateStringAddingDays(qint64 days, const QString &format) const;
    // {"local_date_time": "yyyy-MM-dd"} of today plus each offset.
    QJsonArray copyToDates(const QList<int> &offsets) const;
    // The slot's start as "hh:mm a" for n slots a day.
    QString slotStartTimeText(int slot, int slotsPerDay) const;
    // "dd\nEEE" of today plus the days.
    QString dayHeaderText(qint64 days) const;
    // Today plus the days in the agent's display format with the year.
    QString displayDateAddingDays(qint64 days) const;
    // The status of the slot a dot of the grid shows (rows of dayCount cells, each of dotsPerCell dots).
    int gridSlotStatus(int item, int dayCount, int dotsPerCell, int dot) const;
    bool dayIsBlocked(int day) const;
    int slotStatus(int slot, int day) const;
    void setSlotStatus(int slot, int day, int status) const;
    // After a save: marks become what they mark, and each slot's last status its status.
    void commitSlotStatuses(const QList<int> &slotIndexes, int day) const;
    QColor colorForStatus(int status) const;
    // "Repeat this day on Tue, Wed & Fri" with "everyweek", or "till" and a date.
    QString repeatSummaryText(const QList<int> &offsets, bool everyWeek, int base) const;

    // The code the platform is sent for a status: marks as what they mark, unknown codes as busy.
    static int wireStatus(qint64 status);

private:
    AvailabilitySlot *slotAt(int slot, int day) const;
};

} // namespace drovel
