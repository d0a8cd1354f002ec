#pragma once
#include <QByteArray>
#include <QImage>

namespace drovel::sim {

// A map tile of a made-up world, as PNG: land and water that line up across tiles and zooms, the
// tile's border, and its "z/x/y" written in the middle, so a person sees the map move.
// Null for a tile outside the world.
QImage simTile(int z, int x, int y);
QByteArray simTilePng(int z, int x, int y);

} // namespace drovel::sim
