#pragma once
#include <QRectF>
#include <QString>

namespace drovel {

// One character's drawing state in one frame of a morph.
struct VzCharacterLimbo {
    QString character;
    QRectF rect;
    double alpha = 1;
    // Font size in points.
    double size = 0;
    double drawingProgress = 0;

    QString debugDescription() const;
};

} // namespace drovel
