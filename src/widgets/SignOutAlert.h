#pragma once
#include <QString>
#include <functional>

namespace kit {
class ViewController;
}

namespace drovel {

// The alert over the screen that tells the agent the session has ended. A lost session ends as its
// reply lands (a sync pass's as the pass ends), so the alert ends nothing: its one "OK", on the next
// turn of the main loop, stops the screen hearing notifications and then, while the screen is there,
// runs what the screen does after an ended session. Nothing without a screen.
void presentSignOutAlert(kit::ViewController *screen, const QString &message, std::function<void()> then = {});

} // namespace drovel
