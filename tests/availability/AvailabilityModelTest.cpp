// The loaded week's records, the slot states and request bodies, and the date texts across clock
// changes.
#include "availability/AvailabilityModel.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// An undefined status leaves the key out altogether, which lets a test tell a missing status from
// one of the wrong type.
QJsonObject slot(const QJsonValue &status, const QString &timing = QStringLiteral("00:00-00:15"))
{
    QJsonObject json{{"slot_timming", timing}};
    if (!status.isUndefined())
        json.insert("available_status", status);
    return json;
}

// A loaded week of `days` days of 96 slots, each slot's status its index mod 5.
void loadWeek(int days)
{
    QJsonArray list;
    for (int d = 0; d < days; ++d) {
        QJsonArray slots;
        for (int s = 0; s < 96; ++s)
            slots.append(slot(s % 5, QStringLiteral("slot-%1").arg(s)));
        // Day 1 alone is blocked, so a test can check both answers of dayIsBlocked.
        list.append(QJsonObject{{"day_id", d}, {"date_time", "2026-12-16"}, {"is_day_blocked", d == 1 ? 1 : 0}, {"slots", slots}});
    }
    list.append(3); // not a day: skipped
    Singleton::shared().availabilityData = AvailabilityDay::listFromJson(list);
}

class Availability : public testing::Test {
protected:
    // The loaded week lives in the shared singleton, not in the model, so it would otherwise carry
    // over into the next test.
    void TearDown() override { Singleton::shared().availabilityData.clear(); }
    AvailabilityModel model;
};

TEST_F(Availability, RecordsReadWholeNumbersOnly)
{
    // A missing, textual or fractional status reads as 0 in both the current and the last known
    // field.
    for (const QJsonValue &status : {QJsonValue(QJsonValue::Undefined), QJsonValue("1"), QJsonValue(1.5)}) {
        const AvailabilitySlot read(slot(status));
        EXPECT_EQ(read.availabilityStatus, 0);
        EXPECT_EQ(read.lastAvailabilityStatus, 0);
    }
    // The text between the two slots is dropped without leaving a gap, so the slot with status 1
    // moves up to index 1.
    const AvailabilityDay day({{"is_day_blocked", 1}, {"date_time", "2026-12-16"}, {"slots", QJsonArray{slot(2), "x", slot(1)}}});
    EXPECT_EQ(day.lastStatusOfDayBlocked, 1);
    ASSERT_EQ(day.slots.size(), 2);
    EXPECT_EQ(day.slots[1]->lastAvailabilityStatus, 1);
}

TEST_F(Availability, SlotStatesAndBodies)
{
    loadWeek(7);
    // Slot 6 was loaded with 6 mod 5 = 1, a value that cannot be confused with the 0 given for
    // positions outside the week.
    EXPECT_EQ(model.slotStatus(6, 2), 1);
    EXPECT_EQ(model.gridSlotStatus(9, 7, 4, 2), model.slotStatus(6, 2));
    EXPECT_EQ(model.gridSlotStatus(9, 0, 4, 2), 0);
    EXPECT_EQ(model.slotStatus(500, 2), 0);
    EXPECT_EQ(model.slotStatus(1, 40), 0);
    EXPECT_TRUE(model.dayIsBlocked(1));
    EXPECT_FALSE(model.dayIsBlocked(9));
    model.setSlotStatus(1, 40, 3); // outside: ignored

    // Statuses 3 and 4 are edits in progress: 3 goes out as 0 and 4 as 1. Slot 7 gets the unknown
    // status 7 and goes out as 2, which is also the status it was loaded with.
    model.setSlotStatus(5, 0, 3);
    model.setSlotStatus(2, 0, 4);
    model.setSlotStatus(7, 0, 7);
    // The body keeps the caller's order and repeats, so slot 5 appears twice among the four
    // entries.
    const QJsonArray body = model.calendarInformation({5, 2, 5, 7}, 0);
    ASSERT_EQ(body.size(), 4);
    QList<int> sent;
    for (const QJsonValue &entry : body)
        sent << entry.toObject().value("available_status").toInt();
    EXPECT_EQ(sent, QList<int>({0, 1, 0, 2}));
    EXPECT_EQ(body[1].toObject().value("slot_timming").toString(), "slot-2");
    // A status without a colour of its own is drawn like status 0.
    EXPECT_EQ(model.colorForStatus(7), model.colorForStatus(0));
    EXPECT_EQ(model.colorForStatus(2), QColor(212, 98, 138));

    model.setSlotStatus(12, 0, 2);
    // Committing settles the edits the way the request body does: slot 5 goes from 3 to 0 and slot
    // 2 from 4 to 1, while a plain 2 stays 2.
    model.commitSlotStatuses({5, 2, 12}, 0);
    EXPECT_EQ(model.slotStatus(5, 0), 0);
    EXPECT_EQ(model.slotStatus(2, 0), 1);
    EXPECT_EQ(model.slotStatus(12, 0), 2);
    EXPECT_EQ(Singleton::shared().availabilityData[0]->slots[12]->lastAvailabilityStatus, 2);
    EXPECT_TRUE(model.calendarInformation({}, 0).isEmpty());
}

