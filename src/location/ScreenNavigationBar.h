#pragma once
#include <QColor>
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

class NavigationDelegate;
class navigationBar;

// The navigation bar of the location screens: loaded from its nib, the screen as its delegate,
// across the top of the screen's view at the given height, with the title; added over the view.
// Null when the nib is not registered.
navigationBar *addScreenNavigationBar(kit::ViewController *screen, NavigationDelegate *delegate,
                                      const QString &title, double height);
// The map screens' bar look: the title in "Montserrat-Regular" with letter spacing 1.8 and the back
// button's image as a template, both in the colour.
void styleMapScreenBar(navigationBar *bar, const QColor &color, double titleSize, const QString &backImage);

} // namespace drovel
