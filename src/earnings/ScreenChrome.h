#pragma once
#include "widgets/navigationBar.h"

#include <QFont>
#include <QString>

namespace drovel {

// The earnings screens' bar: the title spaced out in white, the white back button, nothing else;
// added to the view at its top. Null when the bar's nib is missing.
navigationBar *addEarningsNavigationBar(QWidget *view, NavigationDelegate *delegate, const QString &title,
                                        const QFont &titleFont, int height);

// The dark, blurred backdrop the earnings screens' cards stand on, behind everything of the view.
void addDarkBackdrop(QWidget *view);

} // namespace drovel
