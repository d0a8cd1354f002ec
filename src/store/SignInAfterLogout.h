#pragma once
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

// After a log-out the window shows the sign-in screen on a new stack; the ended session's screens
// stay alive, hidden, behind it while the window lives. Without a window or a sign-in screen the
// screen's stack goes back to its root.
void showSignInAfterLogout(kit::ViewController *screen);

} // namespace drovel
