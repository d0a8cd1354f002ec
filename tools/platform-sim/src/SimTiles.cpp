/*
 * Paints map tiles from z, x and y alone, with no stored state, so the same request gives the same
 * picture. Each pixel of a half-size mask is turned into a world position, several octaves of
 * hashed noise are summed there, and a threshold makes it land or water. The mask is then smoothed
 * up to full size and gets either the quiet grid or the borders, dashes and label. The PNG form
 * only encodes that image, and an address outside the world comes out as an empty array.
 */
#include "SimTiles.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace drovel::sim {
namespace {
constexpr int kSize = 256;
constexpr int kMask = 128; // the land-and-water mask is worked out at half size, then smoothed up
const QRgb kLand = qRgb(239, 233, 220);
const QRgb kWater = qRgb(170, 211, 223);
const QRgb kBorder = qRgb(138, 143, 150);
// The plain map's grid: a shade darker than what it crosses.
const QRgb kLandGrid = qRgb(226, 219, 204);
const QRgb kWaterGrid = qRgb(158, 200, 213);
const QRgb kText = qRgb(45, 45, 50);

// Hashes a grid point and its octave to a fixed height: the low 24 bits are stretched so that 0
// gives -1 and 0xFFFFFF gives 1.
double lattice(std::int64_t ix, std::int64_t iy, int octave)
{
    std::uint64_t h = std::uint64_t(ix) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(iy) * 0xC2B2AE3D27D4EB4Full
        ^ std::uint64_t(octave + 1) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return double(h & 0xFFFFFF) / double(0xFFFFFF) * 2 - 1;
}

// Smooth value noise over the unit world, wrapping east to west.
double noise(double u, double v, int octave)
{
    const std::int64_t cells = std::int64_t(1) << octave;
    const double x = u * double(cells), y = v * double(cells);
    const std::int64_t x0 = std::int64_t(std::floor(x)), y0 = std::int64_t(std::floor(y));
    const double fx = x - double(x0), fy = y - double(y0);
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    // Only the column wraps, so the point right of the last column is column 0 and the east edge
    // meets the west; adding cells first keeps a negative remainder in range.
    auto at = [&](std::int64_t ix, std::int64_t iy) { return lattice(((ix % cells) + cells) % cells, iy, octave); };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// 5 x 7 glyphs for the digits and "/", one row a byte, high bit on the left.
const std::array<std::array<quint8, 7>, 11> kGlyphs{{
    {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70}, {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70},
    {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}, {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70},
    {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}, {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70},
    {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40},
    {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}, {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60},
    {0x08, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80},
}};

void fill(QImage &image, int x, int y, int w, int h, QRgb color)
{
    for (int yy = std::max(0, y); yy < std::min(image.height(), y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(image.width(), x + w); ++xx)
            image.setPixel(xx, yy, color);
}

void write(QImage &image, const QString &text)
{
    // Picks the largest scale from 1 to 4 that leaves a margin: ten characters give 232 / 60 = 3.
    // The text must not be empty, as its length is a divisor.
    const int scale = std::clamp(int((kSize - 24) / (text.size() * 6)), 1, 4);
    const int width = int(text.size()) * 6 * scale - scale, height = 7 * scale;
    const int left = (kSize - width) / 2, top = (kSize - height) / 2;
    fill(image, left - 2 * scale, top - 2 * scale, width + 4 * scale, height + 4 * scale, qRgb(255, 255, 255));
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only digits and "/" have glyphs; digitValue() is -1 for a character that is no digit,
        // which would index outside the table.
        const auto &glyph = kGlyphs[c == QLatin1Char('/') ? 10 : c.digitValue()];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[size_t(row)] & (0x80 >> col))
                    fill(image, left + (i * 6 + col) * scale, top + row * scale, scale, scale, kText);
    }
}
} // namespace

QImage simTile(int z, int x, int y, TileLook look)
{
    // The zoom is checked first, so the shifts below stay well within an int.
    if (z < 0 || z > 24 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
        return {};
    const double world = double(kMask) * double(1 << z);
    // Up to zoom 14 the finest octave has one cell per mask pixel: zoom 0 ends at k = 7, or 128
    // cells across 128 pixels.
    const int octaves = std::min(22, z + 8);
    QImage mask(kMask, kMask, QImage::Format_RGB32);
    for (int py = 0; py < kMask; ++py)
        for (int px = 0; px < kMask; ++px) {
            // Sampling at pixel centres in world units keeps neighbouring tiles one even step
            // apart across their shared edge.
            const double u = (double(x) * kMask + px + 0.5) / world, v = (double(y) * kMask + py + 0.5) / world;
            double height = 0, amplitude = 1;
            for (int k = 2; k < octaves; ++k, amplitude *= 0.62)
                height += amplitude * noise(u, v, k);
            mask.setPixel(px, py, height < -0.02 ? kWater : kLand);
        }
    QImage tile = mask.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (look == TileLook::plain) {
        // Smoothing blends the shore colours, so red 200, between water's 170 and land's 239,
        // decides the side. The corner is visited twice and keeps its colour, as the grid shades
        // fall on the same sides.
        const auto quiet = [&tile](int px, int py) {
            tile.setPixel(px, py, qRed(tile.pixel(px, py)) < 200 ? kWaterGrid : kLandGrid);
        };
        // Only the top and left edges are drawn; the neighbours' own edges close the square with
        // single-pixel lines.
        for (int i = 0; i < kSize; ++i) {
            quiet(i, 0);
            quiet(0, i);
        }
        return tile;
    }
    for (int i = 0; i < kSize; ++i) {
        tile.setPixel(i, 0, kBorder);
        tile.setPixel(0, i, kBorder);
        if (i % 8 < 4) { // the quarter lines, dashed
            tile.setPixel(i, kSize / 2, kBorder);
            tile.setPixel(kSize / 2, i, kBorder);
        }
    }
    write(tile, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    return tile;
}

QByteArray simTilePng(int z, int x, int y, TileLook look)
{
    const QImage tile = simTile(z, x, y, look);
    QByteArray png;
    if (tile.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

} // namespace drovel::sim
