/*
 * The size is scaled anew at each call; nothing is cached here.
 */
#include "widgets/ScaledFont.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"

namespace drovel {

QFont scaledFont(const QString &face, double size) { return kit::Fonts::font(face, constants::scaledToScreenWidth(size)); }

} // namespace drovel
