/*
 * Draws one image centred in the widget, sized by the content mode; each setter stores its value
 * and asks for a repaint, where all the work is done.
 */
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QPainter>

namespace kit {

ImageView::ImageView(QWidget *parent) : QWidget(parent) {}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::setClipsToBounds(bool clips)
{
    m_clips = clips;
    update();
}

void ImageView::setTemplateTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_clips)
        p.setClipRect(rect());
    const QImage img = m_tint.isValid() ? View::tinted(m_image, m_tint) : m_image;
    const QSizeF bounds = size();
    QSizeF s = img.size();
    switch (m_mode) {
    case ContentMode::scaleToFill:
        s = bounds;
        break;
    case ContentMode::scaleAspectFit:
        // Fit keeps the whole image inside: 200 by 100 in a 100 by 100 view becomes 100 by 50.
        // Fill covers the view instead, giving 200 by 100.
        s.scale(bounds, Qt::KeepAspectRatio);
        break;
    case ContentMode::scaleAspectFill:
        s.scale(bounds, Qt::KeepAspectRatioByExpanding);
        break;
    case ContentMode::center:
        break;
    }
    // Offsets go negative when the image is larger: 200 wide in 100 starts at -50.
    const QRectF target(QPointF((bounds.width() - s.width()) / 2, (bounds.height() - s.height()) / 2), s);
    p.drawImage(target, img);
}

} // namespace kit
