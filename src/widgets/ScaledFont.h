#pragma once
#include <QFont>
#include <QString>

namespace drovel {

// The font at a design size scaled to the screen's width.
QFont scaledFont(const QString &face, double size);

} // namespace drovel
