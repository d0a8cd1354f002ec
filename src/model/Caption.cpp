/*
 * Reads an image caption from JSON or a keyed archive and writes it to an archive. Texts missing
 * from JSON stay empty, while those missing from an archive are absent.
 */
#include "model/Caption.h"

#include "model/ArchiveSupport.h"
#include "util/JsonRead.h"

namespace drovel {

Caption::Caption(const QJsonObject &json)
{
    if (auto v = json::text(json, QStringLiteral("image_url")))
        image_url = *v;
    if (auto v = json::text(json, QStringLiteral("caption_data")))
        caption_data = *v;
}

Caption::Caption(const kit::KeyedUnarchiver &coder)
    : image_url(archive::text(coder, QStringLiteral("image_url"))),
      caption_data(archive::text(coder, QStringLiteral("caption_data")))
{
}

void Caption::encode(kit::KeyedArchiver &coder) const
{
    archive::encodeIfPresent(coder, QStringLiteral("image_url"), image_url);
    archive::encodeIfPresent(coder, QStringLiteral("caption_data"), caption_data);
}

CaptionPtr Caption::copy() const
{
    // The empty object only satisfies the constructor; both texts are then overwritten, so an
    // absent one stays absent in the copy.
    auto c = std::make_shared<Caption>(QJsonObject());
    c->image_url = image_url;
    c->caption_data = caption_data;
    return c;
}

} // namespace drovel
