#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace kit {

struct MapStyleTable;

// A map style in the list-of-rules form ([{"featureType", "elementType", "stylers": [...]}, ...]).
// A raster map honours what a colour transform of its tiles can: the colour of the whole map's
// geometry (the background where no tile is yet), the landscape and water colours, and lightness,
// saturation and inverted lightness for everything else. Rules for roads, places, labels and the like
// are accepted and have no effect: the tiles are pictures, not features.
class MapStyle {
public:
    // Null with the reason in *error when the text is not JSON, not a list of rules, or a rule or
    // styler is malformed (a colour that does not read, a number out of -100..100, a flag that is not
    // a Boolean).
    static std::optional<MapStyle> fromJson(const QByteArray &json, QString *error = nullptr);
    static std::optional<MapStyle> fromFile(const QString &path, QString *error = nullptr);

    // What the map shows where no tile has been drawn; invalid when the style does not say.
    QColor backgroundColor() const { return m_background; }
    QColor landscapeColor() const { return m_landscape; }
    QColor waterColor() const { return m_water; }
    double lightness() const { return m_lightness; }   // -100..100
    double saturation() const { return m_saturation; } // -100..100
    bool invertsLightness() const { return m_invert; }
    bool isIdentity() const;

    // Applies the transform to a tile (any format; the result is premultiplied ARGB32).
    QImage apply(const QImage &tile) const;
    // One colour through the transform.
    QRgb apply(QRgb color) const;

private:
    QColor m_background;
    QColor m_landscape;
    QColor m_water;
    double m_lightness = 0;
    double m_saturation = 0;
    bool m_invert = false;
    std::shared_ptr<MapStyleTable> m_table; // the transform for 6 bits a channel, made on first use
};

} // namespace kit
