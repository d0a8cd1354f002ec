/*
 * Turns dates into text and back through one ICU formatter per object, built at construction for a
 * fixed pattern, locale and zone. If ICU rejects the pattern the formatter stays null, and
 * formatting then gives an empty string and parsing gives nothing. Uses of the formatter take the
 * object's own mutex, while the zone override for tests is global with a separate mutex. The zone
 * is looked up once in the constructor, so a later override affects only formatters made after it.
 */
#include "kit/core/DateFormatter.h"
#include "kit/core/Shared.h"

#include <QTimeZone>
#include <mutex>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kit {
namespace {
std::mutex g_zoneMutex;
QString g_zoneOverride;

icu::UnicodeString toIcu(const QString &s)
{
    // Both sides hold UTF-16, so the units are copied as they are and the length counts units, not
    // characters.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// Every run of digits replaced by its value, so "1:0" and "01:00" compare equal.
QString numbersNormalised(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isDigit()) {
            out += text[i++];
            continue;
        }
        // Skips leading zeros but keeps the last digit of a run, so "00" becomes "0" and not
        // nothing.
        while (i + 1 < text.size() && text[i].digitValue() == 0 && text[i + 1].isDigit())
            ++i;
        while (i < text.size() && text[i].isDigit())
            out += QChar(u'0' + text[i++].digitValue());
    }
    return out;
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

// The pointer is settled by the constructor and never changes later, so methods test it for null
// before they lock.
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
    // The formatter takes ownership of the zone. ICU answers an unknown id with a GMT zone rather
    // than null.
    d->format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(m_zone)));
    d->format->setLenient(false);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::string(const QDateTime &date) const
{
    if (!d->format || !date.isValid())
        return {};
    std::lock_guard lock(d->mutex);
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch, so the zone carried by the QDateTime has no
    // effect; the text is in m_zone.
    d->format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

std::optional<QDateTime> DateFormatter::date(const QString &text) const
{
    if (!d->format || text.isEmpty())
        return std::nullopt;
    std::lock_guard lock(d->mutex);
    const icu::UnicodeString input = toIcu(text);
    const auto parse = [&input](icu::SimpleDateFormat &format) -> std::optional<UDate> {
        icu::ParsePosition pos(0);
        const UDate when = format.parse(input, pos);
        // ICU stops quietly at the first character it can't use, so the end position is compared
        // too: "2024-01-05x" fails for "yyyy-MM-dd".
        if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length())
            return std::nullopt;
        return when;
    };
    auto when = parse(*d->format);
    if (!when) {
        // ICU's strict parse wants a full-width last numeric field ("1:0" for "HH:mm"), which the
        // platform's formatter accepts. Parse leniently, but only keep a result that writes back as
        // the same numbers, so overflowing dates ("2024-02-30") still fail.
        std::unique_ptr<icu::SimpleDateFormat> lenient(d->format->clone());
        lenient->setLenient(true);
        when = parse(*lenient);
        if (when) {
            icu::UnicodeString written;
            d->format->format(*when, written);
            // With "HH:mm", "1:0" writes back as "01:00" and both normalise to "1:0", so it is
            // kept. With "yyyy-MM-dd", "2024-02-30" rolls over to "2024-03-01", and "2024-3-1"
            // differs from "2024-2-30", so it is dropped.
            if (numbersNormalised(fromIcu(written)) != numbersNormalised(text))
                when.reset();
        }
    }
    if (!when)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*when), Qt::UTC);
}

void DateFormatter::setAmPmSymbols(const QString &am, const QString &pm)
{
    if (!d->format)
        return;
    std::lock_guard lock(d->mutex);
    // Works on a copy of the formatter's symbols, so month and day names stay those of the locale.
    icu::DateFormatSymbols symbols(*d->format->getDateFormatSymbols());
    const icu::UnicodeString markers[2] = {toIcu(am), toIcu(pm)};
    symbols.setAmPmStrings(markers, 2);
    d->format->setDateFormatSymbols(symbols);
}

QString TimeZones::current()
{
    {
        // The override is checked on each call, ahead of the cached system zone, so clearing it
        // takes effect at once.
        std::lock_guard lock(g_zoneMutex);
        if (!g_zoneOverride.isEmpty())
            return g_zoneOverride;
    }
    // Asking the system reads a file; the zone of a running process is read once.
    static const QString system = [] {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
    }();
    return system;
}

void TimeZones::setCurrentForTests(const QString &ianaId)
{
    std::lock_guard lock(g_zoneMutex);
    g_zoneOverride = ianaId;
}

} // namespace kit
