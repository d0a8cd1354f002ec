#pragma once
#include <QPointer>

class QWidget;

namespace drovel {

class NavigationDelegate;
class navigationBar;

// The screen's bar, loaded from its nib the first time, put across the top of the screen's view
// and reporting to the delegate; null when the nib cannot be loaded.
navigationBar *attachNavigationBar(QPointer<navigationBar> &bar, QWidget *view, NavigationDelegate *delegate);

} // namespace drovel
