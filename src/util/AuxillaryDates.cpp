/*
 * Converts dates between texts and instants, with the locale and zone chosen per function:
 * fixed-locale texts use "en_US_POSIX", while display texts follow the app language. Nearly every
 * conversion gets its ICU formatter from a per-thread cache, then parses, writes, or does both
 * through rewrite(). The display pattern depends on a setting read through an installed source,
 * which is the only state shared between threads and is guarded by a mutex. Week arithmetic goes
 * to an ICU calendar instead, because the first weekday depends on the device's locale.
 */
#include "util/AuxillaryDates.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Shared.h"
#include "util/Localization.h"
#include "util/JsonRead.h"

#include <QDate>
#include <QHash>
#include <memory>
#include <mutex>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace drovel {
namespace {

const QString posix = QStringLiteral("en_US_POSIX");
const QString utc = QStringLiteral("UTC");
// Stays empty on purpose: formatter() replaces an empty zone with the current one at each call, so
// a zone change while running is picked up.
const QString device; // the device's zone

QString appLanguage()
{
    return currentLanguageCode();
}

std::mutex g_sourceMutex;
std::function<std::optional<QString>()> g_dateFormatSource;

void resetSource()
{
    std::lock_guard lock(g_sourceMutex);
    g_dateFormatSource = nullptr;
}

std::optional<QString> agentDateFormat()
{
    // The static's initializer runs once even with several threads calling, so the reset is
    // registered a single time.
    static const bool registered = [] {
        kit::Shared::registerReset(resetSource);
        return true;
    }();
    (void)registered;
    std::function<std::optional<QString>()> source;
    {
        std::lock_guard lock(g_sourceMutex);
        // The source is copied under the lock but called after its release: the mutex is not
        // recursive, so a source that came back into this code would otherwise deadlock.
        source = g_dateFormatSource;
    }
    return source ? source() : std::nullopt;
}

// Building an ICU formatter costs far more than using one, and a burst of replies formats the
// same few patterns again and again. Formatters are kept per thread (an ICU formatter serves one
// caller at a time) under everything that shapes their output: pattern, locale, resolved zone and
// markers, so a change of language or zone simply finds another entry.
std::shared_ptr<const kit::DateFormatter> formatter(const QString &pattern, const QString &localeId,
                                                    const QString &zoneId, bool plainMarkers = false)
{
    thread_local QHash<QString, std::shared_ptr<const kit::DateFormatter>> kept;
    // Resolved before the key is built, so the key holds the real zone and a formatter made for an
    // earlier device zone is not reused.
    const QString zone = zoneId.isEmpty() ? kit::TimeZones::current() : zoneId;
    // A control character that patterns and ids do not normally contain keeps neighbouring parts
    // of the key from running together.
    const QChar sep(0x1f);
    QString key = pattern + sep + localeId + sep + zone;
    if (plainMarkers)
        key += sep + QStringLiteral("AMPM");
    if (auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    // The markers are set while the formatter is still private to this call; once kept, it is
    // handed out as const. Clearing the cache is harmless to callers, since their shared pointers
    // keep their formatters alive.
    auto made = std::make_shared<kit::DateFormatter>(pattern, localeId, zone);
    if (plainMarkers)
        made->setAmPmSymbols(QStringLiteral("AM"), QStringLiteral("PM"));
    // Patterns are few; a bound keeps a stream of languages or zones from growing it for good.
    if (kept.size() >= 128)
        kept.clear();
    kept.insert(key, made);
    return made;
}

// Parses with one formatter and writes the result with another; empty text when the parse fails.
QString rewrite(const QString &text, const kit::DateFormatter &in, const kit::DateFormatter &out)
{
    const auto date = in.date(text);
    return date ? out.string(*date) : QString();
}

icu::UnicodeString toIcu(const QString &s)
{
    // QString holds UTF-16, as ICU does, so no conversion is needed; the constructor copies the
    // units, so the result does not depend on s staying alive.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

} // namespace

QString dateConversionLocaleDefault()
{
    return appLanguage();
}

QString displayDateFormat(bool withYear)
{
    // An absent setting and an unknown one differ: without a profile the pattern is "dd MMM yyyy",
    // while an unrecognised setting falls through to "yyyy-MM-dd".
    const auto setting = agentDateFormat();
    if (!setting)
        return withYear ? QStringLiteral("dd MMM yyyy") : QStringLiteral("dd MMM");
    // Lower case is used only for comparing. The returned patterns need their exact case, as "MM"
    // is the month and "mm" the minutes in ICU.
    const QString f = setting->toLower();
    if (f == QLatin1String("dd mmm yyyy"))
        return withYear ? QStringLiteral("dd MMM yyyy") : QStringLiteral("dd MMM");
    if (f == QLatin1String("mm/dd/yyyy"))
        return withYear ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("MM/dd");
    if (f == QLatin1String("yyyy/mm/dd"))
        return withYear ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("MM/dd");
    return withYear ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd");
}

void setAgentDateFormatSource(std::function<std::optional<QString>()> source)
{
    // Must come before the lock, because it takes the same mutex. It also runs the source
    // installed so far, if there is one, and drops the answer.
    agentDateFormat(); // registers the reset
    std::lock_guard lock(g_sourceMutex);
    g_dateFormatSource = std::move(source);
}

QString convertDateFromUTCtoLocal(const QString &text, const QString &input, const QString &output, bool isLocale)
{
    const QString language = appLanguage();
    // Both temporary pointers live until rewrite() returns, so the first formatter survives even
    // if the second call clears the cache. With isLocale true both sides use the device's zone,
    // and the clock time is not shifted.
    return rewrite(text, *formatter(input, language, isLocale ? device : utc),
                   *formatter(output, language, device, true));
}

QString changeDateFormat(const QString &text, const QString &input, const QString &output)
{
    const QString language = appLanguage();
    return rewrite(text, *formatter(input, language, device), *formatter(output, language, device));
}

QString changeDateFormatWithLocale(const QString &text, const QString &input, const QString &output,
                                   const std::optional<QString> &localeId)
{
    // Parsing ignores the output locale, so English month names in the input are read whatever the
    // app language is.
    const auto date = formatter(input, posix, device)->date(text);
    if (!date)
        return {};
    return formatter(output, localeId.value_or(appLanguage()), device)->string(*date);
}

std::optional<QDateTime> toUTCDate(const QString &text, const QString &pattern)
{
    return formatter(pattern, posix, utc)->date(text);
}

QString toUTCString(const QDateTime &date, const QString &pattern)
{
    // Its texts go into requests and are compared with other fixed-locale texts: the device's own
    // calendar or digits would make them unreadable to the platform.
    return formatter(pattern, posix, utc)->string(date);
}

QString toLocalString(const QDateTime &date, const QString &pattern)
{
    return formatter(pattern, posix, device)->string(date);
}

QString deviceLocaleId()
{
    // The parts are joined in ICU's order of language, script and region, skipping empty ones:
    // "zh", "Hant" and "TW" give "zh_Hant_TW".
    const auto language = kit::Device::preferredLanguage();
    if (!language || language->language.isEmpty())
        return QStringLiteral("en");
    QString id = language->language;
    if (!language->script.isEmpty())
        id += QLatin1Char('_') + language->script;
    if (!language->region.isEmpty())
        id += QLatin1Char('_') + language->region;
    return id;
}

QString localTimestamp(const QDateTime &date)
{
    return toLocalString(date, serverDateFormat);
}

QString currentUTCFileTimestamp()
{
    return formatter(QStringLiteral("yyyy-MM-dd_HH:mm:ss"), posix, utc)->string(kit::Clock::now());
}

QDateTime startOfWeek(const QDateTime &date)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(deviceLocaleId().toUtf8().constData());
    // createInstance takes ownership of the time zone, so only the calendar needs an owner here.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(toIcu(kit::TimeZones::current())), locale, status));
    if (U_FAILURE(status) || !date.isValid())
        return {};
    calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    // The year that owns the week, not the calendar year: the last days of December can fall in
    // week 1 of the next year, and pairing that week with the old year would land almost a year
    // too early.
    const int32_t yearForWeek = calendar->get(UCAL_YEAR_WOY, status);
    const int32_t week = calendar->get(UCAL_WEEK_OF_YEAR, status);
    // Drops the time of day and the other date fields, so the result is 00:00 and only the week
    // fields set below decide the day.
    calendar->clear();
    calendar->set(UCAL_YEAR_WOY, yearForWeek);
    calendar->set(UCAL_WEEK_OF_YEAR, week);
    // Where weeks start on Sunday, Sunday the 9th gives Monday the 10th; where they start on
    // Monday, it gives Monday the 3rd.
    calendar->set(UCAL_DAY_OF_WEEK, UCAL_MONDAY);
    const UDate monday = calendar->getTime(status);
    // ICU calls do nothing once the status holds a failure, so this one check also covers the
    // calls above.
    if (U_FAILURE(status))
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(monday), Qt::UTC);
}

