#pragma once
#include <QString>
#include <QStringList>

namespace drovel::fieldType {

// The "data_type" of a task's custom field, for the kinds that are read differently.
inline const QString image = QStringLiteral("Image");
inline const QString signature = QStringLiteral("Signature");
inline const QString audio = QStringLiteral("Audio");
inline const QString document = QStringLiteral("Document");
inline const QString documentWithExpiry = QStringLiteral("DocumentWithExpiry");
inline const QString table = QStringLiteral("Table");
inline const QString barcodeVerification = QStringLiteral("BarcodeVerification");
inline const QString checklist = QStringLiteral("Checklist");
inline const QString dropdown = QStringLiteral("Dropdown");

// The six date kinds: three hold a day alone, three a day and a time.
inline const QStringList &dateOnlyTypes()
{
    static const QStringList types{QStringLiteral("Date"), QStringLiteral("Date-Past"), QStringLiteral("Date-Future")};
    return types;
}
inline const QStringList &dateTimeTypes()
{
    static const QStringList types{QStringLiteral("Date-Time"), QStringLiteral("Datetime-Future"), QStringLiteral("Datetime-Past")};
    return types;
}
inline bool isDateType(const QString &type) { return dateOnlyTypes().contains(type) || dateTimeTypes().contains(type); }

} // namespace drovel::fieldType
