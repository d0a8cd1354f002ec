#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {

class BarcodeVerification;
using BarcodeVerificationPtr = std::shared_ptr<BarcodeVerification>;

// One barcode a barcode-verification field asks the agent to scan.
class BarcodeVerification {
public:
    static BarcodeVerificationPtr initFromJson(const QJsonObject &json);
    explicit BarcodeVerification(const QJsonObject &json);
    explicit BarcodeVerification(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("BarcodeVerification"); }
    BarcodeVerificationPtr copy() const;

    // The value the agent scanned.
    std::optional<QString> fleet_data = QString();
    // The value the barcode must have.
    std::optional<QString> data = QString();
    std::optional<QString> display_name = QString();
    bool is_verified = false;
    // The object the entry was made from, sent back with the agent's changes; not archived.
    std::optional<QJsonObject> json;
};

} // namespace drovel
