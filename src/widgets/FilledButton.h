#pragma once
#include <QColor>

class QPushButton;

namespace drovel {

// Paints the flat button's face in the colour with its title in the other: a flat button draws no
// face of its own.
void fillButton(QPushButton *button, const QColor &background, const QColor &title = Qt::white);

} // namespace drovel
