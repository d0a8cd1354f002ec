/*
 * Makes a barcode entry from JSON or from a keyed archive, and archives it again. An entry made
 * from JSON also keeps its source object, which the archive leaves out, so an unarchived entry has
 * none. The texts read from JSON fall back to empty, while those missing from an archive come back
 * absent.
 */
#include "model/BarcodeVerification.h"

#include "model/ArchiveSupport.h"
#include "util/JsonRead.h"

namespace drovel {

BarcodeVerificationPtr BarcodeVerification::initFromJson(const QJsonObject &json)
{
    return std::make_shared<BarcodeVerification>(json);
}

// The parameter is not called json because that is a member, which also hides the json namespace
// here; hence the full ::drovel::json names below.
BarcodeVerification::BarcodeVerification(const QJsonObject &object) : json(object)
{
    fleet_data = ::drovel::json::text(object, QStringLiteral("fleet_data")).value_or(QString());
    data = ::drovel::json::text(object, QStringLiteral("data")).value_or(QString());
    display_name = ::drovel::json::text(object, QStringLiteral("display_name")).value_or(QString());
    // Any number but 0 counts as verified, and so does any text but "0". A missing or null value
    // leaves the default false.
    const QJsonValue v = object.value(QStringLiteral("is_verified"));
    if (v.isBool())
        is_verified = v.toBool();
    else if (v.isDouble())
        is_verified = v.toDouble() != 0;
    else if (v.isString())
        is_verified = v.toString() != QLatin1String("0");
}

BarcodeVerification::BarcodeVerification(const kit::KeyedUnarchiver &coder)
    : fleet_data(archive::text(coder, QStringLiteral("fleet_data"))),
      data(archive::text(coder, QStringLiteral("data"))),
      display_name(archive::text(coder, QStringLiteral("display_name"))),
      is_verified(archive::flag(coder, QStringLiteral("is_verified")).value_or(false))
{
}

void BarcodeVerification::encode(kit::KeyedArchiver &coder) const
{
    archive::encodeIfPresent(coder, QStringLiteral("fleet_data"), fleet_data);
    archive::encodeIfPresent(coder, QStringLiteral("data"), data);
    archive::encodeIfPresent(coder, QStringLiteral("display_name"), display_name);
    coder.encode(QStringLiteral("is_verified"), is_verified);
}

// Copies every member, the source object included.
BarcodeVerificationPtr BarcodeVerification::copy() const
{
    return std::make_shared<BarcodeVerification>(*this);
}

} // namespace drovel
