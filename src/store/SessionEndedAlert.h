#pragma once
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

// The alert of an ended session over the screen: its one "OK" signs the agent out and stops the
// screen hearing notifications. The screen itself stays where it is.
void presentSessionEndedAlert(kit::ViewController *screen, const QString &message);

// After a log-out the window shows the sign-in screen on a new stack; the ended session's screens
// stay alive, hidden, behind it while the window lives. Without a window or a sign-in screen the
// screen's stack goes back to its root.
void showSignInAfterLogout(kit::ViewController *screen);

} // namespace drovel