TEST_F(Availability, TimesAndSummaries)
{
    // The second argument is the number of slots in a day, which sets the length of one. With 96
    // slots each lasts 15 minutes, so slot 4 starts at minute 60 and slot 95 at minute 1425, or
    // 23:45.
    EXPECT_EQ(model.slotStartTimeText(0, 24), "12:00 AM");
    EXPECT_EQ(model.slotStartTimeText(13, 24), "01:00 PM");
    EXPECT_EQ(model.slotStartTimeText(4, 96), "01:00 AM");
    EXPECT_EQ(model.slotStartTimeText(95, 96), "11:45 PM");

    // Wednesday 16 December 2026: offsets 6, 7 and 9 are Tue, Wed and Fri.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(model.repeatSummaryText({}, true, 0), "");
    EXPECT_EQ(model.repeatSummaryText({6, 7, 9}, true, 0), "Repeat this day on Tue, Wed & Fri everyweek");
    // The end date does not depend on the chosen days: it is today plus 6 plus the last argument.
    // That gives 16 + 6 = 22 December here and 16 + 6 + 7 = 29 December in the next case.
    EXPECT_EQ(model.repeatSummaryText({6, 9}, false, 0), "Repeat this day on Tue & Fri till Dec 22");
    EXPECT_EQ(model.repeatSummaryText({2}, false, 7), "Repeat this day on Fri till Dec 29");
    const QJsonArray copies = model.copyToDates({1, 7});
    EXPECT_EQ(copies[0].toObject().value("local_date_time").toString(), "2026-12-17");
    EXPECT_EQ(copies[1].toObject().value("local_date_time").toString(), "2026-12-23");
    EXPECT_EQ(model.dayHeaderText(0), "16\nWed");
}

// Today plus N steps calendar dates: late in the evening or just after midnight of a clock change
// day, tomorrow is the next date.
TEST_F(Availability, TomorrowAcrossClockChanges)
{
    // Adding 24 hours would fail on these dates. London's 27 October 2024 lasts 25 hours, so 00:30
    // plus 24 hours is 23:30 on the same date; from 23:30 on 30 March it would skip the 31st and
    // land on 1 April.
    struct Case {
        const char *zone;
        QDateTime localNow;
        QString tomorrow;
    };
    const QList<Case> cases{
        {"Europe/London", QDateTime(QDate(2024, 10, 26), QTime(23, 30)), "2024-10-27"},
        {"Europe/London", QDateTime(QDate(2024, 10, 27), QTime(0, 30)), "2024-10-28"},
        {"Europe/London", QDateTime(QDate(2024, 3, 30), QTime(23, 30)), "2024-03-31"},
        {"America/New_York", QDateTime(QDate(2024, 11, 2), QTime(23, 30)), "2024-11-03"},
        {"America/New_York", QDateTime(QDate(2024, 11, 3), QTime(0, 30)), "2024-11-04"},
        {"America/New_York", QDateTime(QDate(2024, 3, 9), QTime(23, 30)), "2024-03-10"},
        {"Asia/Kolkata", QDateTime(QDate(2024, 12, 31), QTime(23, 30)), "2025-01-01"},
    };
    for (const Case &c : cases) {
        kit::TimeZones::setCurrentForTests(QString::fromLatin1(c.zone));
        QDateTime local = c.localNow;
        // Setting the zone keeps the wall clock reading and changes the instant, so the case's
        // time is read as local time in its zone before it is turned into UTC.
        local.setTimeZone(QTimeZone(c.zone));
        kit::Clock::setNow(local.toUTC());
        EXPECT_EQ(model.posixDateStringAddingDays(1, "yyyy-MM-dd"), c.tomorrow) << c.zone << " " << c.localNow.toString().toStdString();
        EXPECT_EQ(model.posixDateStringAddingDays(0, "yyyy-MM-dd"), c.localNow.date().toString(Qt::ISODate));
    }
    // The zone override is process-wide, so it goes back to UTC for the tests that follow.
    kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));
}

} // namespace
} // namespace drovel::test
