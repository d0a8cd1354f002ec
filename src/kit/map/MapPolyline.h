#pragma once
#include <QColor>
#include <QGeoCoordinate>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace kit {

class MapView;

// A line through a path of coordinates. Made by its owner and added to a map (MapView::addPolyline);
// changes redraw the map it is on. Points that are not valid coordinates are left out.
class MapPolyline {
public:
    explicit MapPolyline(const QList<QGeoCoordinate> &path = {});
    MapPolyline(const MapPolyline &) = delete;
    MapPolyline &operator=(const MapPolyline &) = delete;

    QList<QGeoCoordinate> path() const { return m_path; }
    void setPath(const QList<QGeoCoordinate> &path);
    // Width in view pixels.
    double strokeWidth() const { return m_width; }
    void setStrokeWidth(double width);
    QColor strokeColor() const { return m_color; }
    void setStrokeColor(const QColor &color);
    // Segments follow great circles (long segments bend on the Mercator map) instead of straight lines.
    bool isGeodesic() const { return m_geodesic; }
    void setGeodesic(bool geodesic);
    bool isTappable() const { return m_tappable; }
    void setTappable(bool tappable) { m_tappable = tappable; }
    int zIndex() const { return m_zIndex; }
    void setZIndex(int zIndex);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }

    MapView *map() const { return m_map; }
    // The path in unit-world points (WebMercator), with the great-circle points added when geodesic;
    // each point's x is unwrapped to stay next to the one before it, so the antimeridian is crossed.
    const QList<QPointF> &worldPath() const;

private:
    void changed(bool geometry);

    QList<QGeoCoordinate> m_path;
    double m_width = 1;
    QColor m_color = Qt::blue;
    bool m_geodesic = false;
    bool m_tappable = false;
    int m_zIndex = 0;
    QString m_title;
    QVariant m_userData;
    QPointer<MapView> m_map;
    quint64 m_order = 0;
    mutable QList<QPointF> m_world;
    mutable bool m_worldValid = false;
    friend class MapView;
};

} // namespace kit
