#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QJsonValue>
#include <QString>
#include <optional>

// The tolerant readers every record parser uses: one key at a time, never failing. Each returns
// absent when the key is missing or its value is not of an accepted kind, so the caller keeps its
// default (or its "unchanged" value).
namespace drovel::json {

// A JSON text, unchanged.
std::optional<QString> text(const QJsonObject &o, const QString &key);
// A JSON text; one that is empty or only white space and line breaks becomes the empty text.
std::optional<QString> textBlankCleared(const QJsonObject &o, const QString &key);
// A JSON number whose value is whole; a text, even of digits, is not accepted.
std::optional<qint64> wholeNumber(const QJsonObject &o, const QString &key);
// A JSON text read as a base-10 whole number (optional sign, digits only; anything else gives 0),
// or a JSON number truncated to its whole part.
std::optional<qint64> numberOrText(const QJsonObject &o, const QString &key);
// Like numberOrText, but a text or number that is not a whole number is not accepted.
std::optional<qint64> numberOrTextKept(const QJsonObject &o, const QString &key);
// A JSON text unchanged, or a JSON number as its decimal text (12 gives "12", 2.5 gives "2.5").
std::optional<QString> textOrNumberAsText(const QJsonObject &o, const QString &key);
// A JSON text read as a decimal (no leading white space), or a JSON number.
std::optional<double> decimal(const QJsonObject &o, const QString &key);
// A JSON Boolean, or a number (non-zero is true).
std::optional<bool> boolean(const QJsonObject &o, const QString &key);
std::optional<QJsonObject> object(const QJsonObject &o, const QString &key);
std::optional<QJsonArray> array(const QJsonObject &o, const QString &key);
// The list when every element is a string; absent otherwise, so a malformed list changes nothing.
std::optional<QStringList> textList(const QJsonObject &o, const QString &key);

// The same readers for a value already found (a reader that walks an object's entries once).
std::optional<QString> text(const QJsonValue &v);
std::optional<QString> textBlankCleared(const QJsonValue &v);
std::optional<qint64> wholeNumber(const QJsonValue &v);
std::optional<qint64> numberOrText(const QJsonValue &v);
std::optional<qint64> numberOrTextKept(const QJsonValue &v);
std::optional<QString> textOrNumberAsText(const QJsonValue &v);
std::optional<double> decimal(const QJsonValue &v);
std::optional<bool> boolean(const QJsonValue &v);
std::optional<QJsonObject> object(const QJsonValue &v);
std::optional<QJsonArray> array(const QJsonValue &v);

// Empty, or only white space and line breaks.
bool isBlank(const QString &s);
// A finite number without a fraction, inside the range of a 64-bit integer.
bool isWhole(double d);
// Parses a whole base-10 number: optional sign and digits only.
std::optional<qint64> parseWholeNumber(const QString &s);
// The shortest decimal text of a number: integers without a fraction, others round-trip exact.
QString numberText(double value);

// Loosely typed values as text:
// text unchanged; numbers as their decimal text; Booleans as "1"/"0" (JSON Booleans arrive as numbers
// on the platform the replies were designed for); anything else empty.
QString stringFromAny(const QJsonValue &v);
// Like stringFromAny, but a text of only blanks and line breaks gives the empty text; Booleans as "1"/"0".
QString nonBlankStringFromAny(const QJsonValue &v);
// A value compared as text: blank text gives empty text; numbers and Booleans their description.
QString valueAsText(const QJsonValue &v);

} // namespace drovel::json
