#pragma once
#include <QString>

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

} // namespace drovel::fieldType
