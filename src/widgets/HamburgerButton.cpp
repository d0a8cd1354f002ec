/*
 * Draws three strokes, each with its own turn, position and trimmed length, and moves them
 * together between the button's two states. A state change goes from the setter to an animation
 * block, which edits the stroke fields that painting later reads. Because the turns are added up
 * rather than assigned, the block relies on the two states strictly alternating.
 */
#include "widgets/HamburgerButton.h"

#include "kit/ui/Animation.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

namespace drovel {

HamburgerButton::HamburgerButton(QWidget *parent) : QAbstractButton(parent)
{
    setUpLayers();
}

void HamburgerButton::setUpLayers()
{
    const double x = (originX + width) * 0.5;
    m_top = {0, {x, topYPosition}, 0, 1};
    m_middle = {0, {x, middleYPosition}, 0, 1};
    m_bottom = {0, {x, bottomYPosition}, 0, 1};
}

void HamburgerButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void HamburgerButton::setShowsMenu(bool showsMenu)
{
    // Without this check a repeated value would add another turn: two calls with false would leave
    // the top stroke at 5π/2 instead of 5π/4.
    if (showsMenu == m_showsMenu)
        return;
    m_showsMenu = showsMenu;
    animateMenuState();
}

void HamburgerButton::animateMenuState()
{
    const bool s = m_showsMenu;
    const double start = s ? 0.0 : 0.3;
    const double x = (originX + width) * 0.5;
    const double sign = s ? -1 : 1;
    QPointer<HamburgerButton> self(this);
    kit::animate(animationDuration, [self, s, start, x, sign] {
        if (!self)
            return;
        self->m_top.rotation += sign * 5 * M_PI / 4;
        // The outer strokes trade heights when the menu goes: the top one ends at 26.75 and the
        // bottom one at 15.25.
        self->m_top.position = {x, s ? topYPosition : bottomYPosition + 0.75};
        self->m_top.strokeStart = start;
        self->m_middle.rotation += sign * M_PI;
        self->m_middle.strokeEnd = s ? 1.0 : 0.85;
        self->m_bottom.rotation += sign * 3 * M_PI / 4;
        self->m_bottom.position = {x, s ? bottomYPosition : topYPosition - 0.75};
        self->m_bottom.strokeStart = start;
        self->update();
    });
}

void HamburgerButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::FlatCap));
    for (const Stroke *stroke : {&m_top, &m_middle, &m_bottom}) {
        p.save();
        p.translate(stroke->position);
        p.rotate(stroke->rotation * 180 / M_PI);
        // The path's own centre sits on the stroke's position.
        p.translate(-(originX + width / 2), 0);
        p.drawLine(QPointF(originX + width * stroke->strokeStart, 0), QPointF(originX + width * stroke->strokeEnd, 0));
        p.restore();
    }
}

} // namespace drovel
