#pragma once
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace kit {

// Unicode (ICU) date patterns, the engine the platform's own formatters use.
// Qt's pattern letters mean other things, so every pattern of the system goes through here.
class DateFormatter {
public:
    // localeId: an ICU or platform locale id ("en_US_POSIX", "fr", "pt-BR"); timeZoneId: an IANA id,
    // empty for the current zone (TimeZones::current()).
    DateFormatter(const QString &pattern, const QString &localeId = QStringLiteral("en_US_POSIX"),
                  const QString &timeZoneId = {});
    ~DateFormatter();
    DateFormatter(const DateFormatter &) = delete;
    DateFormatter &operator=(const DateFormatter &) = delete;

    QString string(const QDateTime &date) const;
    // The whole text must match the pattern; absent otherwise.
    std::optional<QDateTime> date(const QString &text) const;
    // Replaces the locale's AM and PM markers (pattern letter "a").
    void setAmPmSymbols(const QString &am, const QString &pm);

    const QString &pattern() const { return m_pattern; }
    const QString &timeZoneId() const { return m_zone; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_pattern;
    QString m_zone;
};

// The device's current time zone, which tests may fix.
class TimeZones {
public:
    static QString current();
    static void setCurrentForTests(const QString &ianaId); // empty restores the system's
};

} // namespace kit
