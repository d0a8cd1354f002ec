#pragma once
#include "widgets/navigationBar.h"

#include <QFont>
#include <QString>

namespace drovel {

// A screen's bar: the title spaced out in white, the white back button, nothing else;
// added to the view at its top. Null when the bar's nib is missing.
navigationBar *addTitledNavigationBar(QWidget *view, NavigationDelegate *delegate, const QString &title,
                                      const QFont &titleFont, int height);

// The dark, blurred backdrop a screen's cards stand on, behind everything of the view.
void addDarkBackdrop(QWidget *view);

} // namespace drovel
