/*
 * Holds what the map needs to draw one icon at a coordinate and tells the map when that changes.
 * The setters here store their value and call changed(), which does nothing while the marker is on
 * no map. drawnIcon() picks the owner's icon or the built-in pin and keeps a tinted copy in
 * m_drawn, which setIcon and setTintColor clear.
 */
#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {
// The kit's pin: a red drop with a dark dot, 27 x 43.
const QPixmap &defaultPin()
{
    // Made on the first call, since a QPixmap needs the application object to exist.
    static const QPixmap pin = [] {
        QPixmap p(27, 43);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath drop;
        drop.moveTo(13.5, 42);
        drop.cubicTo(9, 30, 1, 24, 1, 13.5);
        // Clockwise over the top of the circle, from its left point (1, 13.5) to its right one
        // (26, 13.5).
        drop.arcTo(QRectF(1, 1, 25, 25), 180, -180);
        drop.cubicTo(26, 24, 18, 30, 13.5, 42);
        painter.setPen(QPen(QColor(165, 30, 25), 1));
        painter.setBrush(QColor(234, 67, 53));
        painter.drawPath(drop);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(120, 20, 15));
        painter.drawEllipse(QPointF(13.5, 13.5), 4.5, 4.5);
        return p;
    }();
    return pin;
}
} // namespace

MapMarker::MapMarker(const QGeoCoordinate &position) : m_position(position) {}

void MapMarker::changed(bool order)
{
    if (m_map)
        m_map->overlaysChanged(order);
}

void MapMarker::setPosition(const QGeoCoordinate &position)
{
    m_position = position;
    changed();
}

void MapMarker::setIcon(const QPixmap &icon)
{
    m_icon = icon;
    m_drawn = {};
    changed();
}

void MapMarker::setTintColor(const QColor &tint)
{
    m_tint = tint;
    m_drawn = {};
    changed();
}

void MapMarker::setGroundAnchor(QPointF anchor)
{
    m_anchor = anchor;
    changed();
}

void MapMarker::setTitle(const QString &title)
{
    m_title = title;
    changed();
}

void MapMarker::setSnippet(const QString &snippet)
{
    m_snippet = snippet;
    changed();
}

void MapMarker::setZIndex(int zIndex)
{
    m_zIndex = zIndex;
    // Passing true tells the map that the drawing order changed too.
    changed(true);
}

const QPixmap &MapMarker::drawnIcon() const
{
    const QPixmap &base = m_icon.isNull() ? defaultPin() : m_icon;
    if (!m_tint.isValid())
        return base;
    if (m_drawn.isNull()) {
        QPixmap tinted(base.size());
        tinted.setDevicePixelRatio(base.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.drawPixmap(0, 0, base);
        // SourceIn paints the tint only where the icon has alpha, so the shape and its soft edges
        // stay and the icon's own colours go.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), base.size()), m_tint);
        painter.end();
        m_drawn = tinted;
    }
    return m_drawn;
}

} // namespace kit
