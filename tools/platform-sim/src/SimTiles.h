#pragma once
#include <QByteArray>
#include <QImage>

namespace drovel::sim {

// A map tile of a made-up world, as PNG: land and water that line up across tiles and zooms, with a
// quiet grid along the tile edges. A labelled tile (for tests that need to tell tiles apart) also
// has its "z/x/y" written in the middle and dashed quarter lines. Null for a tile outside the world.
enum class TileLook { plain, labelled };
QImage simTile(int z, int x, int y, TileLook look = TileLook::plain);
QByteArray simTilePng(int z, int x, int y, TileLook look = TileLook::plain);

} // namespace drovel::sim
