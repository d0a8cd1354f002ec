/*
 * Draws a ring of spokes whose brightness pattern moves on one place per timer tick.
 * startAnimating shows the widget and starts a repeating timer that advances m_step and asks for a
 * repaint; paintEvent turns m_step into the opacity of each spoke. stopAnimating and the
 * destructor end the timer.
 */
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Clock.h"

#include <QPainter>
#include <QPointer>

namespace kit {
namespace {
constexpr int kSpokes = 12;
}

ActivityIndicatorView::ActivityIndicatorView(QWidget *parent, const QColor &color, double size)
    : QWidget(parent), m_color(color), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::startAnimating()
{
    // A second start would replace m_timer without invalidating the running one.
    if (m_animating)
        return;
    m_animating = true;
    show();
    QPointer<ActivityIndicatorView> self(this);
    m_timer = Timer::scheduled(1.0 / kSpokes, true, [self] {
        if (!self)
            return;
        self->m_step = (self->m_step + 1) % kSpokes;
        self->update();
    });
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_hidesWhenStopped)
        hide();
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double outer = m_size / 2, inner = outer * 0.45;
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = m_color;
        // Opacity climbs from 0.15 to 1 around the ring: at m_step 3, spoke 3 gets 0.15 and spoke
        // 2, eleven places further on, gets 1. Twelve ticks of 1/12 second make one turn.
        c.setAlphaF(float(0.15 + 0.85 * ((i + kSpokes - m_step) % kSpokes) / double(kSpokes - 1)));
        p.setPen(QPen(c, std::max(2.0, m_size / 12), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.rotate(360.0 / kSpokes);
    }
}

} // namespace kit
