/*
 * Draws a still picture of five grey rows and hands it to a shimmer that starts as soon as the
 * view is built. Resizing moves just the shimmer's frame.
 */
#include "widgets/LoadingTaskView.h"

#include "widgets/Shimmer.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/ShimmeringView.h"
#include "kit/ui/View.h"

#include <QPainter>
#include <QPainterPath>

namespace drovel {

LoadingTaskView::LoadingTaskView(QWidget *parent) : QWidget(parent)
{
    // The nib's views: the picture inside the shimmer.
    shimmerView = new kit::ShimmeringView(this);
    imageView = new kit::ImageView;
    imageView->setImage(placeholderImage());
    imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    kit::View::setBackgroundColor(this, Qt::white);
    awakeFromNib();
}

void LoadingTaskView::awakeFromNib()
{
    startShimmer(*shimmerView, imageView, {.pauseDuration = 0.1, .animationOpacity = 0.5, .opacity = 1.0, .speed = 300});
}

void LoadingTaskView::resizeEvent(QResizeEvent *)
{
    // The height is capped at one and a half times the width, close to the picture's shape: a view
    // of 375 by 800 gives 562, against the picture's 560.
    shimmerView->setGeometry(0, 0, width(), std::min(height(), width() * 3 / 2));
}

QImage LoadingTaskView::placeholderImage()
{
    QImage image(375, 560, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor bar(224, 228, 233);
    for (int row = 0; row < 5; ++row) {
        // Rows start 110 apart from 16, so the fifth starts at 456 and its divider at 548 still
        // fits into 560.
        const double top = 16 + row * 110;
        p.setBrush(bar);
        p.drawEllipse(QRectF(16, top + 8, 44, 44));
        QPainterPath lines;
        lines.addRoundedRect(QRectF(76, top + 10, 200, 12), 6, 6);
        lines.addRoundedRect(QRectF(76, top + 32, 260, 10), 5, 5);
        lines.addRoundedRect(QRectF(76, top + 52, 150, 10), 5, 5);
        p.drawPath(lines);
        p.setBrush(QColor(238, 241, 244));
        p.drawRect(QRectF(16, top + 92, 343, 1));
    }
    return image;
}

} // namespace drovel
