/*
 * Formats and parses dates with an ICU pattern, locale and time zone, passing times between Qt and
 * ICU as milliseconds since the epoch. The constructor builds the ICU formatter once; if that
 * fails, string and date give empty results from then on. The zone is settled at construction, so
 * a later change of the override does not reach existing formatters.
 */
#include "kit/DateFormatter.h"
#include "kit/Shared.h"

#include <QTimeZone>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kit {
namespace {
std::mutex g_zoneMutex;
QString g_zoneOverride;

// Both sides hold UTF-16, so the units are copied without conversion; the size counts code units,
// not characters.
icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// Platform ids use "-", ICU accepts both; "en_US_POSIX" is the fixed, user-independent locale.
icu::Locale localeFor(const QString &id)
{
    QString canonical = id;
    canonical.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (canonical == QLatin1String("en_US_POSIX"))
        return icu::Locale("en_US_POSIX");
    return icu::Locale::createCanonical(canonical.toUtf8().constData());
}
} // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::mutex mutex; // ICU formatters are not safe for concurrent use
};

DateFormatter::DateFormatter(const QString &pattern, const QString &localeId, const QString &timeZoneId)
    : d(std::make_unique<Impl>()), m_pattern(pattern), m_zone(timeZoneId.isEmpty() ? TimeZones::current() : timeZoneId)
{
    UErrorCode status = U_ZERO_ERROR;
    d->format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), localeFor(localeId), status);
    if (U_FAILURE(status)) {
        d->format.reset();
        return;
    }
    // The formatter takes ownership of the zone, so it is not deleted here.
    d->format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(m_zone)));
    // Strict parsing refuses 30 February instead of rolling it over into March.
    d->format->setLenient(false);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::string(const QDateTime &date) const
{
    if (!d->format || !date.isValid())
        return {};
    std::lock_guard lock(d->mutex);
    icu::UnicodeString out;
    d->format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

std::optional<QDateTime> DateFormatter::date(const QString &text) const
{
    if (!d->format || text.isEmpty())
        return std::nullopt;
    std::lock_guard lock(d->mutex);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition pos(0);
    const UDate when = d->format->parse(input, pos);
    // Parsing stops at the first character that does not fit, so the end must be checked too: with
    // yyyy-MM-dd, "2024-01-05x" stops at 10 of 11 and is refused.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length())
        return std::nullopt;
    // The formatter's zone affects how the text is read; the resulting instant is expressed in
    // UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(when), Qt::UTC);
}

QString TimeZones::current()
{
    {
        std::lock_guard lock(g_zoneMutex);
        if (!g_zoneOverride.isEmpty())
            return g_zoneOverride;
    }
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

void TimeZones::setCurrentForTests(const QString &ianaId)
{
    std::lock_guard lock(g_zoneMutex);
    // An empty id removes the override, and current falls back to the system's zone.
    g_zoneOverride = ianaId;
}

} // namespace kit
