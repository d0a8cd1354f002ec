#include "home/FaceImage.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace drovel {
namespace {
QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}
} // namespace

QSizeF resizedFaceSize(QSizeF size)
{
    const float w = float(size.width());
    const float h = float(size.height());
    if (!(h > 300.0f || w > 400.0f))
        return size;
    const float ratio = w / h;
    constexpr float box = 1.3333334f;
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
    if (!decoded.loadFromData(jpeg(drawn, 50), "JPEG"))
        return {};
    return decoded;
}

QByteArray faceComparisonBytes(const QImage &prepared)
{
    return jpeg(prepared, 40);
}

} // namespace drovel
