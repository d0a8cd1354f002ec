/*
 * Draws one tutorial image and moves it up and down while it bounces. The bounce keeps only its
 * start time: the display link asks for repaints, and each paint works out the offset from the
 * clock, so late frames don't slow it. Starting and stopping also un-pause and pause the link.
 */
#include "entry/TutorialArrow.h"

#include "kit/core/Clock.h"
#include "kit/ui/View.h"

#include <QPainter>
#include <cmath>

namespace drovel {
namespace {
constexpr double kHeight = 10;
constexpr double kLegSeconds = 1;
} // namespace

TutorialArrow::TutorialArrow(QWidget *parent) : QWidget(parent), m_link([this] { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_link.setPaused(true);
}

void TutorialArrow::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void TutorialArrow::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void TutorialArrow::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void TutorialArrow::startBouncing()
{
    m_bounceStart = kit::Clock::nowSeconds();
    m_link.setPaused(false);
}

void TutorialArrow::stopBouncing()
{
    m_bounceStart.reset();
    m_link.setPaused(true);
    update();
}

double TutorialArrow::bounceOffset() const
{
    if (!m_bounceStart)
        return 0;
    // Up for a second, back down for a second (it reverses), eased in and out each way.
    const double elapsed = std::fmod(kit::Clock::nowSeconds() - *m_bounceStart, 2 * kLegSeconds);
    // The second half of the two-second cycle runs the leg backwards: 1.5 s in gives a leg of 0.5,
    // eased to 0.5, so the offset is -5.
    const double leg = elapsed < kLegSeconds ? elapsed : 2 * kLegSeconds - elapsed;
    const double eased = (1 - std::cos(M_PI * leg / kLegSeconds)) / 2;
    return -kHeight * eased;
}

void TutorialArrow::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage drawn = m_tint ? kit::View::tinted(m_image, *m_tint) : m_image;
    QRectF target(QPointF(0, 0), QSizeF(drawn.size()).scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(QPointF(width() / 2.0, height() / 2.0 + bounceOffset()));
    if (m_mirrored) {
        // The flip maps x to width - x; as the target is centred, the image turns over without
        // leaving its place.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(target, drawn);
}

} // namespace drovel
