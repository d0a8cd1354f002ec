#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcModel)

namespace drovel::json {
class View;
} // namespace drovel::json

// Conversions the record readers share beyond util/JsonRead.h: there a JSON Boolean is never a
// number, while the custom-field and checklist readers count it as 1 or 0.
namespace drovel::model {

// A JSON number with a whole value, or a Boolean as 1 or 0.
std::optional<qint64> wholeOrBoolean(const QJsonValue &v);
std::optional<qint64> wholeOrBoolean(const json::View &v);
// A JSON number or Boolean as its decimal text ("12", "2.5", true as "1"); absent for other kinds.
std::optional<QString> numberAsText(const QJsonValue &v);
std::optional<QString> numberAsText(const json::View &v);
// The flag rule of "required" and "value": "false" and "0" are false, any other text true;
// a whole number (or Boolean) is true unless 0; anything else false.
bool flagFromJson(const QJsonValue &v);
bool flagFromJson(const json::View &v);
// A text's leading integer the way the platform's text-to-integer conversion reads it:
// leading blanks skipped, optional sign, digits up to the first other character; 0 otherwise.
qint64 leadingInteger(const QString &s);
bool isListOfObjects(const QJsonValue &v);

// Dates in Unicode patterns, with formatters kept per thread, pattern, locale and time zone
// (an empty zone is the device's).
std::optional<QDateTime> parseDate(const QString &text, const QString &pattern, const QString &localeId,
                                   const QString &zoneId = {});
QString formatDate(const QDateTime &date, const QString &pattern, const QString &localeId,
                   const QString &zoneId = {});
// Whether a pattern shows a time zone.
bool patternNamesZone(const QString &pattern);
// A date and time sent in one pattern, shown in another without a change of zone; empty when the
// text does not match its pattern.
QString wallClockText(const QString &sent, const QString &sentPattern, const QString &shownPattern,
                      const QString &localeId);
} // namespace drovel::model
