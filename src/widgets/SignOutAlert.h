#pragma once
#include <QString>

namespace kit {
class ViewController;
}

namespace drovel {

// An alert over the screen whose one "OK" signs the agent out (Singleton::clearUserSession; nothing
// more when a lost session already ended as its reply landed) and
// stops the screen hearing notifications, on the next turn of the main loop.
void presentSignOutAlert(kit::ViewController *screen, const QString &message);

} // namespace drovel
