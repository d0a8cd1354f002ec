/*
 * Keeps a page count and a current index that stays inside it, and paints both as a centred row of
 * dots.
 */
#include "entry/PageControl.h"

#include <QPainter>
#include <algorithm>

namespace drovel {

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    // Shrinking from 5 pages to 3 moves index 4 to 2; with no pages the upper bound stays 0.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::paintEvent(QPaintEvent *)
{
    constexpr double dot = 7;
    constexpr double gap = 9;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three pages take 3*7 + 2*9 = 39.
    const double width = m_pages * dot + std::max(0, m_pages - 1) * gap;
    double x = (this->width() - width) / 2;
    const double y = (height() - dot) / 2;
    for (int i = 0; i < m_pages; ++i, x += dot + gap) {
        painter.setBrush(i == m_current ? QColor(Qt::white) : QColor(255, 255, 255, 90));
        painter.drawEllipse(QRectF(x, y, dot, dot));
    }
}

} // namespace drovel
