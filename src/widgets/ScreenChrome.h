#pragma once
#include "widgets/navigationBar.h"

#include <QFont>
#include <QRect>
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

// A screen's bar: the title spaced out in white, the white back button, nothing else;
// added to the view at its top. Null when the bar's nib is missing.
navigationBar *addTitledNavigationBar(QWidget *view, NavigationDelegate *delegate, const QString &title,
                                      const QFont &titleFont, int height);

// The bar's nib put in the view, its delegate set; where and how it shows is the caller's. Null when
// the bar's nib is missing.
navigationBar *loadNavigationBar(QWidget *view, NavigationDelegate *delegate);
// The same, put at `frame`.
navigationBar *loadNavigationBar(QWidget *view, NavigationDelegate *delegate, const QRect &frame);

// The bar's white back button shown, its hamburger and edit buttons hidden, the bar shown on top.
void showWithBackButtonOnly(navigationBar *navigation);

// The same bar at the top of the screen's view, across it at the bar's height, its title taking
// touches; the rest is the screen's to set.
navigationBar *addNavigationBar(kit::ViewController *screen, NavigationDelegate *delegate);

// A dotted connector: the line filled with the bundle's "iconPattern" (left as it is without it).
void fillWithDottedPattern(QWidget *line);

// The dark, blurred backdrop a screen's cards stand on, behind everything of the view.
void addDarkBackdrop(QWidget *view);

} // namespace drovel
