#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Date conversions. Patterns are Unicode (ICU) patterns. Texts for the platform are always written
// with the fixed locale "en_US_POSIX", so neither the agent's language nor the device's settings can
// change their digits, calendar or markers. A text that does not match its pattern gives the empty
// text (or an absent date); nothing here fails otherwise.
namespace drovel {

// The platform's instant format, always in UTC with "en_US_POSIX".
inline const QString serverDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The default locale of changeDateFormatWithLocale: the app language code.
QString dateConversionLocaleDefault();
// The default of displayDateFormat's with-year flag.
inline constexpr bool dateFormatIncludesYearDefault = true;

// The display date pattern for the agent's date-format setting (compared in lower case).
QString displayDateFormat(bool withYear = dateFormatIncludesYearDefault);
// Where displayDateFormat reads the agent's date-format setting: absent while no agent profile is
// loaded. The agent profile installs its reader; an empty function restores "no profile".
void setAgentDateFormatSource(std::function<std::optional<QString>()> source);

// Parses with `input` in the app language (in UTC, or in the device's zone when isLocale is true) and
// writes with `output` in the device's zone, in the app language but with the markers "AM"/"PM".
QString convertDateFromUTCtoLocal(const QString &text, const QString &input, const QString &output, bool isLocale);
// Rewrites a date text from one pattern to another, in the app language and the device's zone.
QString changeDateFormat(const QString &text, const QString &input, const QString &output);
// Parses with "en_US_POSIX" and writes in the given locale (absent: the app language code), both in
// the device's zone.
QString changeDateFormatWithLocale(const QString &text, const QString &input, const QString &output,
                                   const std::optional<QString> &localeId = std::nullopt);
// A text read in UTC with "en_US_POSIX".
std::optional<QDateTime> toUTCDate(const QString &text, const QString &pattern);
// A date written in UTC with "en_US_POSIX".
QString toUTCString(const QDateTime &date, const QString &pattern);
// A date written in the device's zone with "en_US_POSIX".
QString toLocalString(const QDateTime &date, const QString &pattern);
// The device's own locale ("pt_BR"), from its preferred language; "en" when it reports none. Its
// calendar decides the first day of the week, and display dates that follow the device use it.
QString deviceLocaleId();
// A date as serverDateFormat in the device's zone.
QString localTimestamp(const QDateTime &date);
// Now as "yyyy-MM-dd_HH:mm:ss" in UTC, for file names.
QString currentUTCFileTimestamp();
// 00:00 in the device's zone on the Monday of the date's week; which week a Sunday belongs to follows
// the first weekday of the device's locale.
QDateTime startOfWeek(const QDateTime &date);

namespace Auxillary {

// Now as serverDateFormat in UTC: the form every date sent to the platform takes.
QString currentUTCDateTimeString();
// Now as serverDateFormat in the device's zone.
QString currentLocalDateString();
// Today as "yyyy-MM-dd" in the device's zone.
QString todayDateString();
// A UTC serverDateFormat text rewritten in the device's zone.
QString utcToLocalDateString(const QString &text);
// "HH:mm" rewritten as "hh:mm a" in the app language, with no zone shift; "1:0" reads as 01:00.
QString convertTimeFormat(const QString &text);
// The instant whose UTC reading is the device's local wall-clock time now (whole seconds).
QDateTime localNowAsUTCDate();
// The device's local date (and time) now plus the days, written with the pattern in the app language,
// or in the given locale ("en_US_POSIX" for texts the platform reads).
QString dateStringAddingDays(qint64 days, const QString &pattern, const std::optional<QString> &localeId = std::nullopt);
// One field of a date in the device's zone read as a number ("yyyy" gives the year); 0 when the
// pattern does not write a whole number.
int dateFieldNumber(const QDateTime &date, const QString &pattern);
// The month (1-12) of a date in the device's zone.
int monthNumber(const QDateTime &date);
// The number of days in the date's month.
int numberOfDaysInMonth(const QDateTime &date);

// The day of the month ("7") of one day of the task calendar, or absent when the day has no tasks
// (a count of 0; an absent count does not count as 0) or its date is absent or does not parse.
std::optional<QString> taskDayOfMonth(const std::optional<QString> &date, std::optional<qint64> totalTasks);

// The days of a month reply that carry tasks, in reply order. Entries (or pointers to entries) have
// the fields `date` and `totalTasks`.
template <class List>
QStringList taskDaysOfMonth(const List &entries)
{
    QStringList days;
    const auto add = [&days](const auto &date, const auto &totalTasks) {
        if (auto d = taskDayOfMonth(date, totalTasks))
            days << *d;
    };
    for (const auto &entry : entries) {
        if constexpr (requires { entry->date; }) {
            if (entry)
                add(entry->date, entry->totalTasks);
        } else {
            add(entry.date, entry.totalTasks);
        }
    }
    return days;
}

} // namespace Auxillary
} // namespace drovel
