#pragma once
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

// The alert of an ended session over the screen: its one "OK" signs the agent out and stops the
// screen hearing notifications. The screen itself stays where it is.
void presentSessionEndedAlert(kit::ViewController *screen, const QString &message);

} // namespace drovel
