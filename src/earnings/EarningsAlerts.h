#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace kit {
class ViewController;
}

namespace drovel {

// The alert of an ended session over the screen: its one "OK" signs the agent out and stops the
// screen hearing notifications.
void presentSessionEndedAlert(kit::ViewController *screen, const QString &message);

// The centred "No data found" of an empty earnings list, in the parent.
QLabel *makeNoDataLabel(QWidget *parent);

} // namespace drovel
