#pragma once
#include "util/JsonRead.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The conversion kinds of the agent profile and its sub-records. They differ from the shared
// readers: a JSON Boolean counts as the number 1 or 0, and a text that is not a whole number is
// refused (the field keeps its value) instead of being read as 0.
namespace drovel::profile_json {

// A number truncated to its whole part, or a text of a base-10 whole number.
std::optional<qint64> numberOrText(const QJsonObject &o, const QString &key);
// A number truncated to its whole part; texts are refused.
std::optional<qint64> number(const QJsonObject &o, const QString &key);
// A number without a fraction, or a text of a base-10 whole number.
std::optional<qint64> wholeNumberOrText(const QJsonObject &o, const QString &key);
// A number without a fraction; texts are refused.
std::optional<qint64> wholeNumber(const QJsonObject &o, const QString &key);
// A Boolean; else a whole number (non-zero is true); else a text (only "0" is false).
std::optional<bool> flag(const QJsonObject &o, const QString &key);
// A Boolean; else a text true when it is a non-zero whole number; else a non-zero whole number.
bool flagElseFalse(const QJsonObject &o, const QString &key);
// A Boolean; else a text (only "0" is false); else a number whose whole part is not 0.
std::optional<bool> flagNumberTruncated(const QJsonObject &o, const QString &key);
// A text without its leading and trailing white space and line breaks.
std::optional<QString> trimmedText(const QJsonObject &o, const QString &key);
// Any value as text: texts as they are, numbers and Booleans as decimal text, else empty.
QString displayText(const QJsonObject &o, const QString &key);

// Stores a value that was read; a value that was not leaves the field as it was.
template <typename Field, typename Value>
void assign(Field &field, const std::optional<Value> &value)
{
    if (value)
        field = *value;
}

} // namespace drovel::profile_json
