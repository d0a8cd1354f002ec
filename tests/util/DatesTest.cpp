/*
 * Pins the date helpers to known answers by fixing the zone, the app language, the device language
 * and the clock before calling them. These settings outlive a single call, so a test first sets
 * the ones its answers depend on, and the fixture puts back just the zone. The cases separate
 * texts shifted from UTC into the zone, texts merely rewritten from one pattern to another, and
 * texts for the platform, which must ignore language and calendar.
 */
#include "util/AuxillaryDates.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/UserDefaults.h"
#include "state/Singleton.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
// The text needs a Z or an offset, since Qt takes one without as local time of the machine.
// 2024-05-13T00:00:00+09:00 becomes 15:00 UTC on 12 May.
QDateTime utcAt(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// The choice is stored in the user defaults, so it stays in force after the test until it is
// overwritten or removed.
void setLanguage(const QString &code)
{
    kit::UserDefaults::standard().setString(keys::locale, code);
}

void setZone(const char *zone)
{
    kit::TimeZones::setCurrentForTests(QString::fromLatin1(zone));
}

struct ZoneReset : testing::Test {
    ~ZoneReset() override { kit::TimeZones::setCurrentForTests({}); }
};
using Dates = ZoneReset;
} // namespace

TEST_F(Dates, UtcTextsInTheDevicesZone)
{
    // Kolkata is 5 hours 30 minutes ahead, so 18:30 UTC lands exactly on the next midnight. The
    // whole text has to match the server pattern: a missing time or trailing words give an empty
    // text.
    setZone("Asia/Kolkata");
    EXPECT_EQ(Auxillary::utcToLocalDateString("2024-03-10 18:30:00"), "2024-03-11 00:00:00") << "crosses midnight";
    EXPECT_EQ(Auxillary::utcToLocalDateString("2024-03-10"), "");
    EXPECT_EQ(Auxillary::utcToLocalDateString(""), "");
    EXPECT_EQ(Auxillary::utcToLocalDateString("2024-03-10 18:30:00 trailing"), "");

    setZone("Etc/GMT-2"); // UTC+02:00
    setLanguage("fr");
    const QString in = serverDateFormat, out = QStringLiteral("hh:mm a");
    // 13:05 UTC is 15:05 in this zone. Passing true as the last argument keeps the time as written
    // and changes the pattern alone.
    EXPECT_EQ(convertDateFromUTCtoLocal("2024-05-07 13:05:00", in, out, false), "03:05 PM");
    EXPECT_EQ(convertDateFromUTCtoLocal("2024-05-07 13:05:00", in, out, true), "01:05 PM") << "no shift";
    EXPECT_EQ(convertDateFromUTCtoLocal("2024-05-07 23:30:00", in, "yyyy-MM-dd", false), "2024-05-08");
    EXPECT_EQ(convertDateFromUTCtoLocal("2024-05-07T13:05:00.000Z", "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "dd MMM yyyy HH:mm", false),
              "07 mai 2024 15:05");
    EXPECT_EQ(convertDateFromUTCtoLocal("", in, out, false), "");
}

TEST_F(Dates, PatternRewrites)
{
    setZone("America/New_York");
    setLanguage("de");
    // Single digits are read and padded on output, but impossible values are refused, not rolled
    // over: 30 February gives an empty text, and so does hour 25 although the output shows no
    // time. Without a locale argument the month name follows the app language, hence Mai here and
    // mai for fr.
    const struct {
        QString result, expected;
    } cases[] = {
        {changeDateFormat("2024-05-07", "yyyy-MM-dd", "dd MMM yyyy"), "07 Mai 2024"},
        {changeDateFormat("2024-05-07 18:00:00", serverDateFormat, "yyyy-MM-dd"), "2024-05-07"},
        {changeDateFormat("", "yyyy-MM-dd", "dd MMM yyyy"), ""},
        {changeDateFormat("07/05/2024", "yyyy-MM-dd", "dd MMM yyyy"), ""},
        {changeDateFormat("2024-5-7", "yyyy-MM-dd", "yyyy-MM-dd"), "2024-05-07"},
        {changeDateFormat("2024-02-30", "yyyy-MM-dd", "yyyy-MM-dd"), ""},
        {changeDateFormat("2024-05-07 25:00:00", serverDateFormat, "yyyy-MM-dd"), ""},
        {changeDateFormatWithLocale("2024-05-07 01:30 PM", "yyyy-MM-dd hh:mm a", serverDateFormat, "en"),
         "2024-05-07 13:30:00"},
        {changeDateFormatWithLocale("2024-05-07", "yyyy-MM-dd", "dd MMM yyyy"), "07 Mai 2024"},
        {changeDateFormatWithLocale("2024-05-07", "yyyy-MM-dd", "dd MMM yyyy", QStringLiteral("fr")), "07 mai 2024"},
        {changeDateFormatWithLocale("", "yyyy-MM-dd", "dd MMM yyyy"), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST_F(Dates, TwelveHourTimes)
{
    setLanguage("en");
    // Hour 0 shows as 12 AM, and single digits are accepted on input.
    EXPECT_EQ(Auxillary::convertTimeFormat("13:05"), "01:05 PM");
    EXPECT_EQ(Auxillary::convertTimeFormat("1:0"), "01:00 AM");
    EXPECT_EQ(Auxillary::convertTimeFormat("00:00"), "12:00 AM");
    EXPECT_EQ(Auxillary::convertTimeFormat("noon"), "");
    EXPECT_EQ(Auxillary::convertTimeFormat(""), "");
}

TEST_F(Dates, PlatformTextsAreTheSameInEveryLanguage)
{
    // Arabic digits and a Buddhist calendar must not reach the platform.
    setZone("Asia/Bangkok");
    // With these settings the year 2024 could come out as 2567 or in Arabic digits, so a helper
    // that formats without a fixed locale and calendar fails here.
    setLanguage("ar");
    kit::Device::setPreferredLanguage(kit::Device::Language{"th", "", "TH"});
    kit::Clock::setNow(utcAt("2024-05-07T08:15:30Z"));
    EXPECT_EQ(Auxillary::currentUTCDateTimeString(), "2024-05-07 08:15:30");
    EXPECT_EQ(currentUTCFileTimestamp(), "2024-05-07_08:15:30");
    EXPECT_EQ(Auxillary::currentLocalDateString(), "2024-05-07 15:15:30");
    EXPECT_EQ(Auxillary::todayDateString(), "2024-05-07");
    EXPECT_EQ(localTimestamp(utcAt("2024-05-07T20:00:00Z")), "2024-05-08 03:00:00");
    EXPECT_EQ(toUTCDate("2024-05-07 08:15:30", serverDateFormat), utcAt("2024-05-07T08:15:30Z"));
    EXPECT_FALSE(toUTCDate("", serverDateFormat));
    EXPECT_FALSE(toUTCDate("2024-02-30 10:00:00", serverDateFormat));
    EXPECT_EQ(toUTCString(utcAt("2024-05-07T08:15:30Z"), "yyyy"), "2024") << "not the device's Buddhist year";
    EXPECT_EQ(toUTCString(utcAt("2024-05-07T08:15:30Z"), serverDateFormat), "2024-05-07 08:15:30");
}

TEST_F(Dates, LocalWallClockAsUtc)
{
    setZone("Etc/GMT-2");
    // The wall clock reading is kept and relabelled as UTC, which makes the result two hours later
    // than the real instant. The quarter second is dropped.
    kit::Clock::setNow(utcAt("2024-05-07T08:00:00.250Z")); // 10:00 local
    EXPECT_EQ(Auxillary::localNowAsUTCDate(), utcAt("2024-05-07T10:00:00Z"));
}

TEST_F(Dates, CalendarQuestions)
{
    setZone("Asia/Tokyo");
    kit::Device::setPreferredLanguage(kit::Device::Language{"en", "", "US"}); // weeks begin on Sunday
    const QDateTime mondayMidnight = utcAt("2024-05-13T00:00:00+09:00");
    EXPECT_EQ(startOfWeek(utcAt("2024-05-15T10:00:00+09:00")), mondayMidnight);
    // The answer is a Monday even where weeks begin on Sunday. Sunday 19 May opens the American
    // week, whose Monday is the 20th, but closes the German week that began on the 13th.
    EXPECT_EQ(startOfWeek(utcAt("2024-05-19T10:00:00+09:00")), utcAt("2024-05-20T00:00:00+09:00"));
    kit::Device::setPreferredLanguage(kit::Device::Language{"de", "", "DE"}); // weeks begin on Monday
    EXPECT_EQ(startOfWeek(utcAt("2024-05-19T10:00:00+09:00")), mondayMidnight);
    EXPECT_EQ(startOfWeek(utcAt("2024-05-12T16:00:00Z")), mondayMidnight) << "already Monday in Tokyo";

    EXPECT_EQ(Auxillary::numberOfDaysInMonth(utcAt("2024-02-10T12:00:00Z")), 29);
    EXPECT_EQ(Auxillary::numberOfDaysInMonth(utcAt("2023-02-10T12:00:00Z")), 28);
    EXPECT_EQ(Auxillary::numberOfDaysInMonth(utcAt("2023-07-01T00:00:00+09:00")), 31);
    // The zone is applied before the month is taken: 20:00 UTC on 31 January is 05:00 on 1
    // February in Tokyo. Likewise 16:00 UTC on 31 December belongs to month 1 of 2025.
    EXPECT_EQ(Auxillary::numberOfDaysInMonth(utcAt("2024-01-31T20:00:00Z")), 29) << "already February in Tokyo";
    EXPECT_EQ(Auxillary::monthNumber(utcAt("2024-12-31T16:00:00Z")), 1);
    EXPECT_EQ(Auxillary::dateFieldNumber(utcAt("2024-12-31T16:00:00Z"), "yyyy"), 2025);
    // MMM yields a month name, which is no number, so the answer is 0.
    EXPECT_EQ(Auxillary::dateFieldNumber(utcAt("2024-12-31T16:00:00Z"), "MMM"), 0);
}

TEST_F(Dates, TaskDaysOfMonth)
{
    setZone("Pacific/Kiritimati"); // UTC+14: a zone far from UTC must not move the day
    struct Day {
        std::optional<QString> date;
        std::optional<int> totalTasks;
    };
    // A count of zero drops the day, but an absent count keeps it. Rows without a readable date
    // are skipped, and days lose their leading zero.
    const QList<Day> reply{{"2024-05-07", 3}, {"2024-05-08", 0}, {"2024-05-09", std::nullopt},
                           {std::nullopt, 2}, {"2024-05-xx", 1}, {"2024-05-31", 1}};
    EXPECT_EQ(Auxillary::taskDaysOfMonth(reply), QStringList({"7", "9", "31"}));
    // Rows may also come as shared pointers, and a null one is skipped.
    const QList<std::shared_ptr<Day>> pointers{std::make_shared<Day>(Day{"2024-05-01", 1}), nullptr};
    EXPECT_EQ(Auxillary::taskDaysOfMonth(pointers), QStringList({"1"}));
}

TEST_F(Dates, DisplayFormatFromTheAgentsSetting)
{
    EXPECT_EQ(displayDateFormat(), "dd MMM yyyy") << "no profile";
    EXPECT_EQ(displayDateFormat(false), "dd MMM");
    std::optional<QString> setting;
    setAgentDateFormatSource([&setting] { return setting; });
    const struct {
        const char *setting, *withYear, *withoutYear;
    } cases[] = {
        {"dd mmm yyyy", "dd MMM yyyy", "dd MMM"}, {"MM/DD/YYYY", "MM/dd/yyyy", "MM/dd"},
        {"yyyy/mm/dd", "yyyy/MM/dd", "MM/dd"},    {"dd-mm-yyyy", "yyyy-MM-dd", "MM-dd"},
        {"", "yyyy-MM-dd", "MM-dd"},
    };
    // The source reads the variable when it is called, so assigning a new setting is enough.
    // Letter case is adjusted, as mm would mean minutes in a pattern. Both dd-mm-yyyy and an empty
    // setting give yyyy-MM-dd, and leaving out the year also leaves out its separator.
    for (const auto &c : cases) {
        setting = QString::fromLatin1(c.setting);
        EXPECT_EQ(displayDateFormat(), c.withYear) << c.setting;
        EXPECT_EQ(displayDateFormat(false), c.withoutYear) << c.setting;
    }
}

TEST_F(Dates, DaysAddedToTheLocalDate)
{
    setZone("Etc/GMT-2");
    setLanguage(QStringLiteral("en"));
    kit::Clock::setNow(utcAt("2026-12-31T23:30:00Z")); // already 1 January locally
    EXPECT_EQ(Auxillary::dateStringAddingDays(0, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2027-01-01"));
    EXPECT_EQ(Auxillary::dateStringAddingDays(-1, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2026-12-31"));
    EXPECT_EQ(Auxillary::dateStringAddingDays(-1, QStringLiteral("MMM")), QStringLiteral("Dec"));
    // Counting starts at the local date, Friday 1 January 2027, so six days on is Thursday the
    // 7th.
    EXPECT_EQ(Auxillary::dateStringAddingDays(6, QStringLiteral("EEE")), QStringLiteral("Thu"));
    // The app language writes its own digits; texts for the platform ask for the fixed locale.
    setLanguage(QStringLiteral("ar"));
    EXPECT_NE(Auxillary::dateStringAddingDays(0, QStringLiteral("yyyy-MM-dd")), QStringLiteral("2027-01-01"));
    EXPECT_EQ(Auxillary::dateStringAddingDays(0, QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX")),
              QStringLiteral("2027-01-01"));
    // The fixture does not undo the language, so Arabic would otherwise stay stored for later
    // tests.
    kit::UserDefaults::standard().remove(keys::locale);
}
