#pragma once
#include <QColor>
#include <QGeoCoordinate>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRgb>
#include <QVector>

namespace kit {

class MapView;

// A heat map over the map: weighted points spread over a radius, coloured through a gradient.
// Added with MapView::addHeatMap. The picture is worked out again only when the points, the settings
// or the map's zoom change (or the map moves past the part worked out); panning redraws it as it is.
class HeatMapLayer {
public:
    struct WeightedPoint {
        QGeoCoordinate coordinate;
        double intensity = 1;
    };
    // Colours at start points (0..1, rising); the colour map has colorMapSize steps. Below the first
    // start point the first colour fades in from transparent.
    struct Gradient {
        QList<QColor> colors{QColor(102, 225, 0), QColor(255, 0, 0)};
        QList<double> startPoints{0.2, 1.0};
        int colorMapSize = 256;
        // False when the lists differ in length, are empty, are not rising within 0..1, or the size is below 2.
        bool isValid() const;
    };

    HeatMapLayer() = default;
    HeatMapLayer(const HeatMapLayer &) = delete;
    HeatMapLayer &operator=(const HeatMapLayer &) = delete;

    QList<WeightedPoint> weightedData() const { return m_points; }
    // Points with an invalid coordinate or a weight that is not positive are left out.
    void setWeightedData(const QList<WeightedPoint> &points);
    // In view pixels, 1..500.
    int radius() const { return m_radius; }
    void setRadius(int radius);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    Gradient gradient() const { return m_gradient; }
    // An invalid gradient is refused (false) and the current one kept.
    bool setGradient(const Gradient &gradient);

    MapView *map() const { return m_map; }
    // How many times the picture has been worked out (for tests and benchmarks).
    int computeCount() const { return m_computeCount; }

private:
    void changed();
    // The colour map: colorMapSize premultiplied colours, 0 = no heat.
    const QVector<QRgb> &colorMap() const;
    // The coloured picture for a view of the world at this zoom; recomputed only when needed.
    const QImage &picture(double zoom, const QRectF &visibleWorldPixels, QPointF *topLeftWorldPixels);

    QList<WeightedPoint> m_points;
    int m_radius = 20;
    double m_opacity = 0.7;
    Gradient m_gradient;
    QPointer<MapView> m_map;
    mutable QVector<QRgb> m_colorMap;
    QImage m_picture;
    QRectF m_pictureWorld; // where the picture holds, in world pixels at m_pictureZoom
    QPointF m_pictureTopLeft;
    double m_pictureZoom = -1;
    bool m_dirty = true;
    int m_computeCount = 0;
    friend class MapView;
};

} // namespace kit