namespace Auxillary {

QString currentUTCDateTimeString()
{
    return formatter(serverDateFormat, posix, utc)->string(kit::Clock::now());
}

QString currentLocalDateString()
{
    return localTimestamp(kit::Clock::now());
}

QString todayDateString()
{
    return toLocalString(kit::Clock::now(), QStringLiteral("yyyy-MM-dd"));
}

QString utcToLocalDateString(const QString &text)
{
    // The pattern is the same on both sides and only the zone changes: at UTC+2, "23:30:00"
    // becomes "01:30:00" on the next day.
    return rewrite(text, *formatter(serverDateFormat, posix, utc),
                   *formatter(serverDateFormat, posix, device));
}

QString convertTimeFormat(const QString &text)
{
    const QString language = appLanguage();
    return rewrite(text, *formatter(QStringLiteral("HH:mm"), language, utc),
                   *formatter(QStringLiteral("hh:mm a"), language, utc));
}

QDateTime localNowAsUTCDate()
{
    // The "+0000" is literal text in an ICU pattern, not a zone field, so it cannot affect
    // parsing. At UTC+2, 14:30 local time is written as 14:30 and read back as 14:30 UTC, two
    // hours after the real instant.
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss +0000");
    const QString wallClock = formatter(pattern, posix, device)->string(kit::Clock::now());
    return formatter(pattern, posix, utc)->date(wallClock).value_or(QDateTime());
}

QString dateStringAddingDays(qint64 days, const QString &pattern, const std::optional<QString> &localeId)
{
    // In UTC a day is always 24 hours, so adding days to the wall clock read in UTC moves the date.
    const QDateTime later = localNowAsUTCDate().addDays(days);
    // Written in UTC because the wall clock was already moved there; the device's zone would apply
    // the offset a second time.
    return formatter(pattern, localeId.value_or(currentLanguageCode()), utc)->string(later);
}

int dateFieldNumber(const QDateTime &date, const QString &pattern)
{
    const auto number = json::parseWholeNumber(toLocalString(date, pattern));
    // The range check comes before the narrowing cast, so a number too large for int gives 0
    // instead of a wrapped value.
    return number && *number >= INT_MIN && *number <= INT_MAX ? int(*number) : 0;
}

int monthNumber(const QDateTime &date)
{
    return dateFieldNumber(date, QStringLiteral("M"));
}

int numberOfDaysInMonth(const QDateTime &date)
{
    // A field that could not be read arrives as 0, and QDate accepts neither year 0 nor month 0,
    // so the result is then 0 days.
    const QDate first(dateFieldNumber(date, QStringLiteral("yyyy")), monthNumber(date), 1);
    return first.isValid() ? first.daysInMonth() : 0;
}

std::optional<QString> taskDayOfMonth(const std::optional<QString> &date, std::optional<qint64> totalTasks)
{
    if (totalTasks == 0 || !date)
        return std::nullopt;
    // Read and written in the same zone, so the day cannot shift; the "d" pattern then drops the
    // leading zero, turning a day "07" into "7".
    const auto day = formatter(QStringLiteral("yyyy-MM-dd"), posix, device)->date(*date);
    if (!day)
        return std::nullopt;
    return toLocalString(*day, QStringLiteral("d"));
}

} // namespace Auxillary
} // namespace drovel
