/*
 * Prepares a face picture for comparison by fitting it into a box, passing it through one lossy
 * JPEG round, and encoding the prepared result once more for sending.
 */
#include "home/FaceImage.h"

#include "net/MultipartUploads.h"

#include <QPainter>
#include <cmath>

namespace drovel {

QSizeF resizedFaceSize(QSizeF size)
{
    const float w = float(size.width());
    const float h = float(size.height());
    if (!(h > 300.0f || w > 400.0f))
        return size;
    const float ratio = w / h;
    constexpr float box = 1.3333334f;
    // Narrower than 4:3, so the height sets the scale: 300 x 600 becomes 150 x 300. A wider
    // picture is scaled by its width in the next case.
    if (ratio < box)
        return QSizeF(w * 300.0f / h, 300.0f);
    if (ratio > box)
        return QSizeF(400.0f, h * 400.0f / w);
    return QSizeF(400, 300);
}

QImage resizedFaceImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const QSizeF size = resizedFaceSize(image.size());
    QImage drawn(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size), image);
    }
    QImage decoded;
    if (!decoded.loadFromData(jpegData(drawn, 50), "JPEG"))
        return {};
    return decoded;
}

QByteArray faceComparisonBytes(const QImage &prepared)
{
    return jpegData(prepared, 40);
}

} // namespace drovel
