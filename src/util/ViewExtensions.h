#pragma once
#include <QColor>
#include <optional>

class QLabel;
class QWidget;

namespace kit {
class ViewController;
}

// Small additions to views and screens that many screens share. The window searches and the push
// with a completion are the screen layer's own (kit::Window::topViewController,
// kit::NavigationController::pushViewController).
namespace drovel {

// Letter spacing over the label's whole text; a label without text is left alone.
void addCharacterSpacing(QLabel *label, double spacing);
// A soft shadow: offset (2, 3), opacity 0.7, black at half alpha, radius 3.
void dropShadow(QWidget *view);
// A lighter shadow, offset (2, 3) or towards the top left (-2, -3); clipping off.
void dropShadowRasterized(QWidget *view, bool towardsTopLeft);

enum Corner { topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8, allCorners = 15 };
// Masks the view to the rectangle of the given size at its origin, with the given corners rounded;
// replaces an earlier mask.
void roundCorners(QWidget *view, int corners, double radius, double width, double height);

// One border colour for every view that asks for it: setting it on a view stores it for all and
// colours that view's border; reading it on a view colours that view's border with it.
QColor borderUIColor(QWidget *view);
void setBorderUIColor(QWidget *view, const std::optional<QColor> &color);

// A tap anywhere in the screen's view ends editing; the controls under the tap still get it.
void addTapToDismissKeyboard(kit::ViewController *controller);
void dismissKeyboard(kit::ViewController *controller);

} // namespace drovel
