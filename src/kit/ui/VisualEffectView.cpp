/*
 * Fills the widget's whole area with one translucent colour, which the style given at construction
 * picks, so what lies behind is veiled and tinted but not blurred.
 */
#include "kit/ui/VisualEffectView.h"

#include <QPainter>

namespace kit {

VisualEffectView::VisualEffectView(Style style, QWidget *parent) : QWidget(parent), m_style(style) {}

void VisualEffectView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    switch (m_style) {
    case Style::extraLight:
        p.fillRect(rect(), QColor(250, 250, 250, 235));
        break;
    case Style::light:
        p.fillRect(rect(), QColor(240, 240, 240, 200));
        break;
    case Style::dark:
        p.fillRect(rect(), QColor(30, 30, 30, 200));
        break;
    }
}

} // namespace kit
