#pragma once
#include "kit/KeyedArchiver.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Entries of the profile's keyed archive that may be absent: written as a null entry, read back
// as absent when the key is missing, null or of another kind.
namespace drovel::profile_archive {

void encodeNumberOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<qint64> &value);
void encodeTextOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<QString> &value);
void encodeBoolOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<bool> &value);
void encodeTextsOrNull(kit::KeyedArchiver &coder, const QString &key, const std::optional<QStringList> &value);
void encodeIntegers(kit::KeyedArchiver &coder, const QString &key, const QList<qint64> &value);

// A whole number: an integer entry, or a real number without a fraction.
std::optional<qint64> decodeNumber(const kit::KeyedUnarchiver &coder, const QString &key);
std::optional<QString> decodeText(const kit::KeyedUnarchiver &coder, const QString &key);
std::optional<bool> decodeBool(const kit::KeyedUnarchiver &coder, const QString &key);
// A list of texts only; any other element refuses the whole list.
std::optional<QStringList> decodeTexts(const kit::KeyedUnarchiver &coder, const QString &key);
std::optional<QList<qint64>> decodeIntegers(const kit::KeyedUnarchiver &coder, const QString &key);

} // namespace drovel::profile_archive
