/*
 * Reads a JSON list of style rules into a few colour settings and recolours map tiles with them.
 * fromJson stops at the first malformed rule and returns no style; otherwise later rules overwrite
 * earlier ones field by field. apply(QRgb) holds the transform for one colour, and apply(QImage)
 * runs it once over a coarse grid of colours to fill a table, then maps the pixels by lookup.
 * Copies of a style share that table, which is right only while the settings stay as fromJson left
 * them.
 */
#include "kit/map/MapStyle.h"

#include "kit/core/LocalFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace kit {
namespace {
// 6 bits give 64 levels a channel and 64 * 64 * 64 = 262144 table entries, 1 MiB; 8 bits would
// take 64 MiB.
constexpr int kBits = 6; // per channel in the lookup table
constexpr int kSide = 1 << kBits;

std::optional<QColor> parseColor(const QJsonValue &value)
{
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    const QString text = value.toString();
    if (!value.isString() || !hex.match(text).hasMatch())
        return std::nullopt;
    // Qt reads eight digits as #AARRGGBB, so the parts are taken by hand: #FF000080 is red with
    // alpha 128.
    if (text.size() == 9) // #RRGGBBAA
        return QColor::fromRgba(qRgba(text.mid(1, 2).toInt(nullptr, 16), text.mid(3, 2).toInt(nullptr, 16),
                                      text.mid(5, 2).toInt(nullptr, 16), text.mid(7, 2).toInt(nullptr, 16)));
    return QColor::fromString(text);
}

bool isGeometry(const QString &elementType)
{
    // A rule without an elementType applies to all elements, so empty counts; the prefix also
    // takes in names such as geometry.fill.
    return elementType.isEmpty() || elementType == QLatin1String("all") || elementType.startsWith(QLatin1String("geometry"));
}

// Water in a raster tile: blue clearly above red and not below green.
bool looksLikeWater(int r, int g, int b)
{
    // (170, 211, 223) passes, as 223 > 194 and 231 >= 211; a grey does not, its blue being equal
    // to its red.
    return b > r + 24 && b + 8 >= g;
}
} // namespace

// Held through a shared pointer because a once_flag cannot be copied, and so that copies of a
// style on several threads fill the colours just once.
struct MapStyleTable {
    std::once_flag made;
    QVector<QRgb> colors;
};

std::optional<MapStyle> MapStyle::fromJson(const QByteArray &json, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<MapStyle> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("The style is not JSON: %1 at %2").arg(parse.errorString()).arg(parse.offset));
    if (!doc.isArray())
        return refuse(QStringLiteral("The style is not a list of rules."));

    MapStyle style;
    int index = 0;
    for (const QJsonValue &ruleValue : doc.array()) {
        const QString where = QStringLiteral("rule %1").arg(index++);
        if (!ruleValue.isObject())
            return refuse(where + QStringLiteral(" is not an object."));
        const QJsonObject rule = ruleValue.toObject();
        for (const char *key : {"featureType", "elementType"})
            if (rule.contains(QLatin1String(key)) && !rule.value(QLatin1String(key)).isString())
                return refuse(where + QStringLiteral(": \"%1\" is not text.").arg(QLatin1String(key)));
        if (!rule.value(QLatin1String("stylers")).isArray())
            return refuse(where + QStringLiteral(" has no list of stylers."));
        const QString feature = rule.value(QLatin1String("featureType")).toString();
        const QString element = rule.value(QLatin1String("elementType")).toString();
        const bool everything = feature.isEmpty() || feature == QLatin1String("all");

        for (const QJsonValue &stylerValue : rule.value(QLatin1String("stylers")).toArray()) {
            if (!stylerValue.isObject())
                return refuse(where + QStringLiteral(": a styler is not an object."));
            const QJsonObject styler = stylerValue.toObject();
            for (auto it = styler.begin(); it != styler.end(); ++it) {
                const QString name = it.key();
                const QJsonValue value = it.value();
                if (name == QLatin1String("color") || name == QLatin1String("hue")) {
                    const auto color = parseColor(value);
                    if (!color)
                        return refuse(where + QStringLiteral(": \"%1\" is not a colour.").arg(value.toVariant().toString()));
                    // A hue must be a readable colour but changes nothing, and a colour for labels
                    // is likewise dropped after the check.
                    if (name == QLatin1String("hue") || !isGeometry(element))
                        continue;
                    // A colour for the whole map sets only the background; landscape and water
                    // need rules of their own.
                    if (everything)
                        style.m_background = *color;
                    else if (feature.startsWith(QLatin1String("landscape")))
                        style.m_landscape = *color;
                    else if (feature.startsWith(QLatin1String("water")))
                        style.m_water = *color;
                } else if (name == QLatin1String("lightness") || name == QLatin1String("saturation")) {
                    // isDouble() is what turns away a value that is not a number, since
                    // comparisons with NAN are false.
                    const double number = value.toDouble(NAN);
                    if (!value.isDouble() || number < -100 || number > 100)
                        return refuse(where + QStringLiteral(": %1 must be a number from -100 to 100.").arg(name));
                    if (everything && !element.startsWith(QLatin1String("labels")))
                        (name == QLatin1String("lightness") ? style.m_lightness : style.m_saturation) = number;
                } else if (name == QLatin1String("invert_lightness")) {
                    if (!value.isBool())
                        return refuse(where + QStringLiteral(": invert_lightness must be true or false."));
                    if (everything && !element.startsWith(QLatin1String("labels")))
                        style.m_invert = value.toBool();
                } else if (name == QLatin1String("gamma") || name == QLatin1String("weight")) {
                    if (!value.isDouble() || value.toDouble() < 0)
                        return refuse(where + QStringLiteral(": %1 must be a positive number.").arg(name));
                } // "visibility" and anything newer: nothing a raster map can do
            }
        }
    }
    style.m_table = std::make_shared<MapStyleTable>();
    return style;
}

