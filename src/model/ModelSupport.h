#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcModel)

// Conversions the record readers share beyond util/JsonRead.h: there a JSON Boolean is never a
// number, while the custom-field and checklist readers count it as 1 or 0.
namespace drovel::model {

bool isBlank(const QString &s);
// A JSON number with a whole value, or a Boolean as 1 or 0.
std::optional<qint64> wholeOrBoolean(const QJsonValue &v);
// A JSON number or Boolean as its decimal text ("12", "2.5", true as "1"); absent for other kinds.
std::optional<QString> numberAsText(const QJsonValue &v);
// The flag rule of "required" and "value": "false" and "0" are false, any other text true;
// a whole number (or Boolean) is true unless 0; anything else false.
bool flagFromJson(const QJsonValue &v);
// A text's leading integer the way the platform's text-to-integer conversion reads it:
// leading blanks skipped, optional sign, digits up to the first other character; 0 otherwise.
qint64 leadingInteger(const QString &s);
bool isListOfObjects(const QJsonValue &v);
// The JSON array a text holds; the empty list (and a log line) when it holds none.
QJsonArray jsonArrayFromText(const QString &text);
// Pretty-printed JSON text of a list.
QString prettyJson(const QJsonArray &list);

// Dates in Unicode patterns, with formatters kept per thread, pattern, locale and time zone.
std::optional<QDateTime> parseDate(const QString &text, const QString &pattern, const QString &localeId);
QString formatDate(const QDateTime &date, const QString &pattern, const QString &localeId);
// The current local time as "yyyy-MM-dd HH:mm:ss".
QString currentLocalDateString();

// Stand-ins for the shared text variables until util/Texts.h lands; English texts.
namespace texts {
QString unsupportedTimezoneText();
QString templateNameText();
QString audioDownloadingText();
} // namespace texts

} // namespace drovel::model
