#pragma once
#include <QColor>
#include <QGeoCoordinate>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace kit {

class MapView;

// A marker: an icon at a coordinate. Made by its owner and added to a map (MapView::addMarker); the
// owner may keep the handle after the map is cleared. Changes redraw the map it is on.
class MapMarker {
public:
    explicit MapMarker(const QGeoCoordinate &position = {});
    MapMarker(const MapMarker &) = delete;
    MapMarker &operator=(const MapMarker &) = delete;

    QGeoCoordinate position() const { return m_position; }
    void setPosition(const QGeoCoordinate &position);

    // Null: the kit's default pin.
    QPixmap icon() const { return m_icon; }
    void setIcon(const QPixmap &icon);
    // Valid: the icon's shape painted in this colour (a template image). Invalid: the icon as it is.
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &tint);
    // Which point of the icon sits on the position, in fractions of its size: (0.5, 1) the bottom middle.
    QPointF groundAnchor() const { return m_anchor; }
    void setGroundAnchor(QPointF anchor);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString snippet() const { return m_snippet; }
    void setSnippet(const QString &snippet);
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }
    // Higher draws above and is hit first; equal values keep the order they were added in.
    int zIndex() const { return m_zIndex; }
    void setZIndex(int zIndex);
    bool isTappable() const { return m_tappable; }
    void setTappable(bool tappable) { m_tappable = tappable; }

    // The map this marker is on, or null.
    MapView *map() const { return m_map; }
    // The icon as drawn: tinted when asked, the default pin when there is none.
    const QPixmap &drawnIcon() const;

private:
    void changed(bool order = false);

    QGeoCoordinate m_position;
    QPixmap m_icon;
    QColor m_tint;
    QPointF m_anchor{0.5, 1.0};
    QString m_title;
    QString m_snippet;
    QVariant m_userData;
    int m_zIndex = 0;
    bool m_tappable = true;
    QPointer<MapView> m_map;
    quint64 m_order = 0; // when it was added, for equal z-indexes
    mutable QPixmap m_drawn;
    friend class MapView;
};

} // namespace kit
