/*
 * Turns weighted points into a coloured picture for one view of the map. Setters that affect the
 * picture go through changed(), which marks it stale and asks the map to redraw; picture() then
 * collects the points near the view, sums a round falloff for each into a heat buffer and colours
 * the sums through colorMap(). The picture and the colour map are both cached, so a new setting
 * must drop whichever depends on it. Positions are in world pixels at the asked zoom.
 */
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapView.h"
#include "kit/map/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

bool HeatMapLayer::Gradient::isValid() const
{
    if (colors.isEmpty() || colors.size() != startPoints.size() || colorMapSize < 2)
        return false;
    // Starting below 0 lets the first start point be 0. Strictly rising points matter to
    // colorMap(), which divides by the gap between neighbours.
    double previous = -1;
    for (double p : startPoints) {
        if (!std::isfinite(p) || p < 0 || p > 1 || p <= previous)
            return false;
        previous = p;
    }
    return true;
}

void HeatMapLayer::changed()
{
    m_dirty = true;
    if (m_map)
        m_map->overlaysChanged(false);
}

void HeatMapLayer::setWeightedData(const QList<WeightedPoint> &points)
{
    m_points.clear();
    for (const WeightedPoint &p : points)
        if (p.coordinate.isValid() && std::isfinite(p.intensity) && p.intensity > 0)
            m_points << p;
    changed();
}

void HeatMapLayer::setRadius(int radius)
{
    m_radius = std::clamp(radius, 1, 500);
    changed();
}

void HeatMapLayer::setOpacity(double opacity)
{
    m_opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    if (m_map)
        m_map->overlaysChanged(false); // drawn with the opacity: nothing to work out again
}

bool HeatMapLayer::setGradient(const Gradient &gradient)
{
    if (!gradient.isValid())
        return false;
    m_gradient = gradient;
    // An empty map is the sign for colorMap() to build again; without this the old colours would
    // stay.
    m_colorMap.clear();
    changed();
    return true;
}

const QVector<QRgb> &HeatMapLayer::colorMap() const
{
    if (!m_colorMap.isEmpty())
        return m_colorMap;
    const Gradient &g = m_gradient;
    m_colorMap.resize(g.colorMapSize);
    for (int i = 0; i < g.colorMapSize; ++i) {
        // The size of at least 2 that isValid() asks for keeps the divisor above 0. With 256 steps
        // and the default start points, step 51 is t = 0.2, the full first colour, and step 153 is
        // t = 0.6, halfway between the two colours.
        const double t = double(i) / (g.colorMapSize - 1);
        QColor c;
        if (t <= g.startPoints.first()) {
            c = g.colors.first();
            c.setAlphaF(c.alphaF() * (g.startPoints.first() > 0 ? t / g.startPoints.first() : 1));
        } else if (t >= g.startPoints.last()) {
            c = g.colors.last();
        } else {
            int k = 0;
            // Ends in range because t is below the last start point here.
            while (g.startPoints[k + 1] < t)
                ++k;
            const double f = (t - g.startPoints[k]) / (g.startPoints[k + 1] - g.startPoints[k]);
            const QColor &a = g.colors[k], &b = g.colors[k + 1];
            c = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                                 a.blueF() + (b.blueF() - a.blueF()) * f, a.alphaF() + (b.alphaF() - a.alphaF()) * f);
        }
        m_colorMap[i] = qPremultiply(c.rgba());
    }
    return m_colorMap;
}

const QImage &HeatMapLayer::picture(double zoom, const QRectF &visible, QPointF *topLeft)
{
    if (!m_dirty && zoom == m_pictureZoom && m_pictureWorld.contains(visible)) {
        *topLeft = m_pictureTopLeft;
        return m_picture;
    }
    ++m_computeCount;
    m_dirty = false;
    m_pictureZoom = zoom;
    const double world = WebMercator::worldSize(zoom);
    const int r = m_radius;

    // The points near the view, on the world copy nearest to it.
    std::vector<std::pair<QPointF, double>> near;
    QRectF bounds;
    const QRectF reach = visible.adjusted(-visible.width() - r, -visible.height() - r, visible.width() + r,
                                          visible.height() + r);
    for (const WeightedPoint &p : m_points) {
        QPointF at = WebMercator::project(p.coordinate) * world;
        // Shifts by whole worlds: in a world 1024 wide, with the view centred at 10, a point at
        // 1000 moves by round(-990 / 1024) = -1 world to -24.
        at.rx() += std::round((visible.center().x() - at.x()) / world) * world;
        if (!reach.contains(at))
            continue;
        near.emplace_back(at, p.intensity);
        bounds |= QRectF(at.x() - r, at.y() - r, 2 * r + 1, 2 * r + 1);
    }
    // The picture holds for one view's worth around what shows (every point that can warm it was
    // counted), so pans within it reuse it; it covers only where there is heat.
    const QRectF area = bounds.intersected(reach).toAlignedRect();
    // Set even when there is no heat, so an empty result is reused as well.
    m_pictureWorld = visible.adjusted(-visible.width(), -visible.height(), visible.width(), visible.height());
    m_pictureTopLeft = area.topLeft();
    *topLeft = m_pictureTopLeft;
    if (near.empty() || area.isEmpty()) {
        m_picture = QImage();
        return m_picture;
    }

    const int w = int(area.width()), h = int(area.height());
    std::vector<float> kernel(size_t((2 * r + 1) * (2 * r + 1)));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const double d2 = double(dx * dx + dy * dy) / (double(r) * r);
            // The weight falls smoothly from 1 at the point to 0 at the radius: with radius 20, a
            // pixel 10 away has d2 = 0.25 and gets 0.75 * 0.75 = 0.5625.
            kernel[size_t((dy + r) * (2 * r + 1) + dx + r)] = d2 < 1 ? float((1 - d2) * (1 - d2)) : 0.f;
        }
    std::vector<float> heat(size_t(w) * size_t(h), 0.f);
    for (const auto &[at, weight] : near) {
        const int cx = int(std::lround(at.x() - area.left())), cy = int(std::lround(at.y() - area.top()));
        for (int y = std::max(0, cy - r); y <= std::min(h - 1, cy + r); ++y) {
            const float *k = &kernel[size_t((y - cy + r) * (2 * r + 1) + r - cx)];
            float *row = &heat[size_t(y) * size_t(w)];
            for (int x = std::max(0, cx - r); x <= std::min(w - 1, cx + r); ++x)
                row[x] += float(weight) * k[x];
        }
    }
    // Colours are relative to the hottest pixel in this picture, so a point can change colour when
    // the picture is worked out for another place or zoom.
    const float top = *std::max_element(heat.begin(), heat.end());
    const QVector<QRgb> &colors = colorMap();
    const float scale = top > 0 ? float(colors.size() - 1) / top : 0;
    m_picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
        const float *row = &heat[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x)
            line[x] = colors[std::min(int(row[x] * scale), int(colors.size()) - 1)];
    }
    return m_picture;
}

} // namespace kit
