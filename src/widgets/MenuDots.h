#pragma once
#include <QPointer>
#include <array>

class QLabel;

namespace drovel {

class navigationBar;

// The three dots of a bar's edit button. Made once (on the bar, letting taps through to the button),
// placed at x and just above the button, side points wide; then each drops under the one before it
// in turn and the edit button comes to the front.
void showMenuDots(navigationBar &bar, const std::array<QPointer<QLabel> *, 3> &dots, double x, double side);
// The drop alone, for dots already placed.
void dropMenuDots(navigationBar &bar, const std::array<QPointer<QLabel>, 3> &dots, double side);
// The dots shown at the bar's trailing edge, sized for a screen screenWidth wide, then coloured.
void layOutMenuDots(navigationBar &bar, const std::array<QPointer<QLabel> *, 3> &dots, double screenWidth);
// Rounded, and in the map style's colour when one is stored: white on the dark style, else black.
void colourMenuDots(const std::array<QPointer<QLabel>, 3> &dots, double cornerRadius);

} // namespace drovel