std::optional<MapStyle> MapStyle::fromFile(const QString &path, QString *error)
{
    const std::optional<QByteArray> json = LocalFiles::readOutside(path, 16 * 1024 * 1024);
    if (!json) {
        if (error)
            *error = QStringLiteral("The style file cannot be read: %1").arg(LocalFiles::lastError());
        return std::nullopt;
    }
    return fromJson(*json, error);
}

bool MapStyle::isIdentity() const
{
    // The background does not count, as it plays no part in recolouring tiles.
    return !m_landscape.isValid() && !m_water.isValid() && m_lightness == 0 && m_saturation == 0 && !m_invert;
}

QRgb MapStyle::apply(QRgb color) const
{
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    // Water and landscape are told by the tile's own colour, before any change, and their colours
    // are final: inversion, saturation and lightness do not touch them.
    const bool water = looksLikeWater(r, g, b);
    if (water && m_water.isValid())
        return qRgba(m_water.red(), m_water.green(), m_water.blue(), qAlpha(color));
    float h, s, l, a;
    QColor::fromRgb(color).getHslF(&h, &s, &l, &a);
    if (!water && m_landscape.isValid() && s < 0.5f && l > 0.75f)
        return qRgba(m_landscape.red(), m_landscape.green(), m_landscape.blue(), qAlpha(color));
    if (m_invert)
        l = 1 - l;
    if (m_saturation != 0)
        s = std::clamp(float(s * (1 + m_saturation / 100)), 0.0f, 1.0f);
    // Moves l towards white or black by a share of what is left: from 0.5, +50 gives 0.75 and -50
    // gives 0.25.
    if (m_lightness > 0)
        l += float((1 - l) * m_lightness / 100);
    else if (m_lightness < 0)
        l += float(l * m_lightness / 100);
    // A grey has hue -1; 0 can stand in for it because its saturation is still 0.
    const QColor out = QColor::fromHslF(h < 0 ? 0 : h, s, std::clamp(l, 0.0f, 1.0f));
    return qRgba(out.red(), out.green(), out.blue(), qAlpha(color));
}

QImage MapStyle::apply(const QImage &tile) const
{
    // Even an unchanged tile is converted, so the result is premultiplied ARGB32 with alpha and
    // RGB32 without.
    if (isIdentity())
        return tile.hasAlphaChannel() ? tile.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      : tile.convertToFormat(QImage::Format_RGB32);
    MapStyleTable *table = m_table.get();
    if (!table) // a style made by fromJson always has one; a default-made one is the identity
        return tile;
    // The first caller fills the table and others wait for it. A level's top bits are repeated at
    // its bottom so that 63 becomes 255 and 0 stays 0; channel values 200 to 203 all fall on level
    // 50 and share the result for 203.
    std::call_once(table->made, [&] {
        table->colors.resize(kSide * kSide * kSide);
        const int shift = 8 - kBits;
        for (int r = 0; r < kSide; ++r)
            for (int g = 0; g < kSide; ++g)
                for (int b = 0; b < kSide; ++b)
                    table->colors[(r << (2 * kBits)) | (g << kBits) | b] =
                        apply(qRgb((r << shift) | (r >> (kBits - shift)), (g << shift) | (g >> (kBits - shift)),
                                   (b << shift) | (b >> (kBits - shift))));
    });
    const bool alpha = tile.hasAlphaChannel();
    // Not premultiplied: the lookup needs the pixels' real colours, not ones scaled by their
    // alpha.
    QImage image = tile.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int shift = 8 - kBits;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const QRgb mapped = table->colors[((qRed(c) >> shift) << (2 * kBits)) | ((qGreen(c) >> shift) << kBits)
                                              | (qBlue(c) >> shift)];
            // The table was made from opaque colours, so the alpha comes from the pixel.
            line[x] = (mapped & 0x00ffffff) | (c & 0xff000000);
        }
    }
    return alpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

} // namespace kit
