/*
 * Keeps the content hidden, renders it into an image on each paint and scales the image's alpha
 * with a gradient that carries the band. Starting or stopping notes the time and replaces the
 * repeating timer, which only asks for repaints. Band position and fade are worked out from the
 * time since that change, so a late or skipped frame does not shift the motion.
 */
#include "kit/ui/ShimmeringView.h"
#include "kit/core/Clock.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {
constexpr double frameInterval = 1.0 / 30;
}

ShimmeringView::ShimmeringView(QWidget *parent) : QWidget(parent)
{
    m_changedAt = Clock::nowSeconds();
}

ShimmeringView::~ShimmeringView()
{
    if (m_frames)
        m_frames->invalidate();
}

void ShimmeringView::setContentView(QWidget *content)
{
    if (m_content == content)
        return;
    // The former content is left without a parent and is not deleted here.
    if (m_content)
        m_content->setParent(nullptr);
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        // Drawn through this view, so that the band can tint it.
        m_content->hide();
    }
    update();
}

void ShimmeringView::setShimmering(bool shimmering)
{
    if (m_shimmering == shimmering)
        return;
    m_shimmering = shimmering;
    m_changedAt = Clock::nowSeconds();
    if (m_frames)
        m_frames->invalidate();
    // The frames stop with the view: the handler holds only a guarded pointer.
    QPointer<ShimmeringView> self(this);
    // After a stop the frames must run on until the fade is over, by default 0.3 seconds. After a
    // start this time is not used, and the frames go on until the next change.
    const double fadeEnd = m_changedAt + (shimmering ? 0 : shimmeringEndFadeDuration);
    m_frames = Timer::scheduled(frameInterval, true, [self, fadeEnd](Timer &t) {
        if (!self) {
            t.invalidate();
            return;
        }
        // No return here: the frame that ends the timer still repaints, which draws the content
        // with the fade at 0.
        if (!self->m_shimmering && Clock::nowSeconds() >= fadeEnd)
            t.invalidate();
        if (self->isVisible())
            self->update();
    });
    update();
}

double ShimmeringView::passLength() const
{
    const bool across = shimmeringDirection == Direction::right || shimmeringDirection == Direction::left;
    return across ? width() : height();
}

// With a length of 230, a highlight of 1 and a speed of 230, the band travels 460 points in 2
// seconds and then rests 0.4, a period of 2.4. At 0 seconds it is at -0.5, at 1 second at 0.5, and
// at 2 seconds at 1.5.
double ShimmeringView::bandPosition() const
{
    const double length = std::max(1.0, passLength());
    const double highlight = std::clamp(shimmeringHighlightLength, 0.0, 1.0);
    // The band travels from fully before the view to fully past it.
    const double travel = length * (1 + highlight);
    const double sweep = shimmeringSpeed > 0 ? travel / shimmeringSpeed : 0;
    const double period = sweep + std::max(0.0, shimmeringPauseDuration);
    // No speed means no sweep. The band itself never goes below -0.5, so -1 cannot be taken for a
    // place on its way.
    if (period <= 0 || sweep <= 0)
        return -1;
    const double t = std::fmod(std::max(0.0, Clock::nowSeconds() - m_changedAt), period);
    if (t > sweep)
        return -1;
    const double position = -highlight / 2 + (t / sweep) * (1 + highlight);
    const bool reversed = shimmeringDirection == Direction::left || shimmeringDirection == Direction::up;
    // Mirrored for left and up, so the band enters above 1 and leaves below 0.
    return reversed ? 1 - position : position;
}

double ShimmeringView::fadeLevel() const
{
    const double since = Clock::nowSeconds() - m_changedAt;
    if (m_shimmering)
        return shimmeringBeginFadeDuration > 0 ? std::clamp(since / shimmeringBeginFadeDuration, 0.0, 1.0) : 1.0;
    return shimmeringEndFadeDuration > 0 ? std::clamp(1 - since / shimmeringEndFadeDuration, 0.0, 1.0) : 0.0;
}

void ShimmeringView::resizeEvent(QResizeEvent *)
{
    if (m_content)
        m_content->setGeometry(rect());
}

void ShimmeringView::paintEvent(QPaintEvent *)
{
    if (!m_content)
        return;
    // Sized in device pixels but painted in logical ones: a view of 100 by 20 at ratio 2 gets an
    // image of 200 by 40.
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    m_content->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const double fade = fadeLevel();
    // Opacity away from the band: an animation opacity of 0.5 at half fade gives 1 - 0.5 * 0.5 =
    // 0.75, and at fade 0 the content is fully opaque.
    const double rest = 1 - fade * (1 - std::clamp(shimmeringAnimationOpacity, 0.0, 1.0));
    const double peak = std::clamp(shimmeringOpacity, 0.0, 1.0);
    const double position = bandPosition();
    {
        // The enclosing block ends this painter before the image is drawn onto the view.
        QPainter mask(&image);
        // Keeps the content's colours and multiplies its alpha by the gradient's, so only the
        // alpha of the stops matters.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const bool across = shimmeringDirection == Direction::right || shimmeringDirection == Direction::left;
        QLinearGradient band(QPointF(0, 0), across ? QPointF(width(), 0) : QPointF(0, height()));
        const double half = std::clamp(shimmeringHighlightLength, 0.0, 1.0) / 2;
        band.setColorAt(0, QColor(0, 0, 0, int(255 * rest)));
        band.setColorAt(1, QColor(0, 0, 0, int(255 * rest)));
        // Half is at most 0.5, so the resting value of -1 fails this test and the mask stays even.
        if (position >= -half && fade > 0) {
            const auto stop = [&](double at, double alpha) {
                // Stops at or past the edges are dropped: the gradient takes positions from 0 to 1
                // only, and the two end stops must keep their value.
                if (at > 0 && at < 1)
                    band.setColorAt(at, QColor(0, 0, 0, int(255 * alpha)));
            };
            stop(position - half, rest);
            // The band never makes the content dimmer than its surroundings, even when the peak is
            // set below the rest.
            stop(position, std::max(rest, peak));
            stop(position + half, rest);
        }
        mask.fillRect(rect(), band);
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image);
}

} // namespace kit
